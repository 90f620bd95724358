/*
 * Draws the chart of the stations' temperature channels into a rectangle of a painter, and sums up
 * single series for a time span. layout() divides the area according to the font, the title, the
 * legend and the values in view, and scaleFor() turns the result into the one scale by which grid,
 * bands, lines and marks find their pixels. paint() runs both and then draws from back to front:
 * grid, gap bands, lines, gap reasons, error marks, axes and legend. The view and the hidden
 * series are read afresh on each call, so setView() and setHidden() take effect with the next
 * paint().
 */
#include "chart.h"

#include "trenddata.h"
#include "trendmessages.h"

#include <QFontMetrics>
#include <QLineF>
#include <QPainter>
#include <algorithm>
#include <cmath>

// One item of the legend. legendEntries() makes the list, legendRows() measures it to reserve the
// height, and paintLegend() draws it.
struct LegendEntry
{
    enum Kind
    {
        Station,
        Channel,
        Error,
        Gap
    } kind;
    int index = 0; // the station's colour index, or the channel
    QString text;
};

namespace {

constexpr int LineWidth = 1;
const QColor Grid(0xE4, 0xE4, 0xE4);
const QColor Ink(0x30, 0x30, 0x30);
const QColor Faint(0x70, 0x70, 0x70);

// A value on the axis with the decimals its step needs, never "-0".
QString valueLabel(double value, int decimals)
{
    // Anything that would round to zero becomes a plain zero: with one decimal the limit is 0.05,
    // so -0.04 gives "0.0" and not "-0.0".
    if (std::abs(value) < 0.5 * std::pow(10.0, -decimals))
        value = 0;
    return QString::number(value, 'f', decimals);
}

constexpr int SwatchWidth = 22;
constexpr int LegendGap = 16;

// Includes the 5 pixels between swatch and text and the gap to the next entry. paintLegend()
// advances by the same width that legendRows() counts with.
int entryWidth(const QFontMetrics &fm, const LegendEntry &entry)
{
    return SwatchWidth + 5 + fm.horizontalAdvance(entry.text) + LegendGap;
}

// How many rows the legend takes in `width`.
int legendRows(const QFontMetrics &fm, const std::vector<LegendEntry> &entries, int width)
{
    int rows = entries.empty() ? 0 : 1;
    int x = 0;
    for (const LegendEntry &entry : entries) {
        const int w = entryWidth(fm, entry);
        // An entry wider than the whole row still gets one, without an empty row before it. In a
        // width of 200, entries of 90, 80 and 60 take two rows, since 170 + 60 is too much.
        if (x > 0 && x + w > width) {
            ++rows;
            x = 0;
        }
        x += w;
    }
    return rows;
}

// Leaves its own pen and brush set in the painter, so code that draws after it has to set what it
// needs.
void errorMark(QPainter &painter, int x, int baseline, const QColor &colour)
{
    const QPoint triangle[] = {{x - 4, baseline}, {x + 4, baseline}, {x, baseline - 7}};
    painter.setPen(QPen(Ink, 1));
    painter.setBrush(colour);
    painter.drawPolygon(triangle, 3);
}

} // namespace

// A station whose channels are all hidden drops out, while the channel, gap and error entries are
// always listed. layout() and paintLegend() each build the list, so it must come out the same for
// both.
std::vector<LegendEntry> Chart::legendEntries() const
{
    std::vector<LegendEntry> legend;
    for (const StationSeries *station : shownStations())
        legend.push_back({LegendEntry::Station, stationIndex(*station), stationName(*station)});
    for (int c = 0; c < ChannelCount; ++c)
        legend.push_back({LegendEntry::Channel, c, TrendMessages::channelName(c)});
    legend.push_back({LegendEntry::Gap, 0, TrendMessages::gapLegend()});
    legend.push_back({LegendEntry::Error, 0, TrendMessages::errorValue()});
    return legend;
}

