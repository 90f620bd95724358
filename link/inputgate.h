#pragma once

#include <QObject>
#include <functional>

// While it stands, drops the operator's new presses application-wide (mouse buttons, keys,
// shortcuts, the wheel, touch) aimed at an object for which `closed` says so, or every one
// without it. Releases pass, so a press that was taken is completed and no button is left held
// down.
class InputGate : public QObject
{
public:
    explicit InputGate(std::function<bool(const QObject *target)> closed = {});
    ~InputGate() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<bool(const QObject *target)> m_closed;
};
