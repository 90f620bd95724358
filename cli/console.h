#pragma once

#include "linkview.h"

#include <QString>

// The link's view on a terminal: the monitor lines go to standard error when asked for, and every
// message box becomes a message there.
class Console : public LinkView
{
public:
    explicit Console(bool monitor) : m_monitor(monitor) {}

    // No port controls to set, and a stream is never cleared.
    void SetButtonState() override {}
    void clearMonitor() override {}
    void appendMonitorLine(const QString &line) override;
    void showMessage(const QString &text) override;

private:
    bool m_monitor;
};