// The latest reading and a gap still going on are taken from the whole series, whatever the time
// span; only the minimum, maximum and statistics are limited to it. The key's station must not be
// null.
SeriesSummary summarise(const SeriesKey &series, qint64 fromMs, qint64 toMs)
{
    SeriesSummary summary;
    const StationSeries &station = *series.station;
    const ChannelValues &values = station.channel(series.channel);
    const std::size_t latest = station.lastReading();
    // An index that is not below the size means that the station has no reading, and the summary's
    // latest fields stay at their defaults.
    if (latest < station.size()) {
        summary.hasLatest = true;
        summary.latestMs = station.times()[latest];
        summary.latestIsError = station.isError(latest, series.channel);
        summary.latest = values.at(latest);
    }
    // If the last row belongs to a gap, the last gap span is the one still open, and its first row
    // tells since when.
    if (station.size() > 0 && station.isGap(station.size() - 1)) {
        const GapSpan &gap = station.gaps().back();
        summary.gapNow = gap.reasons.join(QLatin1Char('/'));
        summary.gapSinceMs = station.times()[gap.first];
    }
    const std::size_t from = station.rowAt(fromMs);
    const std::size_t to = station.rowAt(toMs);
    summary.hasRange = values.range(from, to, summary.min, summary.max);
    summary.stats = values.stats(from, to);
    return summary;
}

void Chart::setView(qint64 fromMs, qint64 toMs)
{
    m_fromMs = fromMs;
    // The view is at least one millisecond long, even if both ends are equal or reversed: 5000 to
    // 5000 becomes 5000 to 5001.
    m_toMs = qMax(toMs, fromMs + 1);
}

void Chart::setHidden(const SeriesKey &series, bool hidden)
{
    if (hidden)
        m_hidden.insert(series);
    else
        m_hidden.erase(series);
}

QString Chart::stationName(const StationSeries &station) const
{
    return m_data.severalPorts() ? TrendMessages::stationOnPort(station.port(), station.station())
                                 : TrendMessages::stationName(station.station());
}

// Finds the station by address among all stations, not just the shown ones, so that hiding one
// does not recolour the others. A station that is not in the data gets 0.
int Chart::stationIndex(const StationSeries &station) const
{
    const auto &stations = m_data.stations();
    for (std::size_t i = 0; i < stations.size(); ++i) {
        if (stations[i].get() == &station)
            return int(i);
    }
    return 0;
}

QColor Chart::stationColour(int index)
{
    // Okabe and Ito's palette, which stays apart for the common kinds of colour blindness; its
    // yellow, faint on white, comes last.
    static const QColor colours[] = {QColor(0x00, 0x72, 0xB2), QColor(0xD5, 0x5E, 0x00),
                                     QColor(0x00, 0x9E, 0x73), QColor(0xCC, 0x79, 0xA7),
                                     QColor(0xE6, 0x9F, 0x00), QColor(0x56, 0xB4, 0xE9),
                                     QColor(0x00, 0x00, 0x00), QColor(0xC8, 0xB4, 0x00)};
    // With eight colours, station index 8 has the colour of index 0 again. The index must not be
    // negative.
    return colours[index % int(std::size(colours))];
}

QPen Chart::channelPen(QColor colour, int channel, bool solid)
{
    QPen pen(colour, LineWidth);
    pen.setCosmetic(true);
    // Flat ends keep every dash at its stated length; square or round ones would reach into the
    // spaces. At a width of 1, {6, 3} is six pixels of line and three of space.
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::RoundJoin);
    // In units of the pen's width: channel 1 solid, 2 dashed, 3 dotted.
    if (!solid && channel == 1)
        pen.setDashPattern({6, 3});
    else if (!solid && channel == 2)
        pen.setDashPattern({1.5, 2.5});
    return pen;
}

// One visible channel is enough, and the break keeps a station from being listed twice. The order
// is that of the data.
std::vector<const StationSeries *> Chart::shownStations() const
{
    std::vector<const StationSeries *> shown;
    for (const std::unique_ptr<StationSeries> &station : m_data.stations()) {
        for (int c = 0; c < ChannelCount; ++c) {
            if (!isHidden(SeriesKey{station.get(), c})) {
                shown.push_back(station.get());
                break;
            }
        }
    }
    return shown;
}

// Hidden series do not stretch the axis. When nothing in view has a value, min and max are left as
// the caller set them.
bool Chart::valueRange(double &min, double &max) const
{
    bool any = false;
    for (const StationSeries *station : shownStations()) {
        const std::size_t from = station->rowAt(m_fromMs);
        const std::size_t to = station->rowAt(m_toMs);
        for (int c = 0; c < ChannelCount; ++c) {
            float low = 0;
            float high = 0;
            if (isHidden(SeriesKey{station, c}) || !station->channel(c).range(from, to, low, high))
                continue;
            min = any ? std::min(min, double(low)) : low;
            max = any ? std::max(max, double(high)) : high;
            any = true;
        }
    }
    return any;
}

