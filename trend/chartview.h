#pragma once

#include "chart.h"

#include <QWidget>

class TrendData;

// The chart in the window: the mouse wheel zooms the time axis around the pointer, dragging
// pans, a double-click shows everything; from the keyboard Left and Right pan, + and - zoom,
// Home shows everything and End goes to the latest reading. While the latest reading is in view
// the chart follows it as rows come.
class ChartView : public QWidget
{
    Q_OBJECT

public:
    explicit ChartView(const TrendData &data, QWidget *parent = nullptr);

    Chart &chart() { return m_chart; }
    const Chart &chart() const { return m_chart; }

    // The whole of what has been read; it stays the whole as rows come.
    void showAll();
    // The latest span of the present width, and on following it.
    void showLatest();
    // Narrows (factor < 1) or widens the time range around the plot's pixel x.
    void zoom(double factor, int x);
    void zoomAroundCentre(double factor);
    // Moves the time range by `fraction` of its width (negative: back in time).
    void pan(double fraction);
    // A time range of its own.
    void setRange(qint64 fromMs, qint64 toMs);
    bool showsAll() const { return m_all; }
    // Whether the view moves with the latest reading.
    bool following() const;

    // Rows came: the view follows them where it should, and the chart is drawn again.
    void dataChanged();
    QRect plotRect() const;

    QSize sizeHint() const override { return QSize(900, 520); }
    QSize minimumSizeHint() const override { return QSize(320, 220); }

signals:
    // The time range changed (what the list beside the chart sums up).
    void viewChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void applyAll();
    void setView(qint64 fromMs, qint64 toMs);
    qint64 span() const { return m_chart.viewTo() - m_chart.viewFrom(); }

    const TrendData &m_data;
    Chart m_chart;
    bool m_all = true;
    qint64 m_lastSeenMs = 0; // the latest row when the view was last placed
    bool m_dragging = false;
    int m_dragX = 0;
    qint64 m_dragFrom = 0;
};
