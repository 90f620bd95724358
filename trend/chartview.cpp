/*
 * Holds the time range that the chart draws and turns wheel, mouse and key input into new ranges.
 * Input ends in `setView`, which passes the range to the chart, notes the latest reading, asks for
 * a repaint and emits `viewChanged`. `m_all` decides what new rows do: while it is set the range
 * is fitted to the data again, otherwise the view moves only if the latest reading was in it and
 * has now run past its end. Code that picks a range of its own therefore clears `m_all` before it
 * calls `setView`.
 */
#include "chartview.h"

#include "trenddata.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cmath>

namespace {

// The narrowest view: a few readings a second apart still show as a line.
constexpr qint64 NarrowestMs = 2000;
// The widest: a few years.
constexpr qint64 WidestMs = qint64(5) * 366 * 24 * 3600 * 1000;
// A view of a single reading.
constexpr qint64 SingleRowMs = 60 * 1000;
// Room after the latest reading while following, as a share of the view.
constexpr double FollowRoom = 0.02;
constexpr double WheelStep = 0.8; // one notch of the wheel
constexpr double KeyPan = 0.1;

} // namespace

ChartView::ChartView(const TrendData &data, QWidget *parent)
    : QWidget(parent), m_data(data), m_chart(data)
{
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer clears the background, so painting has to cover the whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(false);
    setAccessibleName(tr("Temperature chart"));
    setAccessibleDescription(tr("Left and Right move back and forward in time, + and - zoom, Home "
                                "shows everything, End goes to the latest reading"));
    applyAll();
}

void ChartView::applyAll()
{
    if (m_data.empty()) {
        setView(0, SingleRowMs);
        return;
    }
    qint64 from = m_data.firstMs();
    qint64 to = m_data.lastMs();
    // A single reading at T gives T - 30000 to T + 30060 ms, which also keeps the width above zero
    // for the scale's division.
    if (to - from < NarrowestMs) {
        from -= SingleRowMs / 2;
        to += SingleRowMs / 2;
    }
    // A pixel's room after the last reading, so that it is in view.
    setView(from, to + qMax<qint64>(1, (to - from) / 1000));
}

void ChartView::setView(qint64 fromMs, qint64 toMs)
{
    m_chart.setView(fromMs, toMs);
    // `dataChanged` compares the view with this older time to tell whether the latest reading was
    // in view before the new rows came.
    m_lastSeenMs = m_data.lastMs();
    update();
    emit viewChanged();
}

void ChartView::showAll()
{
    m_all = true;
    applyAll();
}

void ChartView::showLatest()
{
    if (m_data.empty())
        return showAll();
    const qint64 width = span();
    // The end of the view is exclusive, hence the 1: a view of 100000 ms ends 2001 ms after the
    // latest reading.
    const qint64 to = m_data.lastMs() + qint64(width * FollowRoom) + 1;
    m_all = false;
    setView(to - width, to);
}

void ChartView::setRange(qint64 fromMs, qint64 toMs)
{
    m_all = false;
    // An end before the start, or too close to it, becomes the start plus 2000 ms.
    setView(fromMs, qMax(toMs, fromMs + NarrowestMs));
}

bool ChartView::following() const
{
    return m_all || (!m_data.empty() && m_chart.viewTo() > m_lastSeenMs &&
                     m_chart.viewFrom() <= m_lastSeenMs);
}

void ChartView::dataChanged()
{
    if (m_all) {
        applyAll();
        return;
    }
    // `m_lastSeenMs` still holds the latest reading from before these rows, so it must not be
    // updated until this test is done.
    const bool latestInView = m_chart.viewFrom() <= m_lastSeenMs && m_chart.viewTo() > m_lastSeenMs;
    if (latestInView && m_data.lastMs() >= m_chart.viewTo()) {
        showLatest();
        return;
    }
    m_lastSeenMs = m_data.lastMs();
    update();
    emit viewChanged();
}