// The order of the steps matters: the legend's height fixes the bottom of the plot, the plot's
// height the number of value ticks, their labels the left edge, and the width that remains the
// time ticks.
Chart::Layout Chart::layout(const QRect &area, const QFont &font, const QString &title) const
{
    const QFontMetrics fm(font);
    Layout layout;
    layout.titleHeight = title.isEmpty() ? 0 : fm.height() + 8;

    const std::vector<LegendEntry> legend = legendEntries();
    // The 16 pixels are the margins of 8 on either side of the legend's rectangle below. Two rows
    // in a font 16 high take 2 * 20 + 6 = 46 pixels.
    const int legendHeight = legendRows(fm, legend, area.width() - 16) * (fm.height() + 4) + 6;
    // Room for two lines of text, the times and the dates below them, and for the tick marks.
    const int timeAxisHeight = 2 * fm.height() + 10;
    // The line of text left free above the plot holds the unit, which paintAxes() writes there.
    const int top = area.top() + layout.titleHeight + fm.height() + 8;
    const int bottom = area.bottom() - legendHeight - timeAxisHeight;

    double min = 0;
    double max = 0;
    if (!valueRange(min, max)) {
        min = 0;
        max = 0;
    } else {
        // A little room above and below, so that no line runs along the plot's edge.
        const double room = std::max(0.04 * (max - min), 0.05);
        // Values from 20 to 25 get 0.2 on each side. A constant 20 gets the least room, 0.05, so
        // the axis runs from 19.95 to 20.05 and its span is not zero.
        min -= room;
        max += room;
    }
    // Asks for about one tick per three text heights, and for no fewer than two: 320 pixels at a
    // height of 16 give 6.
    layout.values = valueTicks(min, max, qMax(2, (bottom - top) / (3 * fm.height())));
    int labelWidth = fm.horizontalAdvance(QStringLiteral("°C"));
    for (const double v : layout.values.values())
        labelWidth =
            std::max(labelWidth, fm.horizontalAdvance(valueLabel(v, layout.values.decimals)));
    const int left = area.left() + labelWidth + 14;
    const int right = area.right() - 16;
    // However small the area is, the plot keeps two pixels each way, so its rectangle is never
    // empty or inverted.
    layout.plot = QRect(QPoint(left, top), QPoint(qMax(left + 1, right), qMax(top + 1, bottom)));
    layout.legend = QRect(QPoint(area.left() + 8, area.bottom() - legendHeight + 4),
                          QPoint(area.right() - 8, area.bottom()));
    // The spacing is that of a full date, the widest label expected under a tick, with 16 pixels
    // to keep neighbours apart.
    const int spacing = fm.horizontalAdvance(QStringLiteral("0000-00-00")) + 16;
    layout.times = timeTicks(m_fromMs, m_toMs, layout.plot.width(), spacing);
    return layout;
}

// Runs the whole layout again. It agrees with paint() only for the same area, font and title, and
// while data, view and hidden series stay unchanged.
QRect Chart::plotRect(const QRect &area, const QFont &font, const QString &title) const
{
    return layout(area, font, title).plot;
}

// The value ends come from the ticks and not from the data, so lines and grid share one axis.
PlotScale Chart::scaleFor(const Layout &layout) const
{
    PlotScale scale;
    scale.fromMs = m_fromMs;
    scale.toMs = m_toMs;
    scale.plot = layout.plot;
    scale.valueBottom = layout.values.from;
    scale.valueTop = layout.values.to;
    return scale;
}

