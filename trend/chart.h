#pragma once

#include "channelvalues.h"
#include "decimation.h"
#include "ticks.h"

#include <QColor>
#include <QFont>
#include <QPen>
#include <QString>
#include <optional>
#include <set>
#include <utility>

class QPainter;
struct LegendEntry;
class StationSeries;
class TrendData;

// One line of the chart: a channel of a station.
struct SeriesKey
{
    const StationSeries *station = nullptr;
    int channel = 0;

    bool operator<(const SeriesKey &other) const
    {
        return std::make_pair(station, channel) < std::make_pair(other.station, other.channel);
    }
};

// What a series comes to: its latest reading, and what lies in view.
struct SeriesSummary
{
    bool hasLatest = false;
    bool latestIsError = false;
    float latest = 0;
    qint64 latestMs = 0;
    // Set when the station's last row is a gap: why, and since when.
    QString gapNow;
    qint64 gapSinceMs = 0;
    bool hasRange = false; // in view
    float min = 0;
    float max = 0;
    ValueStats stats;
};
SeriesSummary summarise(const SeriesKey &series, qint64 fromMs, qint64 toMs);

// The chart of a set of stations over a time range, drawn with QPainter onto anything: the
// window, a PNG image, an SVG file. One line per station and channel, a colour per station
// (colours that a colour-blind eye tells apart) and a dash pattern per channel; a break and a
// band with the reason at every gap; the transmitter's error value as a mark on the time axis.
class Chart
{
public:
    explicit Chart(const TrendData &data) : m_data(data) {}

    void setView(qint64 fromMs, qint64 toMs);
    qint64 viewFrom() const { return m_fromMs; }
    qint64 viewTo() const { return m_toMs; }

    void setHidden(const SeriesKey &series, bool hidden);
    bool isHidden(const SeriesKey &series) const { return m_hidden.count(series) != 0; }
    void setDrawing(Drawing drawing) { m_drawing = drawing; }
    // For comparing drawings pixel for pixel: lines without dashes (which follow the path's
    // length) and without antialiasing (where lines that lie on each other add up).
    void setSolidLines(bool solid) { m_solid = solid; }
    void setAntialiased(bool antialiased) { m_antialiased = antialiased; }

    // Draws the whole chart into `area` with the painter's font, under `title` if there is one
    // (for a picture that stands alone).
    void paint(QPainter &painter, const QRect &area, const QString &title = {}) const;
    // Where the plot lies in `area` when painted with `font`.
    QRect plotRect(const QRect &area, const QFont &font, const QString &title = {}) const;

    // The name of a series in the list and in the legend: "station 2, channel 1" (its port too
    // when the chart holds several).
    QString stationName(const StationSeries &station) const;
    int stationIndex(const StationSeries &station) const;
    static QColor stationColour(int index);
    static QPen channelPen(QColor colour, int channel, bool solid = false);

private:
    struct Layout
    {
        QRect plot;
        ValueTicks values;
        std::vector<TimeTick> times;
        int titleHeight = 0;
        QRect legend;
    };
    Layout layout(const QRect &area, const QFont &font, const QString &title) const;
    bool valueRange(double &min, double &max) const;
    PlotScale scaleFor(const Layout &layout) const;
    void paintAxes(QPainter &painter, const Layout &layout, const PlotScale &scale) const;
    void paintLegend(QPainter &painter, const Layout &layout) const;
    std::vector<const StationSeries *> shownStations() const;
    std::vector<LegendEntry> legendEntries() const;

    const TrendData &m_data;
    qint64 m_fromMs = 0;
    qint64 m_toMs = 1000;
    std::set<SeriesKey> m_hidden;
    Drawing m_drawing = Drawing::PerColumn;
    bool m_solid = false;
    bool m_antialiased = true;
};
