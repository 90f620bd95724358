#pragma once

#include <QString>

// What the link needs of the window: the port controls, the monitor and message boxes.
class LinkView
{
public:
    virtual ~LinkView() = default;

    // Sets the port controls from the port's real state.
    virtual void SetButtonState() = 0;
    virtual void clearMonitor() = 0;
    // Puts `line` behind the monitor's text, nothing in between.
    virtual void appendMonitorLine(const QString &line) = 0;
    // A modal box with an OK button; returns when the operator has closed it.
    virtual void showMessage(const QString &text) = 0;
    // Whether a modal box (this view's or any other) is up now. A view that shows its messages
    // without waiting for anyone, as a console does, never has one.
    virtual bool messageShowing() const { return false; }
};
