#pragma once

#include <QWidget>

// A filled circle of a settable colour, given as 0x00BBGGRR, drawn in the widget's square: the
// automatic-send lamp. Its accessible description and tooltip say in words what the colour
// shows (not read yet, off, on), for a screen reader and for an operator who cannot tell the
// colours apart.
class Lamp : public QWidget
{
    Q_OBJECT

public:
    // Until the first reply of the automatic-send state.
    static constexpr quint32 NotReadColor = 0x404040;

    explicit Lamp(QWidget *parent = nullptr);

    quint32 color() const { return m_bgr; }
    void setColor(quint32 bgr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    quint32 m_bgr = NotReadColor;
};
