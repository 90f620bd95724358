#pragma once

#include "tickcounter.h"

#include <QtGlobal>
#include <functional>

class QTimer;

// A moment `ms` milliseconds after the deadline is made, on a 32-bit millisecond counter. The
// counter wraps, so a wait is measured right as long as it is shorter than 2^32 ms.
class TickDeadline
{
public:
    explicit TickDeadline(qint64 ms, TickSource ticks = monotonicTicks);

    // What remains in milliseconds; 0 once the moment has come.
    qint64 remaining() const;

private:
    TickSource m_ticks;
    quint32 m_start;
    quint32 m_limit;
};

// Processes events, blocking between them, until `done` says so or `deadline` has come; `done`
// is asked before each pass.
void processEventsUntil(const TickDeadline &deadline, const std::function<bool()> &done);
// The same with `wake` as the timer that ends a blocked pass at the deadline, for a caller that
// keeps one from wait to wait; it is stopped at the end.
void processEventsUntil(const TickDeadline &deadline, const std::function<bool()> &done,
                        QTimer &wake);
