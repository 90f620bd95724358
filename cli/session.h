#pragma once

#include "autosearch.h"
#include "climessages.h"
#include "clioptions.h"
#include "commands.h"
#include "console.h"
#include "readings.h"
#include "seriallink.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <optional>

class TerminationSignals;

// Opens the port that the options name (a COM number, a device path or a network address) at
// `rate`; a signal while a network line connects ends the attempt at once.
void openNamedPort(SerialLink &link, const CliOptions &options,
                   const TerminationSignals &termination, qint32 rate);

// After a signal ended the wait for the reply to a request sent `waitedMs` ago with a wait of
// `windowMs`: the reply (what the link received from `from` on, after an echo) is let come and go
// (for the rest of the wait, at most InterruptedReplyMs) before the port and its lock are let
// go, so that the next program on the line does not take it for the answer to its own request.
// A second signal, or a line that is gone, ends this at once.
inline constexpr qint64 InterruptedReplyMs = 1000;
void letInterruptedReplyCome(SerialLink &link, const TerminationSignals &termination,
                             qint64 windowMs, qint64 waitedMs, qsizetype from = 0);

// The command line's conversation with one transmitter: the port, every request with its time-out
// and its retries, the pauses of `watch`, and the window's baud-rate search. Requests go out as
// the window sends them, through the same link and requests, and each reply that fits becomes a
// reading.
class Session : public QObject
{
    Q_OBJECT

public:
    enum class Status
    {
        Done,
        NoValidReply, // after the retries, or a refusal from the transmitter
        PortFailed,   // it could not be opened, or went away
        Interrupted,
        NotApplied,   // a write echoed, and the transmitter still holds or answers as before
        NotAnswering, // a write echoed, and then nothing answers
    };

    Session(const CliOptions &options, Console &console, const TerminationSignals &termination);

    // Opens the port at the chosen rate; the console has been told why when it fails.
    Status open();

    // Sends the request of `row` with `value` to the station in force until a valid reply comes
    // or the retries are used up: for a read, one that fits it, whose reading is left in
    // `reading`; for a write, its echo. `what` names the command in messages; when empty, a
    // failure is not told.
    Status exchange(const CommandRow &row, quint16 value, const QString &what,
                    Reading *reading = nullptr);

    // Processes events for `ms` milliseconds; false when a signal came meanwhile.
    bool pause(qint64 ms);

    // The search: the window's probe at each of the chosen rates, each given the time that the
    // probe and its reply take on the line and a margin. When found, the port stays open at
    // `foundRate`, and `values` holds what the probe's reply held, if it fitted the probe.
    Status search(qint32 &foundRate, std::optional<Reading> &values, bool tellNotFound = true);

    bool interrupted() const;

    // The station requests go to (at first the chosen one) and the rate the port runs at.
    quint8 station() const { return m_station; }
    void setStation(quint8 station) { m_station = station; }
    qint32 rate() const { return m_rate; }
    // Closes the port and opens it again at `rate`; the time-out follows the rate unless one
    // was chosen.
    Status reopen(qint32 rate);

    // The device that the port names now, as a replug waits for it: the entry's device for a
    // COM port that an entry mapped when it opened, never the system's default one.
    QString mappedDevice() const { return m_link.port().mappedDevice(); }

    // Before the program ends: replies that may still come to requests that went unanswered are
    // let come first, so the next program on the line does not take them for its own.
    void finish();

private:
    Status lost();
    // A line whose rate is set on the far side: a rate asked for, or a search, is refused.
    bool rateRefused(bool searching);
    // Ends an exchange that a signal cut short after `sent` requests had gone out.
    Status interruptedAfter(int sent, const CommandRow &row, const QString &what);
    void settle();
    qint16 timeout() const;
    void openAt(qint32 rate);
    void openForSearch(qint32 rate);
    // The open line's new rate, set inside its connection; a refusal is told and closes it.
    void changeRate(qint32 rate);
    // How long the probe at `rate` waits for its reply.
    qint16 probeWindowMs(qint32 rate) const;

    const CliOptions &m_options;
    Console &m_console;
    const TerminationSignals &m_termination;
    SerialLink m_link;
    quint8 m_station;
    qint32 m_rate;
    CliMessages::Peer m_peer;
    // An earlier request went unanswered: its reply may still come.
    bool m_unsettled = false;
    // Since the last byte heard or the last request's end.
    QElapsedTimer m_lineActive;

    // The search's state, as the window keeps it, and the values of the reply that ended it.
    // The command line runs its own schedule: Timer2 never runs; the probe's decoder is the
    // window's.
    SearchState m_searchState;
    std::optional<Reading> m_searchValues;
    AutoSearch m_search{{m_link, m_console, [this](qint32 rate) { openForSearch(rate); },
                         [this] { m_searchValues.reset(); },
                         [this](const Reading &reading) { m_searchValues = reading; }},
                        m_searchState};
};
