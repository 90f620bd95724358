/*
 * Turns termination signals and console events into calls of deliver() from the event loop. On
 * Unix the handler's byte goes through a pipe to a notifier, whose readPipe() passes the number
 * on; on Windows the console's thread posts a queued call. The handlers and receivedByAny() have
 * no object to hand, so they work through file-level state that the constructor sets and the
 * destructor clears. That state is why a second instance must not be made while one lives.
 */
#include "terminationsignals.h"

#include "inputgate.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QtGlobal>
#include <csignal>

#ifdef Q_OS_UNIX
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <QPointer>
#include <mutex>
#include <windows.h>
#endif

namespace {

#ifdef Q_OS_UNIX
constexpr std::array<int, 4> Handled = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Read end, then write end; -1 means there is no pipe, which the constructor asserts before it
// makes one.
int signalPipe[2] = {-1, -1};
struct sigaction formerActions[Handled.size()];
// Marks the signals whose action was really replaced, so that the destructor puts back just those.
bool installed[Handled.size()] = {};

void onSignal(int number)
{
    // write() may change errno, and the interrupted code may be about to read it after a failed
    // call of its own.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}
#endif

const TerminationSignals *instance = nullptr;

#ifdef Q_OS_WIN
// The console calls its handlers on a thread of its own: the event goes to the instance's thread
// as a queued call. The lock keeps the instance from going while one is queued.
std::mutex consoleMutex;
TerminationSignals *consoleReceiver = nullptr;

BOOL WINAPI onConsoleEvent(DWORD event)
{
    // Ctrl+C and Ctrl+Break end the program as SIGINT does elsewhere; closing the console, a
    // log-off or a shut-down end it through the system, which waits for no handler.
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;
    const std::lock_guard<std::mutex> lock(consoleMutex);
    if (!consoleReceiver)
        return FALSE;
    QPointer<TerminationSignals> receiver(consoleReceiver);
    QMetaObject::invokeMethod(
        consoleReceiver,
        [receiver] {
            if (receiver)
                receiver->deliver(SIGINT);
        },
        Qt::QueuedConnection);
    return TRUE;
}
#endif

} // namespace

int TerminationSignals::receivedByAny()
{
    return instance ? instance->received() : 0;
}

TerminationSignals::TerminationSignals(Action action, QObject *parent)
    : QObject(parent), m_action(action)
{
#ifdef Q_OS_UNIX
    Q_ASSERT(signalPipe[0] < 0);
    // Non-blocking at both ends: a full pipe must not hold up the signal handler, and readPipe()
    // reads until nothing is left.
    if (::pipe2(signalPipe, O_NONBLOCK | O_CLOEXEC) != 0) {
        qWarning("No pipe for the termination signals: %s", qPrintable(qt_error_string(errno)));
        return;
    }
    m_notifier = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &TerminationSignals::readPipe);
    struct sigaction handler
    {
    };
    handler.sa_handler = onSignal;
    sigemptyset(&handler.sa_mask);
    handler.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < Handled.size(); ++i) {
        // The first call only asks for the present action, so an ignored signal drops out before
        // the handler is set.
        installed[i] = ::sigaction(Handled[i], nullptr, &formerActions[i]) == 0 &&
                       formerActions[i].sa_handler != SIG_IGN &&
                       ::sigaction(Handled[i], &handler, nullptr) == 0;
    }
    instance = this;
#endif
#ifdef Q_OS_WIN
    {
        const std::lock_guard<std::mutex> lock(consoleMutex);
        Q_ASSERT(!consoleReceiver);
        consoleReceiver = this;
    }
    m_consoleHandler = SetConsoleCtrlHandler(onConsoleEvent, TRUE) != 0;
    instance = this;
#endif
}

TerminationSignals::~TerminationSignals()
{
#ifdef Q_OS_WIN
    if (m_consoleHandler)
        SetConsoleCtrlHandler(onConsoleEvent, FALSE);
    {
        const std::lock_guard<std::mutex> lock(consoleMutex);
        consoleReceiver = nullptr;
    }
    instance = nullptr;
#endif
#ifdef Q_OS_UNIX
    if (!m_notifier)
        return;
    instance = nullptr;
    // The former actions come back before the pipe closes; otherwise a late signal would write to
    // a descriptor that is closed or already used for something else.
    for (std::size_t i = 0; i < Handled.size(); ++i)
        if (installed[i])
            ::sigaction(Handled[i], &formerActions[i], nullptr);
    m_notifier.reset();
    for (int &fd : signalPipe) {
        ::close(fd);
        fd = -1;
    }
#endif
}

void TerminationSignals::readPipe()
{
#ifdef Q_OS_UNIX
    unsigned char bytes[16];
    ssize_t n = 0;
    while ((n = ::read(signalPipe[0], bytes, sizeof bytes)) > 0)
        for (ssize_t i = 0; i < n; ++i)
            deliver(bytes[i]);
#endif
}

void TerminationSignals::deliver(int signal)
{
    ++m_count;
    // The first signal decides the exit status: SIGTERM (15) followed by SIGINT still gives 128 +
    // 15 = 143.
    if (m_received == 0)
        m_received = signal;
    emit signalReceived(signal);
    if (m_action != Action::EndEventLoop)
        return;
    if (!m_inputGate)
        m_inputGate = std::make_unique<InputGate>();
    QCoreApplication::exit(exitStatus(m_received));
}
