#include "lamp.h"

#include <QPainter>

Lamp::Lamp(QWidget *parent) : QWidget(parent) {}

void Lamp::setColor(quint32 bgr)
{
    m_bgr = bgr & 0xFFFFFF;
    update();
}

void Lamp::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int side = qMin(width(), height());
    const QRectF box((width() - side) / 2.0 + 0.5, (height() - side) / 2.0 + 0.5, side - 1,
                     side - 1);
    // The border in the colour behind the text of a text box, not the window's: a thin light ring
    // that sets the circle off.
    painter.setPen(QPen(palette().color(QPalette::Base), 1));
    painter.setBrush(
        QColor(int(m_bgr & 0xFF), int((m_bgr >> 8) & 0xFF), int((m_bgr >> 16) & 0xFF)));
    painter.drawEllipse(box);
}
