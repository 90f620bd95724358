#include "seriallink.h"

#include "eventwait.h"
#include "framecodec.h"
#include "inputgate.h"
#include "linkmessages.h"
#include "linkview.h"
#include "monitorlines.h"
#include "networkaddress.h"
#include "networkmessages.h"
#include "numbers.h"
#include "portmap.h"
#include "quotedtext.h"
#include "terminationsignals.h"

#include <QThread>
#include <memory>

namespace {

int nestedWaits = 0;

// One wait on the stack. The one that reaches the deepest allowed level drops the operator's new
// presses on the controls that start a transmission while it runs; typing, choosing and the
// controls that send nothing work as ever. Dropped rather than held: each held click would get
// a wait of its own once the waits below return, so a storm of them would keep the window busy
// long after it ends. An event loop started inside the wait (a message box) runs one level up
// and takes its input as usual.
class WaitNesting
{
public:
    explicit WaitNesting(const std::function<bool(const QObject *)> &startsTransmission)
    {
        if (++nestedWaits != SerialLink::MostNestedWaits)
            return;
        const int level = QThread::currentThread()->loopLevel();
        m_gate = std::make_unique<InputGate>([level, startsTransmission](const QObject *target) {
            return QThread::currentThread()->loopLevel() == level &&
                   (!startsTransmission || startsTransmission(target));
        });
    }
    ~WaitNesting() { --nestedWaits; }
    WaitNesting(const WaitNesting &) = delete;
    WaitNesting &operator=(const WaitNesting &) = delete;

private:
    std::unique_ptr<InputGate> m_gate;
};

} // namespace

SerialLink::SerialLink(LinkView &view, QObject *parent) : QObject(parent), m_view(view)
{
    connect(&m_port, &SerialAdapter::OnComm, this, &SerialLink::receive);
    connect(&m_port, &SerialAdapter::deviceLost, this, &SerialLink::deviceLost);
}

void SerialLink::OpenPort(const QString &portText, qint32 rate)
{
    // A line over the network is named by its address, typed whole into the port box.
    if (looksLikeNetworkAddress(portText)) {
        OpenDevice(portText, rate);
        return;
    }
    m_allowMonitor = false;
    QString failure;
    const NumberReading number = readLeadingNumber(portText.mid(3), -32768, 32767);
    bool chosen = false;
    if (!number.ok())
        failure = LinkMessages::portNumberOutOfRange(portText);
    else
        chosen = m_port.setCommPort(int(number.value), failure);
    finishOpen(portText, rate, chosen, failure);
}

void SerialLink::OpenDevice(const QString &path, qint32 rate)
{
    m_allowMonitor = false;
    QString failure;
    const bool chosen = m_port.setDevicePath(path, failure);
    finishOpen(path, rate, chosen, failure);
}

void SerialLink::finishOpen(const QString &portText, qint32 rate, bool chosen, QString failure)
{
    const bool opened = chosen &&
                        m_port.setSettings(QStringLiteral("%1,n,8,1").arg(rate), failure) &&
                        m_port.setPortOpen(true, failure);
    if (opened) {
        m_allowMonitor = true;
        m_openPortText = portText;
        m_view.SetButtonState();
        return;
    }
    m_view.SetButtonState();
    m_view.showMessage(LinkMessages::openFailed(portText, failure));
}

NetworkAddress SerialLink::lineAddress(const QString &portText)
{
    if (looksLikeNetworkAddress(portText))
        return parseNetworkAddress(portText);
    if (portText.startsWith(QLatin1Char('/')))
        return {};
    const NumberReading number = readLeadingNumber(portText.mid(3), -32768, 32767);
    return number.ok() ? parseNetworkAddress(devicePathForPort(int(number.value)))
                       : NetworkAddress();
}

QString SerialLink::rateFixedReason(const QString &portText)
{
    const NetworkAddress line = lineAddress(portText);
    if (!line.ok() || line.rateFollowsProgram())
        return {};
    return LinkMessages::onDevice(quotedText(portText, LinkMessages::LongestPortText),
                                  line.kind == NetworkAddress::Kind::ModbusTcp
                                      ? NetworkMessages::rateNotOnGateway()
                                      : NetworkMessages::rateFixedOnServer());
}

void SerialLink::ClosePort()
{
    QString failure;
    const bool closed = m_port.setPortOpen(false, failure);
    m_view.SetButtonState();
    if (!closed)
        m_view.showMessage(LinkMessages::closeFailed());
}

void SerialLink::SendFrame(QByteArray &frame, qint16 count, qint16 timeout)
{
    Q_ASSERT(frame.size() >= 2 && count >= 0 && count <= frame.size());
    writeCrc(frame);

    if (!m_port.PortOpen())
        return;
    // Nothing received before this request counts for it, not even bytes the driver holds.
    m_port.discardInput();
    m_collected.clear();
    m_replyReceived = false;
    if (!m_port.Output(frame))
        return; // the device has gone; deviceLost tells the operator
    // Through a gateway the monitor shows the Modbus TCP frame, header and all.
    const QByteArray wire = m_port.sentOnWire(frame);
    const QString line = sendLineText(wire, wire.size() == frame.size() ? count : wire.size());
    m_view.clearMonitor();
    if (m_allowMonitor)
        m_view.appendMonitorLine(line);
    WaitReply(timeout);
}

void SerialLink::WaitReply(qint32 timeout)
{
    if (timeout <= 0)
        return;
    const WaitNesting nesting(m_startsTransmission);
    // A signal that ends the program ends the wait at once.
    processEventsUntil(TickDeadline(timeout, m_ticks), [this] {
        return m_replyReceived || TerminationSignals::receivedByAny() != 0;
    });
}

int SerialLink::waitDepth()
{
    return nestedWaits;
}

void SerialLink::registerDecoder(quint8 kind, Decoder decoder)
{
    Q_ASSERT(kind != 0);
    m_decoders[kind] = std::move(decoder);
}

void SerialLink::receive()
{
    if (m_port.CommEvent() != SerialAdapter::EventReceive)
        return;
    m_collected.append(m_port.Input());
    if (m_collected.isEmpty() || !m_collected.passes())
        return;
    m_replyReceived = true;
    // A copy: a decoder may start something that empties the collection.
    const QByteArray reply = m_collected.data();
    // a late reply still counts: the kind in force now decides
    if (const Decoder &decoder = m_decoders[m_requestKind])
        decoder(reply);
    if (m_allowMonitor)
        m_view.appendMonitorLine(receiveLineText(m_port.receivedOnWire(reply)));
}

void SerialLink::deviceLost(const QString &description)
{
    m_view.SetButtonState();
    m_view.showMessage(LinkMessages::deviceLost(m_openPortText, description));
}
