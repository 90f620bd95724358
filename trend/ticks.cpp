/*
 * Works out where the ticks of a time axis and a value axis go. For time, timeTicks() asks
 * timeTickStep() for the smallest listed step that leaves enough pixels between ticks, then walks
 * local days or midnights and labels each tick inside the range. For values, valueTicks() tries
 * round steps until few enough cover the range, and ValueTicks::values() lists the resulting
 * positions. Nothing is kept between calls.
 */
#include "ticks.h"

#include <QDateTime>
#include <QTimeZone>
#include <cmath>

namespace {

constexpr qint64 Second = 1000;
constexpr qint64 Minute = 60 * Second;
constexpr qint64 Hour = 60 * Minute;
constexpr qint64 Day = 24 * Hour;

// Ascending, since timeTickStep() takes the first that fits. Steps below a day divide 24 hours
// evenly, and those from 7 days up are multiples of a week, so their ticks keep to one weekday.
constexpr qint64 Steps[] = {100,        200,         500,         Second,      2 * Second,
                            5 * Second, 10 * Second, 15 * Second, 30 * Second, Minute,
                            2 * Minute, 5 * Minute,  10 * Minute, 15 * Minute, 30 * Minute,
                            Hour,       2 * Hour,    3 * Hour,    6 * Hour,    12 * Hour,
                            Day,        2 * Day,     7 * Day,     14 * Day,    28 * Day,
                            56 * Day,   91 * Day,    182 * Day,   364 * Day};

QString timeLabel(const QDateTime &local, qint64 step)
{
    if (step < Second)
        return local.toString(QStringLiteral("HH:mm:ss.zzz"));
    if (step < Minute)
        return local.toString(QStringLiteral("HH:mm:ss"));
    if (step < Day)
        return local.toString(QStringLiteral("HH:mm"));
    return local.toString(QStringLiteral("MM-dd"));
}

QString dateLabel(const QDateTime &local, qint64 step)
{
    return local.toString(step < Day ? QStringLiteral("yyyy-MM-dd") : QStringLiteral("yyyy"));
}

} // namespace

qint64 timeTickStep(qint64 fromMs, qint64 toMs, int widthPx, int spacingPx)
{
    // Both qMax calls keep the divisions sound for an empty range or no width. One hour over 600
    // px is 6000 ms a pixel; with 80 px spacing, 5 minutes give 50 px and 10 minutes 100 px, so 10
    // minutes is chosen.
    const double msPerPx = double(qMax<qint64>(toMs - fromMs, 1)) / qMax(widthPx, 1);
    for (const qint64 step : Steps) {
        if (step / msPerPx >= spacingPx)
            return step;
    }
    // For ranges too long for any step, the longest one serves, and ticks may then stand closer
    // than spacingPx.
    return Steps[std::size(Steps) - 1];
}

std::vector<TimeTick> timeTicks(qint64 fromMs, qint64 toMs, int widthPx, int spacingPx)
{
    std::vector<TimeTick> ticks;
    if (toMs <= fromMs || widthPx <= 0)
        return ticks;
    const qint64 step = timeTickStep(fromMs, toMs, widthPx, spacingPx);
    QString lastDate;
    const auto add = [&](qint64 ms) {
        if (ms < fromMs || ms > toMs)
            return;
        const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms);
        TimeTick tick{ms, timeLabel(local, step), dateLabel(local, step)};
        // Compared only with ticks that passed the range check, so the first visible tick always
        // carries its date.
        if (tick.dateLabel == lastDate)
            tick.dateLabel.clear();
        else
            lastDate = tick.dateLabel;
        ticks.push_back(tick);
    };
    const QDate firstDay = QDateTime::fromMSecsSinceEpoch(fromMs).date();
    const QDate lastDay = QDateTime::fromMSecsSinceEpoch(toMs).date();
    if (step < Day) {
        // On the round times of each local day, counted from its midnight.
        for (QDate day = firstDay; day <= lastDay; day = day.addDays(1)) {
            const qint64 midnight = day.startOfDay().toMSecsSinceEpoch();
            // Taken from the calendar, as a local day can last 23 or 25 hours when the clocks
            // change. The loop stops short of it, leaving that midnight to the next day's pass.
            const qint64 nextMidnight = day.addDays(1).startOfDay().toMSecsSinceEpoch();
            qint64 ms = midnight;
            // Rounds up to the first step at or after fromMs: 607 minutes past midnight with a 5
            // minute step gives 610, which is 10:10.
            if (fromMs > midnight)
                ms += (fromMs - midnight + step - 1) / step * step;
            for (; ms < nextMidnight && ms <= toMs; ms += step)
                add(ms);
        }
    } else {
        // Midnights, every so many days from a fixed day so that the ticks stay put as the view
        // moves.
        const qint64 days = step / Day;
        QDate day = firstDay;
        // Julian day 2451545 with a 7 day step leaves 5, so the first tick moves 2 days on. The
        // second modulo keeps the offset from being negative.
        const qint64 offset = ((day.toJulianDay() % days) + days) % days;
        if (offset != 0)
            day = day.addDays(days - offset);
        for (; day <= lastDay; day = day.addDays(days))
            add(day.startOfDay().toMSecsSinceEpoch());
    }
    return ticks;
}

ValueTicks valueTicks(double min, double max, int most)
{
    if (!(max > min)) {
        min -= 1;
        max += 1;
    }
    // A range with zero inside, such as -1 to 1, takes at least two steps however large the step
    // is.
    most = qMax(most, 2);
    const double raw = (max - min) / most;
    double power = std::pow(10.0, std::floor(std::log10(raw)));
    ValueTicks ticks;
    // For 18.3 to 24.1 and most 5, raw is 1.16 and power 1: step 1 needs 18 to 25, seven steps,
    // but step 2 needs 18 to 26, four, and is taken. Widening can rule out all three factors, so
    // the next power of ten follows.
    for (int attempt = 0; attempt < 4; ++attempt, power *= 10) {
        bool found = false;
        for (const double factor : {1.0, 2.0, 5.0}) {
            const double step = factor * power;
            const double from = std::floor(min / step) * step;
            const double to = std::ceil(max / step) * step;
            if ((to - from) / step <= most + 1e-9) {
                ticks = ValueTicks{from, to, step, 0};
                found = true;
                break;
            }
        }
        if (found)
            break;
    }
    // Step 0.5 gives 1 decimal, step 20 gives 0. The small subtraction stops rounding noise in the
    // logarithm from adding a digit to 0.1.
    ticks.decimals = qMax(0, int(std::ceil(-std::log10(ticks.step) - 1e-9)));
    return ticks;
}

std::vector<double> ValueTicks::values() const
{
    std::vector<double> values;
    // Half a step of slack keeps the last tick when repeated addition drifts slightly past `to`.
    for (double v = from; v <= to + step / 2; v += step)
        values.push_back(v);
    return values;
}