void Chart::paint(QPainter &painter, const QRect &area, const QString &title) const
{
    // Font, pen, brush and render hints all change below; the restore() at the end gives the
    // caller's back.
    painter.save();
    const QFont font = painter.font();
    const QFontMetrics fm(font);
    const Layout l = layout(area, font, title);
    const PlotScale scale = scaleFor(l);
    const QRect &plot = l.plot;

    painter.fillRect(area, Qt::white);
    if (!title.isEmpty()) {
        painter.setPen(Ink);
        painter.drawText(QRect(area.left() + 8, area.top() + 4, area.width() - 16, fm.height()),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         fm.elidedText(title, Qt::ElideMiddle, area.width() - 16));
    }

    // The grid, behind everything.
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Without antialiasing, these one-pixel lines stay sharp instead of spreading over two rows of
    // pixels.
    painter.setPen(QPen(Grid, 1));
    for (const double v : l.values.values()) {
        const int y = int(scale.y(float(v)));
        painter.drawLine(plot.left(), y, plot.right(), y);
    }
    for (const TimeTick &tick : l.times) {
        const int x = plot.left() + int(scale.column(tick.ms));
        painter.drawLine(x, plot.top(), x, plot.bottom());
    }

    const std::vector<const StationSeries *> stations = shownStations();
    // Gets one entry for each shown station, an empty one too, so that gaps[s] belongs to
    // stations[s] when the reasons are written.
    std::vector<std::vector<GapMark>> gaps;
    bool anyPoint = false;
    // Gaps first, as bands under the lines.
    for (const StationSeries *station : stations) {
        gaps.push_back(gapMarks(*station, scale));
        QColor band = stationColour(stationIndex(*station));
        // Light: where the whole bus lost its port, the bands of every station lie on each other.
        band.setAlpha(22);
        for (const GapMark &gap : gaps.back())
            painter.fillRect(QRect(QPoint(gap.x0, plot.top()), QPoint(gap.x1, plot.bottom())),
                             band);
    }

    painter.setRenderHint(QPainter::Antialiasing, m_antialiased);
    painter.setBrush(Qt::NoBrush);
    std::vector<std::pair<const StationSeries *, std::vector<int>>> errors;
    for (const StationSeries *station : stations) {
        // Worked out once for each station and used for all its channels, for the lines as well as
        // the error marks.
        const StationColumns columns(*station, scale);
        const QColor colour = stationColour(stationIndex(*station));
        for (int c = 0; c < ChannelCount; ++c) {
            if (isHidden(SeriesKey{station, c}))
                continue;
            const QPen pen = channelPen(colour, c, m_solid);
            painter.setPen(pen);
            for (const QPolygon &run : seriesRuns(*station, columns, c, scale, m_drawing)) {
                anyPoint = true;
                if (run.size() == 1) {
                    // A reading alone between two gaps: a dot of the line's width.
                    painter.fillRect(QRect(run[0] - QPoint(1, 1), QSize(LineWidth, LineWidth)),
                                     colour);
                    continue;
                }
                painter.drawPolyline(run);
            }
            // Only collected here and drawn after all the lines, so that no station's line covers
            // another's marks.
            std::vector<int> marks = errorColumns(*station, columns, c, scale);
            if (!marks.empty())
                errors.emplace_back(station, std::move(marks));
        }
    }

    // Each gap's reason at its start, in a lane of its station's own, where there is room.
    QFont small = font;
    // A font set in pixels reports no point size; the 8 then only fills in until the pixel size is
    // set below. There 12 becomes 10, and 8 is the least.
    small.setPointSizeF(font.pointSizeF() > 0 ? font.pointSizeF() * 0.9 : 8);
    if (font.pixelSize() > 0)
        small.setPixelSize(qMax(8, font.pixelSize() * 9 / 10));
    painter.setFont(small);
    const QFontMetrics smallFm(small);
    // With 204 pixels of plot and a text height of 15 there are 200 / 16 = 12 lanes, and the
    // station at index 12 uses the first again.
    const int lanes = qMax(1, (plot.height() - 4) / (smallFm.height() + 1));
    for (std::size_t s = 0; s < stations.size(); ++s) {
        const int lane = int(s) % lanes;
        const int y = plot.top() + 2 + lane * (smallFm.height() + 1);
        // The leftmost pixel at which this station's next text may start.
        int free = plot.left();
        painter.setPen(stationColour(stationIndex(*stations[s])).darker(140));
        for (const GapMark &gap : gaps[s]) {
            QStringList words;
            for (const QString &reason : gap.reasons)
                words << TrendMessages::gapReason(reason);
            const QString text = QStringLiteral("%1 %2").arg(stationName(*stations[s]),
                                                             words.join(QLatin1Char('/')));
            const int width = smallFm.horizontalAdvance(text);
            const int x = gap.x0 + 3;
            // A text that would run into the one before it or past the plot's edge is left out;
            // the gap's band still shows. After a text 60 wide at 100, `free` is 168, so one at
            // 150 is dropped.
            if (x < free || x + width > plot.right() - 2)
                continue;
            painter.drawText(QPoint(x, y + smallFm.ascent()), text);
            free = x + width + 8;
        }
    }
    // paintAxes() and paintLegend() measure with the painter's font, which has to be the one
    // layout() reserved the space for.
    painter.setFont(font);

    // The error value on the time axis, one mark a column and station.
    for (const auto &[station, marks] : errors) {
        for (const int x : marks)
            errorMark(painter, x, plot.bottom(), stationColour(stationIndex(*station)));
    }

    paintAxes(painter, l, scale);
    paintLegend(painter, l);

    // Error marks count as content: a range with nothing but error values does not get this text.
    if (!anyPoint && errors.empty()) {
        painter.setPen(Faint);
        painter.drawText(plot, Qt::AlignCenter,
                         QCoreApplication::translate("Chart", "No readings in this range"));
    }
    painter.restore();
}

