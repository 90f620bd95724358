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

#include <QByteArrayView>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <utility>

namespace {

int nestedWaits = 0;

// The time `bytes` take on the line at `rate`, 10 bits a byte.
qint64 wireNs(qint64 bytes, qint32 rate)
{
    return rate > 0 ? bytes * 10 * 1000000000LL / rate : 0;
}

// A UART may run a few percent faster than its nominal rate.
constexpr qint64 fastestShare(qint64 ns)
{
    return ns / 100 * 97;
}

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
    // So is a device, by its path (/dev/ttyUSB0, a /dev/serial/by-id name).
    if (namesLineItself(portText)) {
        OpenDevice(portText, rate);
        return;
    }
    m_allowMonitor = false;
    LinkFailure failure;
    // The failures name the port as it was typed, \\.\COM5 as well.
    const NumberReading number = portNumberOf(portText);
    bool chosen = false;
    if (!number.ok()) {
        failure = {LinkFailure::Kind::BadPortText, LinkMessages::portNumberOutOfRange(portText)};
    } else {
        chosen = m_port.setCommPort(int(number.value), failure);
        // A text that gives no port number is named as it was typed, not as the "COM0" it reads
        // as.
        if (!chosen && number.value < 1)
            failure = {
                LinkFailure::Kind::BadPortText,
                LinkMessages::onDevice(portText, LinkMessages::notAPortText(portNameOf(portText)))};
    }
    finishOpen(portText, rate, chosen, failure);
}

void SerialLink::OpenDevice(const QString &path, qint32 rate)
{
    m_allowMonitor = false;
    LinkFailure failure;
    const bool chosen = m_port.setDevicePath(path, failure);
    finishOpen(path, rate, chosen, failure);
}

void SerialLink::finishOpen(const QString &portText, qint32 rate, bool chosen, LinkFailure failure)
{
    const bool opened = chosen &&
                        m_port.setSettings(QStringLiteral("%1,n,8,1").arg(rate), failure) &&
                        m_port.setPortOpen(true, failure);
    if (opened) {
        m_openFailure = {};
        m_allowMonitor = true;
        m_openPortText = portText;
        m_requestsSinceOpen = 0;
        // A gateway's replies come whole, without a CRC.
        m_collected.setFraming(m_port.framing());
        m_view.SetButtonState();
        return;
    }
    m_openFailure = failure;
    m_view.SetButtonState();
    m_view.showMessage(LinkMessages::openFailed(portText, failure.text));
}

bool SerialLink::setRate(qint32 rate)
{
    if (!m_port.PortOpen() || !m_port.keepsLineForNewRate())
        return false;
    LinkFailure failure;
    if (m_port.setSettings(QStringLiteral("%1,n,8,1").arg(rate), failure)) {
        m_requestsSinceOpen = 0;
        return true;
    }
    // A line that went away meanwhile is told as such once control is back in the event loop;
    // one that the program closed meanwhile has nothing to tell.
    if (!m_port.PortOpen())
        return false;
    LinkFailure ignored;
    m_port.setPortOpen(false, ignored);
    m_openFailure = failure;
    m_view.SetButtonState();
    m_view.showMessage(LinkMessages::openFailed(m_openPortText, failure.text));
    return false;
}

