#pragma once

#include "framecollector.h"
#include "linkfailure.h"
#include "networkaddress.h"
#include "replyview.h"
#include "serialadapter.h"
#include "tickcounter.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class LinkView;

// One serial line and its session state: opening and closing the port, sending a request and
// waiting for its reply, and collecting, checking and dispatching what comes back. All of it
// runs on the user-interface thread; the wait processes events, so handlers run nested in it.
class SerialLink : public QObject
{
    Q_OBJECT

public:
    using Decoder = std::function<void(const QByteArray &reply)>;

    explicit SerialLink(LinkView &view, QObject *parent = nullptr);

    SerialAdapter &port() { return m_port; }
    const SerialAdapter &port() const { return m_port; }
    bool PortOpen() const { return m_port.PortOpen(); }

    // Port number from the fourth character of `portText` on; failures are shown in a box.
    void OpenPort(const QString &portText, qint32 rate);
    // The same for a device named by its path (/dev/ttyUSB0), for the command line.
    void OpenDevice(const QString &path, qint32 rate);
    void ClosePort();
    // Why the last open failed (its text is the box's description); no failure after one that
    // worked.
    const LinkFailure &openFailure() const { return m_openFailure; }
    // Sets `rate` on the open port without closing it, where the line keeps its connection for a
    // new rate; a refusal is shown as a failed open's and closes the port. False then, and where
    // the line does not keep itself open for a new rate (the caller closes and opens it again).
    bool setRate(qint32 rate);

    // The line over the network that a port text names, directly or through its comN entry;
    // kind None for a serial device.
    static NetworkAddress lineAddress(const QString &portText);
    // Why the program cannot set the rate of the line that `portText` names (a device server's
    // raw port, a gateway); empty when it can.
    static QString rateFixedReason(const QString &portText);

    // Writes the CRC into the last two bytes of `frame`; on an open port sends it, shows the
    // first `count` bytes in the monitor and waits up to `timeout` ms for an accepted reply.
    void SendFrame(QByteArray &frame, qint16 count, qint16 timeout);
    // Processes events until a reply is accepted or `timeout` ms have passed; blocks between
    // events instead of spinning.
    void WaitReply(qint32 timeout);

    // Each wait processes events, so a click during one starts another wait inside it. The
    // innermost wait at this depth drops the operator's presses on the controls that would start
    // another transmission; every other input still works. Far above what a hand can click into
    // waits of 100 ms; a nested wait takes 4 to 7 KiB of stack (the sanitizer build included),
    // so these hold under a fifth of the main thread's usual 8 MiB.
    static constexpr int MostNestedWaits = 200;
    // How many waits are running on this thread now, one inside the other.
    static int waitDepth();
    // The operator's controls whose press starts a transmission (the window's request buttons).
    // Without it, the innermost wait drops every press.
    void setStartsTransmission(std::function<bool(const QObject *control)> startsTransmission)
    {
        m_startsTransmission = std::move(startsTransmission);
    }

    // The decoder for replies that pass the check while `kind` is in force. Kind 0 has none.
    void registerDecoder(quint8 kind, Decoder decoder);

    quint8 RequestKind() const { return m_requestKind; }
    void setRequestKind(quint8 kind) { m_requestKind = kind; }
    bool AllowMonitor() const { return m_allowMonitor; }
    bool ReplyReceived() const { return m_replyReceived; }
    const QByteArray &RevData() const { return m_collected.data(); }
    // How the open line frames what it hands up: whether a CRC stands behind a reply.
    Framing framing() const { return m_collected.framing(); }
    // `bytes` (RevData, or part of it) as a reply in the line's framing.
    ReplyView replyView(const QByteArray &bytes) const { return ReplyView(bytes, framing()); }

    void setTickSource(TickSource ticks) { m_ticks = std::move(ticks); }
    // The line hears each request that goes out (a 2-wire adapter without echo suppression): the
    // exact copy of the request, CRC and all, is dropped before the reply is collected. A first
    // byte that differs ends the dropping and everything counts as received.
    void setDropsEcho(bool drops) { m_dropsEcho = drops; }

    // Replies that cannot be this request's are not taken for it: a reply can begin to come only
    // once the request has crossed the line (its bytes' time on the wire at the rate in force,
    // counted from when it went to the driver), and be whole only once its own bytes have
    // crossed it too. What passes the check earlier answered an earlier request, another
    // program's perhaps. On a serial port it is dropped. Where the far end may be a program that
    // answers at once (a pseudo-terminal, a device server), such a frame is held back on the
    // first request after the port opened, the one that another program's late reply can reach,
    // and taken only when nothing else has come by the end of the wait; later requests take
    // what comes, as the window does. The request's own echo is never too early. Off by
    // default: the window takes whatever passes the check.
    void setRepliesTimed(bool timed) { m_repliesTimed = timed; }
    // What came too early in the last exchange and was not taken, frame after frame.
    const QByteArray &droppedEarly() const { return m_droppedEarly; }
    // The last reply was one held back and taken at the end of the wait: its time says nothing
    // of the line's.
    bool replyWasHeld() const { return m_replyWasHeld; }

private:
    enum class EarlyRule
    {
        Off,
        Drop,
        Hold,
    };
    void accept(const QByteArray &reply);
    // The collection that has just passed the check came before it could answer this request.
    bool collectedTooEarly() const;

    // Opens the port that the adapter has been given, or shows why not.
    void finishOpen(const QString &portText, qint32 rate, bool chosen, LinkFailure failure);
    void receive();
    void deviceLost(const LinkFailure &failure);

    LinkView &m_view;
    SerialAdapter m_port;
    FrameCollector m_collected;
    std::array<Decoder, 256> m_decoders;
    TickSource m_ticks = monotonicTicks;
    int m_waitDepth = 0; // this link's waits running, one inside the other
    std::vector<std::unique_ptr<QTimer>> m_waitTimers;
    std::function<bool(const QObject *control)> m_startsTransmission;
    QString m_openPortText;
    LinkFailure m_openFailure;
    quint8 m_requestKind = 0;
    bool m_allowMonitor = false;
    bool m_replyReceived = false;
    bool m_dropsEcho = false;
    QByteArray m_echoLeft; // what is still to come of the request's echo

    bool m_repliesTimed = false;
    EarlyRule m_earlyRule = EarlyRule::Off;
    int m_requestsSinceOpen = 0;
    QElapsedTimer m_sentClock; // started as the request goes to the driver
    qint64 m_requestWireNs = 0;
    qint32 m_wireRate = 0;
    qint64 m_firstByteNs = 0; // when the collection's first byte came, on m_sentClock
    QByteArray m_request;
    QByteArray m_held;
    QByteArray m_droppedEarly;
    bool m_replyWasHeld = false;
};
