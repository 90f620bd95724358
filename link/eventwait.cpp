#include "eventwait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <limits>

TickDeadline::TickDeadline(qint64 ms, TickSource ticks)
    : m_ticks(std::move(ticks)), m_start(m_ticks()),
      m_limit(quint32(qBound<qint64>(0, ms, std::numeric_limits<quint32>::max())))
{
}

qint64 TickDeadline::remaining() const
{
    const quint32 elapsed = m_ticks() - m_start;
    return elapsed < m_limit ? qint64(m_limit - elapsed) : 0;
}

void processEventsUntil(const TickDeadline &deadline, const std::function<bool()> &done)
{
    QTimer wake;
    processEventsUntil(deadline, done, wake);
}

void processEventsUntil(const TickDeadline &deadline, const std::function<bool()> &done,
                        QTimer &wake)
{
    // A precise single-shot timer wakes the blocked pass at the deadline; it is re-armed for what
    // remains, since a timer can fire a little early.
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    while (!done()) {
        const qint64 remaining = deadline.remaining();
        if (remaining <= 0)
            break;
        wake.start(int(qMin<qint64>(remaining, std::numeric_limits<int>::max())));
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    wake.stop();
}
