#pragma once

#include <QPolygon>
#include <QRect>
#include <QStringList>
#include <vector>

class StationSeries;

// How times and temperatures become pixels: the time range [fromMs, toMs) across the plot's
// columns, the value range [valueBottom, valueTop] down its rows.
struct PlotScale
{
    qint64 fromMs = 0;
    qint64 toMs = 1;
    QRect plot;
    double valueTop = 1;
    double valueBottom = 0;

    // The column a time falls in, counted from the plot's left edge (negative before it).
    double column(qint64 ms) const;
    // The row of a value, whole pixels.
    double y(float value) const;
};

// How the lines are drawn: per pixel column (the first, smallest, largest and last value that
// falls in it), or every point, which draws the same picture slower and serves as its reference.
enum class Drawing
{
    PerColumn,
    EveryPoint,
};

// Where each column of the plot starts among a station's rows.
class StationColumns
{
public:
    StationColumns(const StationSeries &series, const PlotScale &scale);
    // The first row of column `c`, 0 to the plot's width; start(width) is the first row after the
    // view.
    std::size_t start(int c) const { return m_starts[std::size_t(c)]; }
    std::size_t viewFrom() const { return m_starts.front(); }
    std::size_t viewTo() const { return m_starts.back(); }
    int width() const { return int(m_starts.size()) - 1; }

private:
    std::vector<std::size_t> m_starts;
};

// The lines of one channel of a station in view: a polygon for each run of readings without a
// gap or an error value between them, clipped to the plot. A run of one point is a point.
std::vector<QPolygon> seriesRuns(const StationSeries &series, const StationColumns &columns,
                                 int channel, const PlotScale &scale, Drawing drawing);

// The plot's x of each column where `channel` of the station carried the transmitter's error
// value.
std::vector<int> errorColumns(const StationSeries &series, const StationColumns &columns,
                              int channel, const PlotScale &scale);

// A gap of a station as the plot shows it: from x0 to x1 (plot pixels), and why.
struct GapMark
{
    int x0 = 0;
    int x1 = 0;
    QStringList reasons;
};
std::vector<GapMark> gapMarks(const StationSeries &series, const PlotScale &scale);
