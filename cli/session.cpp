#include "session.h"

#include "baudtable.h"
#include "climessages.h"
#include "eventwait.h"
#include "framecodec.h"
#include "terminationsignals.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace {

bool isException(const QByteArray &reply)
{
    return reply.size() == 5 && (quint8(reply[1]) & 0x80) != 0;
}

// A write is confirmed by its echo: the same function, register and value. The station is not
// compared, as for a read: a transmitter may answer station 0 under its own address.
bool isEcho(const QByteArray &reply, const QByteArray &request)
{
    return reply.size() == request.size() && reply.mid(1, 5) == request.mid(1, 5);
}

} // namespace

Session::Session(const CliOptions &options, Console &console, const TerminationSignals &termination)
    : m_options(options), m_console(console), m_termination(termination), m_link(console),
      m_station(options.address), m_rate(options.rate)
{
    m_searchState.Timer2.setInterval(AutoSearch::TickMs);
}

bool Session::interrupted() const
{
    return m_termination.received() != 0;
}

void Session::openAt(qint32 rate)
{
    if (m_options.portIsPath())
        m_link.OpenDevice(m_options.port, rate);
    else
        m_link.OpenPort(m_options.port, rate);
}

Session::Status Session::open()
{
    openAt(m_rate);
    return m_link.PortOpen() ? Status::Done : Status::PortFailed;
}

Session::Status Session::reopen(qint32 rate)
{
    if (m_link.PortOpen())
        m_link.ClosePort();
    m_rate = rate;
    m_unsettled = false; // nothing sent at the old rate can be read at the new one
    return open();
}

qint16 Session::timeout() const
{
    return m_options.timeoutMs.value_or(CliOptions::defaultTimeoutMs(m_rate));
}

Session::Status Session::lost()
{
    // The link tells of a device that went away once control is back in the event loop.
    QCoreApplication::processEvents();
    return Status::PortFailed;
}

void Session::settle()
{
    // A request that went unanswered may be answered yet, and a late reply to one read fits any
    // read of as many registers: such replies are let come and go before the next request goes
    // out. They come about one time-out apart, as their requests went, and there are no more of
    // them than there were retries.
    const qint64 timeout = this->timeout();
    const qint64 quiet = 2 * timeout;
    QElapsedTimer sinceLast;
    sinceLast.start();
    const QMetaObject::Connection arrivals = connect(&m_link.port(), &SerialAdapter::OnComm, this,
                                                     [&sinceLast] { sinceLast.restart(); });
    processEventsUntil(TickDeadline((m_options.retries + 2) * timeout), [&] {
        return interrupted() || !m_link.PortOpen() || sinceLast.elapsed() >= quiet;
    });
    disconnect(arrivals);
    m_unsettled = false;
}

void Session::finish()
{
    if (m_unsettled && !interrupted() && m_link.PortOpen())
        settle();
}

Session::Status Session::exchange(const CommandRow &row, quint16 value, const QString &what,
                                  Reading *reading)
{
    using namespace CliMessages;
    const QByteArray request = buildRequest(row, m_station, value);
    if (m_unsettled)
        settle();

    const int attempts = m_options.retries + 1;
    QString last;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (interrupted())
            return Status::Interrupted;
        if (!m_link.PortOpen())
            return lost();
        sendRequest(row, request, m_link, timeout());
        if (!m_link.PortOpen())
            return lost();
        const QByteArray got = m_link.RevData();
        if (!m_link.ReplyReceived()) {
            last = got.isEmpty() ? noReply(timeout()) : failedCheck(got);
            m_unsettled = true;
            continue;
        }
        // A reply that fits the read, the echo for a write.
        if (row.isRead()) {
            if (const std::optional<Reading> values = readReply(row.kind, got)) {
                if (reading)
                    *reading = *values;
                return Status::Done;
            }
        } else if (isEcho(got, request)) {
            return Status::Done;
        }
        if (isException(got)) {
            // The transmitter has said no; asking again gets the same answer.
            if (!what.isEmpty())
                writeErr(line(failed(what, refused(got, quint8(got[2])))));
            return Status::NoValidReply;
        }
        last = row.isRead() ? notForThisRead(got) : notTheEcho(got);
        m_unsettled = true;
    }
    if (!what.isEmpty())
        writeErr(line(noValidReply(what, attempts, last)));
    return Status::NoValidReply;
}

bool Session::pause(qint64 ms)
{
    processEventsUntil(TickDeadline(ms), [this] { return interrupted(); });
    return !interrupted();
}

Session::Status Session::search(qint32 &foundRate, std::optional<Reading> &values)
{
    BaudTable = initArr_Long(QString::fromLatin1(BaudTableRates));
    m_openFailed = false;
    std::optional<bool> found;
    const QMetaObject::Connection end =
        connect(&m_search, &AutoSearch::ended, this, [this, &found, &foundRate](bool f) {
            if (!found) {
                found = f;
                foundRate = m_link.port().rate();
            }
            m_searchLoop.quit();
        });
    const QMetaObject::Connection signal = connect(
        &m_termination, &TerminationSignals::signalReceived, &m_searchLoop, &QEventLoop::quit);
    m_search.start();
    // The first attempt may have ended it already, and a quit before exec() would be lost.
    if (!found && !m_openFailed && !interrupted())
        m_searchLoop.exec();
    m_search.stop();
    values = m_searchValues;
    disconnect(end);
    disconnect(signal);
    if (m_openFailed)
        return Status::PortFailed;
    if (found)
        return *found ? Status::Done : Status::NoValidReply;
    return Status::Interrupted;
}

void Session::openForSearch(qint32 rate)
{
    openAt(rate);
    if (m_link.PortOpen())
        return;
    // One port for every rate: where it does not open at one, it opens at none.
    m_openFailed = true;
    m_searchLoop.quit();
}
