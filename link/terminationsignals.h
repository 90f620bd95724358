#pragma once

#include <QObject>
#include <memory>

class InputGate;
class QSocketNotifier;

// SIGINT, SIGTERM, SIGHUP and SIGQUIT handled in the event loop rather than by the default
// action, which ends the process at once and leaves an open port's lock file behind. The handler
// only writes the signal's number into a pipe; a socket notifier reads it there and emits
// signalReceived. With EndEventLoop it then drops the operator's input, so nothing new starts on
// the way out, and ends every running event loop with exitStatus(): the program returns from
// exec() and its objects close what they hold as they go. A signal that was ignored when the
// program started (nohup, a shell's background job) stays ignored. One instance at a time; it
// restores the former handlers when it goes. On Windows Ctrl+C and Ctrl+Break in the console
// come as SIGINT (a console control handler); a console's Ctrl+C that was switched off when the
// program started stays off, as the system keeps it.
class TerminationSignals : public QObject
{
    Q_OBJECT

public:
    enum class Action
    {
        EndEventLoop,
        NotifyOnly,
    };

    explicit TerminationSignals(Action action = Action::EndEventLoop, QObject *parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals &) = delete;
    TerminationSignals &operator=(const TerminationSignals &) = delete;

    // The first signal that came, 0 before any.
    int received() const { return m_received; }
    // How many signals have come, the first one included.
    int count() const { return m_count; }
    // The same for the instance there is, 0 without one: a wait ends when it is not 0.
    static int receivedByAny();

    // The status a shell reports for a program ended by `signal`.
    static int exitStatus(int signal) { return 128 + signal; }

signals:
    void signalReceived(int signal);

public:
    // What the handler does with `signal`, on the instance's thread.
    void deliver(int signal);

private:
    void readPipe();

    Action m_action;
    int m_received = 0;
    int m_count = 0;
#ifdef Q_OS_WIN
    bool m_consoleHandler = false;
#endif
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::unique_ptr<InputGate> m_inputGate;
};
