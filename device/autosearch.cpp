#include "autosearch.h"

#include "baudtable.h"
#include "commands.h"
#include "linkview.h"
#include "monitorlines.h"
#include "readings.h"
#include "seriallink.h"

#include <QCoreApplication>

namespace {

} // namespace

QString searchNotFoundText()
{
    return QCoreApplication::translate(
        "AutoSearch", "Not found\r\nCheck that the hardware is connected properly\r\n");
}

AutoSearch::AutoSearch(Host host, SearchState &state, QObject *parent)
    : QObject(parent), m_host(std::move(host)), m_state(state)
{
    connect(&m_state.Timer2, &QTimer::timeout, this, &AutoSearch::tick);
    registerDecoder(m_host.link, ReplyKind::Probe,
                    [this](const QByteArray &reply) { DecodeProbeReply(reply); });
}

void AutoSearch::start()
{
    m_host.clear();
    m_state.Timer2.start();
    m_state.SearchIndex = 0;
    attempt(m_state.SearchIndex);
}

void AutoSearch::stop()
{
    m_state.Timer2.stop();
}

void AutoSearch::tick()
{
    // A tick that comes while an attempt's message box, or any other box of the window (a
    // hang-up, the operator's own), is up is dropped, not made up: the operator gets one box
    // at a time and no rate is tried beneath one.
    if (m_attempting || m_host.monitor.messageShowing())
        return;
    if (m_state.SearchIndex >= lastSearchIndex()) {
        m_state.Timer2.stop();
        m_host.monitor.showMessage(searchNotFoundText());
        emit ended(false);
        return;
    }
    m_host.link.ClosePort();
    ++m_state.SearchIndex;
    attempt(m_state.SearchIndex);
}

void AutoSearch::attempt(quint8 index)
{
    const bool nested = m_attempting;
    m_attempting = true;
    m_host.openChosenPort(BaudTable.value(index));
    probe();
    // SearchIndex as it stands now: a manual open during the probe's wait may have moved it.
    m_host.monitor.appendMonitorLine(searchLineText(BaudTable.value(m_state.SearchIndex)));
    m_attempting = nested;
}

void AutoSearch::probe()
{
    const CommandRow &probe = commandRow(Request::Probe);
    sendRequest(probe, buildRequest(probe, 0), m_host.link, WindowReplyTimeout);
}

void AutoSearch::DecodeProbeReply(const QByteArray &reply)
{
    // Any reply that passes the check while the probe is in force ends the search: it proves
    // that a transmitter answers at this rate. One that fits the probe's five registers (a late
    // one to an earlier probe too) fills the boxes; an exception reply or a late answer to a
    // read of another size leaves them as they are.
    if (const std::optional<Reading> reading =
            readReply(ReplyKind::Probe, reply, m_host.link.framing()))
        m_host.show(*reading);
    m_state.Timer2.stop();
    emit ended(true);
}