void Chart::paintAxes(QPainter &painter, const Layout &l, const PlotScale &scale) const
{
    const QRect &plot = l.plot;
    const QFontMetrics fm(painter.font());
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Faint, 1));
    // drawRect() with a thin pen covers one pixel more than the rectangle's width and height. For
    // a plot from 50 to 149 the frame therefore stands at 49 and 150, just outside it.
    painter.drawRect(plot.adjusted(-1, -1, 0, 0));

    painter.setPen(Ink);
    for (const double v : l.values.values()) {
        // The same rounding as for the grid in paint(), so that each tick mark meets its grid
        // line.
        const int y = int(scale.y(float(v)));
        painter.drawLine(plot.left() - 5, y, plot.left() - 1, y);
        // Centred on the tick's height and ending 8 pixels before the plot, clear of the mark,
        // which is 5 long.
        const QRect box(0, y - fm.height() / 2, plot.left() - 8, fm.height());
        painter.drawText(box, Qt::AlignRight | Qt::AlignVCenter, valueLabel(v, l.values.decimals));
    }
    painter.drawText(QRect(0, plot.top() - fm.height() - 4, plot.left() - 8, fm.height()),
                     Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("°C"));

    for (const TimeTick &tick : l.times) {
        const int x = plot.left() + int(scale.column(tick.ms));
        painter.drawLine(x, plot.bottom() + 1, x, plot.bottom() + 5);
        // The label is centred on its tick but may end at most 14 pixels past the plot, within the
        // 16 that layout() leaves there. With the plot's right edge at 500, a label 40 wide at 495
        // starts at 474 and not at 475.
        const int width = fm.horizontalAdvance(tick.label);
        // A label at the plot's right edge stays inside the picture.
        const int labelX = std::min(x - width / 2, plot.right() + 14 - width);
        painter.drawText(QPoint(labelX, plot.bottom() + 6 + fm.ascent()), tick.label);
        // Only some ticks need to carry a date; it goes on the second line, below the time.
        if (!tick.dateLabel.isEmpty()) {
            const int dateWidth = fm.horizontalAdvance(tick.dateLabel);
            painter.drawText(QPoint(std::clamp(x - dateWidth / 2, plot.left() - 4,
                                               plot.right() + 14 - dateWidth),
                                    plot.bottom() + 6 + fm.height() + fm.ascent()),
                             tick.dateLabel);
        }
    }
}

void Chart::paintLegend(QPainter &painter, const Layout &l) const
{
    const QFontMetrics fm(painter.font());
    const std::vector<LegendEntry> legend = legendEntries();

    int x = l.legend.left();
    int y = l.legend.top();
    for (const LegendEntry &entry : legend) {
        const int w = entryWidth(fm, entry);
        // The first entry of a row is drawn there however wide it is, as in legendRows().
        if (x > l.legend.left() && x + w > l.legend.right()) {
            x = l.legend.left();
            y += fm.height() + 4;
        }
        const int middle = y + fm.height() / 2;
        painter.setRenderHint(QPainter::Antialiasing, true);
        switch (entry.kind) {
        case LegendEntry::Station:
            painter.fillRect(QRect(x, middle - 4, SwatchWidth, 8), stationColour(entry.index));
            break;
        case LegendEntry::Channel:
            // Drawn in a neutral colour, because the line's pattern tells the channel and its
            // colour the station.
            painter.setPen(channelPen(Ink, entry.index, m_solid));
            painter.drawLine(x, middle, x + SwatchWidth, middle);
            break;
        case LegendEntry::Error:
            errorMark(painter, x + SwatchWidth / 2, middle + 4, Faint);
            break;
        case LegendEntry::Gap: {
            QColor band = Faint;
            // Denser than the bands in the plot, as the small sample has to show up by itself on
            // white.
            band.setAlpha(40);
            painter.fillRect(QRect(x + 4, y, SwatchWidth - 8, fm.height()), band);
            break;
        }
        }
        painter.setPen(Ink);
        painter.drawText(QPoint(x + SwatchWidth + 5, y + fm.ascent()), entry.text);
        x += w;
    }
}
