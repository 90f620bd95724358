#include "lamp.h"

#include <QPainter>

namespace {

// The state that the colour shows: the code times 255 (0 black, off; 1 red, on), or the dark grey
// of a state not read yet, which no code gives.
QString stateText(quint32 bgr)
{
    if (bgr == Lamp::NotReadColor)
        return QStringLiteral("自动发送：未读取");
    if (bgr == 0)
        return QStringLiteral("自动发送：已关闭");
    if (bgr == 0xFF)
        return QStringLiteral("自动发送：已打开");
    if (bgr % 255 == 0 && bgr / 255 <= 0xFF)
        return QStringLiteral("自动发送：未知状态 %1").arg(bgr / 255);
    return QStringLiteral("自动发送：未知状态");
}

} // namespace

Lamp::Lamp(QWidget *parent) : QWidget(parent)
{
    setAccessibleName(QStringLiteral("自动发送指示灯"));
    setColor(m_bgr);
}

void Lamp::setColor(quint32 bgr)
{
    m_bgr = bgr & 0xFFFFFF;
    const QString state = stateText(m_bgr);
    setAccessibleDescription(state);
    setToolTip(state);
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
