/*
 * Filters the events of the whole application for as long as an InputGate lives, from its
 * constructor to its destructor.
 */
#include "inputgate.h"

#include <QCoreApplication>
#include <QEvent>

InputGate::InputGate(std::function<bool(const QObject *target)> closed)
    : m_closed(std::move(closed))
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

InputGate::~InputGate()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool InputGate::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        // Returning true stops the event before it reaches its target. The empty test must come
        // first, since calling an empty std::function throws.
        return !m_closed || m_closed(watched);
    default:
        return false;
    }
}
