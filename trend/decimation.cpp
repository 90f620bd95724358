#include "decimation.h"

#include "trenddata.h"

#include <QPointF>
#include <algorithm>
#include <cmath>

double PlotScale::column(qint64 ms) const
{
    return std::floor(double(ms - fromMs) * plot.width() / double(toMs - fromMs));
}

double PlotScale::y(float value) const
{
    const double span = valueTop - valueBottom;
    return std::round(plot.top() + (valueTop - double(value)) / span * (plot.height() - 1));
}

StationColumns::StationColumns(const StationSeries &series, const PlotScale &scale)
{
    const std::vector<qint64> &times = series.times();
    const int width = scale.plot.width();
    const double span = double(scale.toMs - scale.fromMs);
    m_starts.resize(std::size_t(width) + 1);
    auto from = times.begin();
    for (int c = 0; c <= width; ++c) {
        // Near the column's first time by the clock alone, then by the same test as the column
        // of each point, so that a point on a column's edge lands in the one column whichever
        // way the picture is drawn.
        const qint64 near = scale.fromMs + qint64(std::floor(c * span / width)) - 1;
        auto at = std::lower_bound(from, times.end(), near);
        while (at != from && scale.column(*(at - 1)) >= c)
            --at;
        while (at != times.end() && scale.column(*at) < c)
            ++at;
        from = at;
        m_starts[std::size_t(c)] = std::size_t(at - times.begin());
    }
}

namespace {

// Runs of points in plot pixels, cut to the plot's rectangle, so that a picture holds nothing
// outside it (an SVG of a zoomed view stays the size of what is in view).
class RunClipper
{
public:
    explicit RunClipper(const QRect &box)
        : m_left(box.left()), m_right(box.right()), m_top(box.top()), m_bottom(box.bottom())
    {
    }

    // The next point of the current run.
    void point(const QPointF &p)
    {
        if (!m_hasLast) {
            m_last = p;
            m_hasLast = true;
            if (inside(p))
                add(p);
            return;
        }
        const QPointF from = m_last;
        m_last = p;
        if (inside(p) && inside(from)) {
            add(p);
            return;
        }
        double t0 = 0;
        double t1 = 1;
        if (!clip(from, p, t0, t1)) {
            end();
            return;
        }
        const QPointF d = p - from;
        if (t0 > 0)
            end();
        add(from + d * t0);
        add(from + d * t1);
        if (t1 < 1)
            end();
    }

    // The current run ends: the next point starts another.
    void breakRun()
    {
        end();
        m_hasLast = false;
    }

    std::vector<QPolygon> take()
    {
        breakRun();
        return std::move(m_runs);
    }

private:
    bool inside(const QPointF &p) const
    {
        return p.x() >= m_left && p.x() <= m_right && p.y() >= m_top && p.y() <= m_bottom;
    }

    // Liang and Barsky: the part [t0, t1] of the segment that lies in the rectangle.
    bool clip(const QPointF &a, const QPointF &b, double &t0, double &t1) const
    {
        const double dx = b.x() - a.x();
        const double dy = b.y() - a.y();
        const double p[] = {-dx, dx, -dy, dy};
        const double q[] = {a.x() - m_left, m_right - a.x(), a.y() - m_top, m_bottom - a.y()};
        for (int i = 0; i < 4; ++i) {
            if (p[i] == 0) {
                if (q[i] < 0)
                    return false;
                continue;
            }
            const double t = q[i] / p[i];
            if (p[i] < 0)
                t0 = std::max(t0, t);
            else
                t1 = std::min(t1, t);
            if (t0 > t1)
                return false;
        }
        return true;
    }

    void add(const QPointF &p)
    {
        const QPoint pixel(int(std::lround(p.x())), int(std::lround(p.y())));
        if (m_run.isEmpty() || m_run.last() != pixel)
            m_run << pixel;
    }

    void end()
    {
        if (!m_run.isEmpty())
            m_runs.push_back(std::move(m_run));
        m_run = QPolygon();
    }

    double m_left, m_right, m_top, m_bottom;
    QPolygon m_run;
    std::vector<QPolygon> m_runs;
    QPointF m_last;
    bool m_hasLast = false;
};

} // namespace