QRect ChartView::plotRect() const
{
    return m_chart.plotRect(rect(), font());
}

void ChartView::zoom(double factor, int x)
{
    const QRect plot = plotRect();
    const double at = std::clamp(double(x - plot.left()) / qMax(1, plot.width()), 0.0, 1.0);
    const qint64 width = span();
    // The width is limited before the start is worked out, so the pivot keeps its place at the
    // limits too. With a view of 0 to 10000, the pointer a quarter across and factor 0.5, the
    // pivot is 2500 and the new view 1250 to 6250.
    const qint64 newWidth = std::clamp(qint64(std::llround(width * factor)), NarrowestMs, WidestMs);
    const qint64 pivot = m_chart.viewFrom() + qint64(width * at);
    const qint64 from = pivot - qint64(newWidth * at);
    m_all = false;
    setView(from, from + newWidth);
}

void ChartView::zoomAroundCentre(double factor)
{
    const QRect plot = plotRect();
    zoom(factor, plot.left() + plot.width() / 2);
}

void ChartView::pan(double fraction)
{
    const qint64 shift = qint64(std::llround(span() * fraction));
    m_all = false;
    setView(m_chart.viewFrom() + shift, m_chart.viewTo() + shift);
}

void ChartView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font());
    m_chart.paint(painter, rect());
    if (hasFocus()) {
        // Where the keys go.
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void ChartView::wheelEvent(QWheelEvent *event)
{
    const int notches = event->angleDelta().y();
    if (notches == 0) {
        event->ignore();
        return;
    }
    // Qt reports 120 units a notch, so a fine step of 30 zooms by 0.8^0.25, and four of them equal
    // one notch. Turning back gives negative units and a factor above 1.
    zoom(std::pow(WheelStep, notches / 120.0), int(event->position().x()));
    event->accept();
}

void ChartView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_dragging = true;
    m_dragX = int(event->position().x());
    m_dragFrom = m_chart.viewFrom();
    setCursor(Qt::ClosedHandCursor);
}

void ChartView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return QWidget::mouseMoveEvent(event);
    const QRect plot = plotRect();
    const qint64 width = span();
    // Measured from where the button went down, not from the last move, so rounding does not add
    // up. Dragging 50 pixels right on a 600 pixel plot showing 60000 ms moves the view 5000 ms
    // back.
    const qint64 shift = qint64(
        std::llround(double(m_dragX - event->position().x()) * width / qMax(1, plot.width())));
    // A click that does not move leaves `m_all` set, while a drag that returns to its start still
    // restores the first range.
    if (shift == 0 && m_chart.viewFrom() == m_dragFrom)
        return;
    m_all = false;
    setView(m_dragFrom + shift, m_dragFrom + shift + width);
}

void ChartView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_dragging)
        return QWidget::mouseReleaseEvent(event);
    m_dragging = false;
    unsetCursor();
}

void ChartView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseDoubleClickEvent(event);
    // The release that follows then finds no drag to end.
    m_dragging = false;
    unsetCursor();
    showAll();
}

void ChartView::keyPressEvent(QKeyEvent *event)
{
    const bool wide = event->modifiers() & Qt::ShiftModifier;
    switch (event->key()) {
    case Qt::Key_Left:
        pan(wide ? -0.5 : -KeyPan);
        break;
    case Qt::Key_Right:
        pan(wide ? 0.5 : KeyPan);
        break;
    case Qt::Key_PageUp:
        pan(-1);
        break;
    case Qt::Key_PageDown:
        pan(1);
        break;
    case Qt::Key_Plus:
    // Plus shares its key with = on many keyboards, so it works without Shift.
    case Qt::Key_Equal:
        zoomAroundCentre(0.5);
        break;
    case Qt::Key_Minus:
        zoomAroundCentre(2);
        break;
    case Qt::Key_Home:
        showAll();
        break;
    case Qt::Key_End:
        showLatest();
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}
