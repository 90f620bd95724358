#pragma once

#include <QElapsedTimer>
#include <QtGlobal>
#include <utility>

// What the watch says of a file it writes again and again (its log, its metrics) while writing
// fails: the failure at once, then at most once a minute while it keeps failing, and once when
// writing works again.
class FailureNotice
{
public:
    static constexpr qint64 EveryMs = 60000;

    // One more failure: how many to say now (this one and those not said since the last time),
    // or 0 while it is not yet time to say them.
    qint64 failed()
    {
        m_failing = true;
        ++m_unsaid;
        if (m_lastSaid.isValid() && m_lastSaid.elapsed() < EveryMs)
            return 0;
        m_lastSaid.start();
        return std::exchange(m_unsaid, 0);
    }

    // A write that went through: whether it ends a run of failures, which is then said.
    bool worked() { return std::exchange(m_failing, false); }

private:
    qint64 m_unsaid = 0;
    QElapsedTimer m_lastSaid;
    bool m_failing = false;
};
