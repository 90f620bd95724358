#pragma once

#include <QWidget>

// A filled circle of a settable colour, given as 0x00BBGGRR, drawn in the widget's square.
class Lamp : public QWidget
{
    Q_OBJECT

public:
    explicit Lamp(QWidget *parent = nullptr);

    quint32 color() const { return m_bgr; }
    void setColor(quint32 bgr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    quint32 m_bgr = 0x404040;
};