std::vector<QPolygon> seriesRuns(const StationSeries &series, const StationColumns &columns,
                                 int channel, const PlotScale &scale, Drawing drawing)
{
    const ChannelValues &values = series.channel(channel);
    const std::vector<qint64> &times = series.times();
    const std::size_t rows = series.size();
    const int left = scale.plot.left();
    const auto at = [&](std::size_t row) {
        return QPointF(left + scale.column(times[row]), scale.y(values.at(row)));
    };
    RunClipper clipper(scale.plot);

    // The last reading before the view: the line comes in from it unless a gap lies between.
    const std::size_t before = values.lastValue(0, columns.viewFrom());
    std::size_t previous = before; // the last row drawn, `rows` before any
    bool hasPrevious = before < columns.viewFrom();
    if (hasPrevious)
        clipper.point(at(before));
    const auto next = [&](std::size_t row) {
        if (!hasPrevious || row != previous + 1)
            clipper.breakRun();
    };
    // Each reading of rows [from, to) as a point of its own.
    const auto everyPoint = [&](std::size_t from, std::size_t to) {
        for (std::size_t row = from; row < to; ++row) {
            if (!ChannelValues::isValue(values.at(row)))
                continue;
            next(row);
            clipper.point(at(row));
            previous = row;
            hasPrevious = true;
        }
    };

    if (drawing == Drawing::EveryPoint) {
        everyPoint(columns.viewFrom(), columns.viewTo());
    } else {
        for (int c = 0; c < columns.width(); ++c) {
            const std::size_t from = columns.start(c);
            const std::size_t to = columns.start(c + 1);
            const ColumnValues column = values.column(from, to);
            if (!column.any)
                continue;
            if (!column.unbroken) {
                // A gap inside the column: its points as they are, so that the break shows.
                everyPoint(column.first, column.last + 1);
                continue;
            }
            next(column.first);
            const double x = left + c;
            const float firstValue = values.at(column.first);
            const float lastValue = values.at(column.last);
            // Down to the lowest and up to the highest, or the other way, ending at the last:
            // the column is covered from its smallest to its largest value, as drawing each
            // point covers it.
            const bool rising = lastValue >= firstValue;
            clipper.point(QPointF(x, scale.y(firstValue)));
            clipper.point(QPointF(x, scale.y(rising ? column.min : column.max)));
            clipper.point(QPointF(x, scale.y(rising ? column.max : column.min)));
            clipper.point(QPointF(x, scale.y(lastValue)));
            const std::size_t last = column.last;
            previous = last;
            hasPrevious = true;
        }
    }
    // The line goes on to the first reading after the view.
    const std::size_t after = values.firstValue(columns.viewTo(), rows);
    if (after < rows) {
        next(after);
        clipper.point(at(after));
    }
    return clipper.take();
}

std::vector<int> errorColumns(const StationSeries &series, const StationColumns &columns,
                              int channel, const PlotScale &scale)
{
    std::vector<int> xs;
    const std::vector<std::size_t> &errors = series.errorRows(channel);
    auto at = std::lower_bound(errors.begin(), errors.end(), columns.viewFrom());
    while (at != errors.end() && *at < columns.viewTo()) {
        const int c = int(scale.column(series.times()[*at]));
        xs.push_back(scale.plot.left() + c);
        // One mark a column: on to the first error after it.
        at = std::lower_bound(at, errors.end(), columns.start(c + 1));
    }
    return xs;
}

std::vector<GapMark> gapMarks(const StationSeries &series, const PlotScale &scale)
{
    std::vector<GapMark> marks;
    const std::vector<qint64> &times = series.times();
    const std::vector<GapSpan> &gaps = series.gaps();
    const int width = scale.plot.width();
    // A gap lasts from its first row to the reading after it (or its own last row).
    const auto endOf = [&](const GapSpan &gap) {
        return times[gap.end < times.size() ? gap.end : gap.end - 1];
    };
    auto at = std::partition_point(gaps.begin(), gaps.end(),
                                   [&](const GapSpan &gap) { return endOf(gap) < scale.fromMs; });
    for (; at != gaps.end() && times[at->first] < scale.toMs; ++at) {
        const int x0 = int(std::clamp(scale.column(times[at->first]), 0.0, double(width - 1)));
        const int x1 = int(std::clamp(scale.column(endOf(*at)), 0.0, double(width - 1)));
        // Gaps that meet in a pixel are one mark.
        if (!marks.empty() && x0 <= marks.back().x1 - scale.plot.left() + 1) {
            GapMark &mark = marks.back();
            mark.x1 = std::max(mark.x1, scale.plot.left() + x1);
            for (const QString &reason : at->reasons) {
                if (!mark.reasons.contains(reason))
                    mark.reasons << reason;
            }
            continue;
        }
        marks.push_back(GapMark{scale.plot.left() + x0, scale.plot.left() + x1, at->reasons});
    }
    return marks;
}
