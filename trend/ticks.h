#pragma once

#include <QString>
#include <vector>

// A mark on the time axis, in local time.
struct TimeTick
{
    qint64 ms = 0;
    QString label;     // the time of day ("10:42", "10:42:07"), or the date for ticks a day apart
    QString dateLabel; // under the first tick and wherever the date changes; else empty
};

// Ticks for the local times from `fromMs` to `toMs` (UTC milliseconds) across `widthPx` pixels,
// at least `spacingPx` apart: a step that fits the range (a second to weeks) on the local clock's
// round times, midnight for days.
std::vector<TimeTick> timeTicks(qint64 fromMs, qint64 toMs, int widthPx, int spacingPx);
// The step that timeTicks() chooses, in milliseconds.
qint64 timeTickStep(qint64 fromMs, qint64 toMs, int widthPx, int spacingPx);

// Round values for the temperature axis.
struct ValueTicks
{
    double from = 0; // the axis' lowest value, a multiple of the step
    double to = 1;   // its highest
    double step = 1;
    int decimals = 0; // what a label needs to show the step

    // The values that carry a tick, `from` to `to` a step apart.
    std::vector<double> values() const;
};

// A step of 1, 2 or 5 times a power of ten that gives at most `most` ticks over [min, max],
// and the range widened to the steps around it. An empty range gets a degree either side.
ValueTicks valueTicks(double min, double max, int most);