NetworkAddress SerialLink::lineAddress(const QString &portText)
{
    // A device's path is no address: kind None.
    if (namesLineItself(portText))
        return parseNetworkAddress(portText);
    const NumberReading number = portNumberOf(portText);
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
    LinkFailure failure;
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
    // Only a serial line hears its own request; a gateway's write echo is its answer.
    m_echoLeft = m_dropsEcho && m_collected.framing() == Framing::Rtu ? frame : QByteArray();
    m_earlyRule = EarlyRule::Off;
    if (m_repliesTimed) {
        const SerialAdapter::Timing timing = m_port.timing();
        if (timing == SerialAdapter::Timing::Wire)
            m_earlyRule = EarlyRule::Drop;
        else if (timing == SerialAdapter::Timing::Virtual && m_requestsSinceOpen == 0)
            m_earlyRule = EarlyRule::Hold;
    }
    ++m_requestsSinceOpen;
    m_request = frame;
    m_held.clear();
    m_droppedEarly.clear();
    m_replyWasHeld = false;
    m_wireRate = m_port.rate();
    m_requestWireNs = wireNs(frame.size(), m_wireRate);
    m_sentClock.start();
    if (!m_port.Output(frame))
        return; // the device has gone; deviceLost tells the operator
    // Through a gateway the monitor shows the Modbus TCP frame, header and all.
    const QByteArray wire = m_port.sentOnWire(frame);
    const QString line = sendLineText(wire, wire.size() == frame.size() ? count : wire.size());
    m_view.clearMonitor();
    if (m_allowMonitor)
        m_view.appendMonitorLine(line);
    WaitReply(timeout);
    // Nothing came that could answer this request: the frame held back was the answer of a far
    // end that answers at once. Not after a signal, which leaves only what has come to count.
    if (m_earlyRule == EarlyRule::Hold && !m_replyReceived && !m_held.isEmpty() &&
        m_collected.isEmpty() && m_port.PortOpen() && TerminationSignals::receivedByAny() == 0) {
        const QByteArray held = std::exchange(m_held, QByteArray());
        m_collected.append(held);
        m_replyWasHeld = true;
        accept(held);
    }
}

void SerialLink::WaitReply(qint32 timeout)
{
    if (timeout <= 0)
        return;
    const WaitNesting nesting(m_startsTransmission);
    // One timer for each depth of this link's waits, kept from wait to wait: a wait is one
    // exchange, and a new timer at every one costs more than the rest of its waiting.
    const std::size_t depth = std::size_t(m_waitDepth++);
    if (m_waitTimers.size() <= depth)
        m_waitTimers.push_back(std::make_unique<QTimer>());
    QTimer &wake = *m_waitTimers[depth];
    // A signal that ends the program ends the wait at once.
    processEventsUntil(
        TickDeadline(timeout, m_ticks),
        [this] { return m_replyReceived || TerminationSignals::receivedByAny() != 0; }, wake);
    --m_waitDepth;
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
    QByteArray bytes = m_port.Input();
    if (!m_echoLeft.isEmpty()) {
        const qsizetype heard = std::min(bytes.size(), m_echoLeft.size());
        if (QByteArrayView(bytes).first(heard) == QByteArrayView(m_echoLeft).first(heard)) {
            bytes.remove(0, heard);
            m_echoLeft.remove(0, heard);
        } else {
            m_echoLeft.clear();
        }
    }
    if (m_earlyRule != EarlyRule::Off && m_collected.isEmpty() && !bytes.isEmpty())
        m_firstByteNs = m_sentClock.nsecsElapsed();
    m_collected.append(bytes);
    if (m_collected.isEmpty() || !m_collected.passes())
        return;
    if (m_earlyRule != EarlyRule::Off && collectedTooEarly()) {
        // Not this request's answer: the reply to an earlier one, on its way before this went.
        if (m_earlyRule == EarlyRule::Hold)
            m_droppedEarly += std::exchange(m_held, m_collected.data());
        else
            m_droppedEarly += m_collected.data();
        m_collected.clear();
        return;
    }
    m_droppedEarly += std::exchange(m_held, QByteArray());
    // A copy: a decoder may start something that empties the collection.
    accept(QByteArray(m_collected.data()));
}

bool SerialLink::collectedTooEarly() const
{
    if (m_collected.data() == m_request)
        return false; // the line's echo comes while the request goes out
    const qint64 now = m_sentClock.nsecsElapsed();
    return m_firstByteNs < fastestShare(m_requestWireNs) ||
           now < fastestShare(m_requestWireNs + wireNs(m_collected.data().size(), m_wireRate));
}

void SerialLink::accept(const QByteArray &reply)
{
    m_replyReceived = true;
    // a late reply still counts: the kind in force now decides
    if (const Decoder &decoder = m_decoders[m_requestKind])
        decoder(reply);
    if (m_allowMonitor)
        m_view.appendMonitorLine(receiveLineText(m_port.receivedOnWire(reply)));
}

void SerialLink::deviceLost(const LinkFailure &failure)
{
    m_view.SetButtonState();
    m_view.showMessage(LinkMessages::deviceLost(m_openPortText, failure.text));
}
