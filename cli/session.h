#pragma once

#include "autosearch.h"
#include "clioptions.h"
#include "commands.h"
#include "consoleview.h"
#include "seriallink.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

class TerminationSignals;

// The command line's conversation with one transmitter: the port, every request with its time-out
// and its retries, the pauses of `watch`, and the window's baud-rate search. Requests go out as
// the window sends them, through the same link and commands, and the reply decoders write the
// values into the console view.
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
    };

    Session(const CliOptions &options, ConsoleView &view, const TerminationSignals &termination);

    // Opens the port at the chosen rate; the view has been told why when it fails.
    Status open();

    // Sends the request of `row` as the window's button would, with what the view holds now,
    // until a valid reply comes or the retries are used up. `what` names the command in messages.
    Status exchange(const CommandRow &row, const QString &what);

    // Processes events for `ms` milliseconds; false when a signal came meanwhile.
    bool pause(qint64 ms);

    // The search: the window's probe at each of the chosen rates, each given the time that the
    // probe and its reply take on the line and a margin. When found, the port stays open at
    // `foundRate`.
    Status search(qint32 &foundRate);

    bool interrupted() const;

    // Before the program ends: replies that may still come to requests that went unanswered are
    // let come first, so the next program on the line does not take them for its own.
    void finish();

private:
    Status lost();
    void settle();
    void openAt(qint32 rate);
    void openForSearch(qint32 rate);
    // How long the probe at `rate` waits for its reply.
    qint16 probeWindowMs(qint32 rate) const;

    const CliOptions &m_options;
    ConsoleView &m_view;
    const TerminationSignals &m_termination;
    SerialLink m_link;
    float m_replyValue = 0;
    // An earlier request went unanswered: its reply may still come.
    bool m_unsettled = false;
    // Since the last byte heard or the last request's end.
    QElapsedTimer m_lineActive;

    // The search's state, as the window keeps it. The command line runs its own schedule: the
    // timer never runs; the probe and its decoder are the window's.
    QTimer m_timer2;
    quint8 m_searchIndex = 0;
    AutoSearch m_search{{m_link, m_view, m_view, [this](qint32 rate) { openForSearch(rate); },
                         m_timer2, m_searchIndex, m_replyValue}};
};
