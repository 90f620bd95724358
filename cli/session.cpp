#include "session.h"

#include "baudtable.h"
#include "climessages.h"
#include "consoleview.h"
#include "decoders.h"
#include "framecodec.h"
#include "terminationsignals.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace {

constexpr quint8 ReadFunction = 3;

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

// Processes events, blocking between them, until `done` says so or `ms` have passed.
template <typename Done> void processEventsUntil(qint64 ms, Done done)
{
    const QDeadlineTimer deadline(ms, Qt::PreciseTimer);
    // A precise timer wakes the blocked pass; re-armed for what remains, as it may fire early.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    while (!done() && !deadline.hasExpired()) {
        wake.start(int(qMax<qint64>(deadline.remainingTime(), 0)));
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

} // namespace

Session::Session(const CliOptions &options, ConsoleView &view,
                 const TerminationSignals &termination)
    : m_options(options), m_view(view), m_termination(termination), m_link(view)
{
    registerDeviceDecoders(m_link, view, m_replyValue);
    m_timer2.setInterval(AutoSearch::TickMs);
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
    openAt(m_options.rate);
    return m_link.portOpen() ? Status::Done : Status::PortFailed;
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
    const qint64 timeout = m_options.timeout();
    const qint64 quiet = 2 * timeout;
    QElapsedTimer sinceLast;
    sinceLast.start();
    // Wakes the blocked wait when the line has been quiet long enough; without it the wait
    // would sleep on to its cap. Re-armed for what remains, as a timer may fire a little early.
    QTimer quietReached;
    quietReached.setSingleShot(true);
    quietReached.setTimerType(Qt::PreciseTimer);
    const auto armForQuiet = [&] {
        quietReached.start(int(qMax<qint64>(quiet - sinceLast.elapsed(), 1)));
    };
    connect(&quietReached, &QTimer::timeout, this, [&] {
        if (sinceLast.elapsed() < quiet)
            armForQuiet();
    });
    const QMetaObject::Connection arrivals =
        connect(&m_link.port(), &SerialAdapter::OnComm, this, [&] {
            sinceLast.restart();
            armForQuiet();
        });
    armForQuiet();
    processEventsUntil((m_options.retries + 2) * timeout, [&] {
        return interrupted() || !m_link.portOpen() || sinceLast.elapsed() >= quiet;
    });
    disconnect(arrivals);
    m_unsettled = false;
}

void Session::finish()
{
    if (m_unsettled && !interrupted() && m_link.portOpen())
        settle();
}

Session::Status Session::exchange(const CommandRow &row, const QString &what)
{
    using namespace CliMessages;
    const PreparedRequest request = prepareRequest(row, m_view);
    if (!request.ok()) {
        // The command line has checked every value: this is the window's refusal all the same.
        m_view.showMessage(request.refusal);
        return Status::NoValidReply;
    }
    if (m_unsettled)
        settle();

    const int attempts = m_options.retries + 1;
    QString last;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (interrupted())
            return Status::Interrupted;
        if (!m_link.portOpen())
            return lost();
        runCommand(row, m_link, m_view, m_options.timeout());
        if (!m_link.portOpen())
            return lost();
        const QByteArray got = m_link.RevData();
        if (!m_link.ReplyReceived()) {
            last = got.isEmpty() ? noReply(m_options.timeout()) : failedCheck(got);
            m_unsettled = true;
            continue;
        }
        // What the decoders take for a read (they have written the view), the echo for a write.
        if (row.function == ReadFunction ? fitsRead(got, registersRead(row.kind))
                                         : isEcho(got, request.frame))
            return Status::Done;
        if (isException(got)) {
            // The transmitter has said no; asking again gets the same answer.
            writeErr(line(failed(what, refused(got, quint8(got[2])))));
            return Status::NoValidReply;
        }
        last = row.function == ReadFunction ? notForThisRead(got) : notTheEcho(got);
        m_unsettled = true;
    }
    writeErr(line(noValidReply(what, attempts, last)));
    return Status::NoValidReply;
}

bool Session::pause(qint64 ms)
{
    processEventsUntil(ms, [this] { return interrupted(); });
    return !interrupted();
}

Session::Status Session::search(qint32 &foundRate)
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
    if (m_link.portOpen())
        return;
    // One port for every rate: where it does not open at one, it opens at none.
    m_openFailed = true;
    m_searchLoop.quit();
}
