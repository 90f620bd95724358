#include "autosearch.h"

#include "baudtable.h"
#include "commands.h"
#include "decoders.h"
#include "deviceview.h"
#include "framecodec.h"
#include "linkview.h"
#include "monitorlines.h"
#include "seriallink.h"

#include <QTimer>

namespace {

const QString NotFound = QStringLiteral("未找到\r\n请确定硬件连接是否正常\r\n");
const QString ProbeErrorText = QStringLiteral(" 错误");

constexpr quint8 LastIndex = 10;

} // namespace

QString searchNotFoundText()
{
    return NotFound;
}

AutoSearch::AutoSearch(Window window, QObject *parent) : QObject(parent), m_w(std::move(window))
{
    connect(&m_w.Timer2, &QTimer::timeout, this, &AutoSearch::tick);
    registerDecoder(m_w.link, ReplyKind::Probe,
                    [this](const QByteArray &reply) { DecodeProbeReply(reply); });
}

void AutoSearch::start()
{
    m_w.view.setText(TextField::TC, QStringLiteral(" "));
    m_w.view.select(ChoiceField::bt, 0);
    m_w.view.setText(TextField::fhGPRSaddr, QStringLiteral(" "));
    m_w.Timer2.start();
    m_w.SearchIndex = 0;
    attempt(m_w.SearchIndex);
}

void AutoSearch::stop()
{
    m_w.Timer2.stop();
}

void AutoSearch::tick()
{
    // A tick that comes while an attempt's message box, or any other box of the window (a
    // hang-up, the operator's own), is up is dropped, not made up: the operator gets one box
    // at a time and no rate is tried beneath one.
    if (m_attempting || m_w.monitor.messageShowing())
        return;
    if (m_w.SearchIndex >= LastIndex) {
        m_w.Timer2.stop();
        m_w.monitor.showMessage(NotFound);
        emit ended(false);
        return;
    }
    m_w.link.ClosePort();
    ++m_w.SearchIndex;
    attempt(m_w.SearchIndex);
}

void AutoSearch::attempt(quint8 index)
{
    const bool nested = m_attempting;
    m_attempting = true;
    m_w.openPort(BaudTable.value(index));
    probe();
    // SearchIndex as it stands now: a manual open during the probe's wait may have moved it.
    m_w.monitor.appendMonitorLine(searchLineText(BaudTable.value(m_w.SearchIndex)));
    m_attempting = nested;
}

void AutoSearch::probe()
{
    runCommand(probeCommand(), m_w.link, m_w.view);
}

void AutoSearch::DecodeProbeReply(const QByteArray &reply)
{
    // Any reply that passes the check while the probe is in force ends the search: it proves
    // that a transmitter answers at this rate. One that fits the probe's five registers (a late
    // one to an earlier probe too) fills the boxes; an exception reply or a late answer to a
    // read of another size leaves them as they are.
    if (fitsRead(reply, registersRead(ReplyKind::Probe))) {
        const auto byte = [&reply](int i) { return quint8(reply[i]); };
        m_w.view.setText(TextField::TC,
                         temperatureText(byte(3), byte(4), ProbeErrorText, m_w.ReplyValue));
        m_w.view.setText(TextField::fhGPRSaddr, QString::number(byte(5) * 256 + byte(6)));
        m_w.view.select(ChoiceField::bt, byte(10));
    }
    m_w.Timer2.stop();
    emit ended(true);
}
