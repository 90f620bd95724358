#include "bytes.h"
#include "language.h"
#include "linkmessages.h"
#include "linkview.h"
#include "modbustcp.h"
#include "networkaddress.h"
#include "networkline.h"
#include "networkmessages.h"
#include "quotedtext.h"
#include "seriallink.h"
#include "telnetcodec.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

namespace {

class RecordingView : public LinkView
{
public:
    void SetButtonState() override {}
    void clearMonitor() override { monitor.clear(); }
    void appendMonitorLine(const QString &line) override { monitor += line; }
    void showMessage(const QString &text) override { messages << text; }

    QString monitor;
    QStringList messages;
};

// A server on a loopback port that plays the far end of a network line: `onConnect` runs when
// a client comes, `onData` with each piece it sends.
class ScriptedServer : public QObject
{
public:
    using Handler = std::function<void(QTcpSocket &socket, const QByteArray &received)>;

    explicit ScriptedServer(Handler onData = {}, Handler onConnect = {})
        : m_onData(std::move(onData)), m_onConnect(std::move(onConnect))
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            QTcpSocket *socket = m_server.nextPendingConnection();
            m_client = socket;
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                const QByteArray bytes = socket->readAll();
                received += bytes;
                if (m_onData)
                    m_onData(*socket, bytes);
            });
            if (m_onConnect)
                m_onConnect(*socket, {});
        });
    }
    QString url(const char *scheme) const
    {
        return QStringLiteral("%1://127.0.0.1:%2")
            .arg(QLatin1String(scheme))
            .arg(m_server.serverPort());
    }
    QTcpSocket *client() const { return m_client; }

    QByteArray received;

private:
    QTcpServer m_server;
    Handler m_onData;
    Handler m_onConnect;
    QTcpSocket *m_client = nullptr;
};

// A device server's RFC 2217 port that takes every setting: it agrees to the COM-PORT-OPTION
// and acknowledges each setting with the value asked for.
void acknowledgeSettings(QTcpSocket &socket, const QByteArray &received)
{
    if (received.contains(hex("fffb2c")))
        socket.write(hex("fffd2c"));
    qsizetype at = 0;
    while ((at = received.indexOf(hex("fffa2c"), at)) >= 0) {
        const qsizetype end = received.indexOf(hex("fff0"), at);
        QByteArray ack = received.mid(at, end + 2 - at);
        ack[3] = char(quint8(ack[3]) + 100);
        socket.write(ack);
        at = end;
    }
}

QByteArray temperaturesRequest()
{
    return withCrc(hex("01 03 00 28 00 03"));
}

// 64 KiB of what a hostile server sends without end: commands that need no answer or one
// answer each, options switched on and off, or data.
QByteArray floodPiece(const QString &kind)
{
    const QByteArray unit = kind == "iac-flood"      ? hex("FF F1 FF FB 01 FF FD 63 FF FA 2C 6B")
                            : kind == "toggle-flood" ? hex("FF FB 00 FF FC 00")
                                                     : hex("FF FF 01 02");
    return unit.repeated(64 * 1024 / unit.size());
}

const QString UnresolvableHost = QString(64, QLatin1Char('a')) + QStringLiteral(".invalid");

const QByteArray TemperaturesReply = withCrc(hex("01 03 06 00 FB FF FB F8 00"));

} // namespace

class TestNetwork : public QObject
{
    Q_OBJECT

private slots:
    // The link speaks the window's language here: its texts are checked in Chinese.
    void initTestCase() { Language::useChinese(); }

    void addresses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("ok");
        using K = NetworkAddress::Kind;
        QTest::newRow("rfc2217") << "rfc2217://127.0.0.1:4001" << int(K::Rfc2217) << "127.0.0.1"
                                 << 4001 << true;
        QTest::newRow("socket, name")
            << "socket://localhost:23" << int(K::Socket) << "localhost" << 23 << true;
        QTest::newRow("modbus-tcp, IPv6")
            << "modbus-tcp://[::1]:502" << int(K::ModbusTcp) << "::1" << 502 << true;
        QTest::newRow("scheme in capitals")
            << "RFC2217://127.0.0.1:1" << int(K::Rfc2217) << "127.0.0.1" << 1 << true;
        QTest::newRow("no port") << "socket://127.0.0.1" << int(K::Socket) << "" << 0 << false;
        QTest::newRow("port 0") << "socket://127.0.0.1:0" << int(K::Socket) << "" << 0 << false;
        QTest::newRow("port 65536")
            << "rfc2217://127.0.0.1:65536" << int(K::Rfc2217) << "" << 0 << false;
        QTest::newRow("options behind")
            << "rfc2217://127.0.0.1:4001?logging=debug" << int(K::Rfc2217) << "" << 0 << false;
        QTest::newRow("unknown scheme")
            << "telnet://127.0.0.1:23" << int(K::Socket) << "" << 0 << false;
        QTest::newRow("a line end behind") << "socket://127.0.0.1:7201\n"
                                           << int(K::Socket) << "" << 0 << false;
        QTest::newRow("IPv4 in brackets")
            << "socket://[127.0.0.1]:7201" << int(K::Socket) << "" << 0 << false;
        QTest::newRow("no address in brackets")
            << "socket://[:]:7201" << int(K::Socket) << "" << 0 << false;
        QTest::newRow("COM number") << "COM3" << int(K::None) << "" << 0 << false;
        QTest::newRow("device path") << "/dev/ttyUSB0" << int(K::None) << "" << 0 << false;
    }
    void addresses()
    {
        QFETCH(QString, text);
        QFETCH(int, kind);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(bool, ok);
        const NetworkAddress address = parseNetworkAddress(text);
        QCOMPARE(int(address.kind), kind);
        QCOMPARE(address.ok(), ok);
        QCOMPARE(address.error.isEmpty(), ok || kind == int(NetworkAddress::Kind::None));
        if (ok) {
            QCOMPARE(address.host, host);
            QCOMPARE(int(address.port), port);
        }
    }

    void telnetEscapesIac()
    {
        QCOMPARE(TelnetCodec::escape(hex("01 FF 02 FF FF")), hex("01 FF FF 02 FF FF FF FF"));
        QCOMPARE(TelnetCodec::escape(hex("01 03")), hex("01 03"));
        // the rate 0x0000FFFF would end the sub-negotiation early if its FF were not doubled
        QVERIFY(TelnetCodec::lineSettings(0xFFFF).startsWith(
            hex("FF FA 2C 01 00 00 FF FF FF FF FF F0")));
    }

    // What a device server sends, whole and a byte at a time: data with a doubled IAC among
    // negotiation, acknowledgements and notices, which come out of the data.
    void telnetReadsServerStream_data()
    {
        QTest::addColumn<int>("piece");
        QTest::newRow("whole") << 0;
        QTest::newRow("byte by byte") << 1;
        QTest::newRow("in threes") << 3;
    }
    void telnetReadsServerStream()
    {
        QFETCH(int, piece);
        const QByteArray stream =
            hex("FF FB 03 FF FD 03 FF FB 01 FF FD 00 FF FB 00 FF FD 2C" // negotiation
                "01 03 FF FF 02"                                        // data, one IAC in it
                "FF FA 2C 6B 00 FF F0"                                  // line-state notice
                "FF FA 2C 65 00 00 A7 F8 FF F0 FF FA 2C 66 08 FF F0"    // 43000, 8 bits
                "FF F1"                                                 // NOP
                "FF FA 2C 67 01 FF F0 FF FA 2C 68 01 FF F0"             // no parity, 1 stop bit
                "FF FA 2C 69 0B FF F0 FF FA 2C 69 01 FF F0"             // RTS on, no flow control
                "FF FA 2C 70 01 FF F0"                                  // purged
                "04");
        TelnetCodec codec;
        codec.greeting();
        QByteArray data;
        for (qsizetype at = 0; at < stream.size(); at += piece ? piece : stream.size())
            data += codec.receive(stream.mid(at, piece ? piece : stream.size()));
        QCOMPARE(data, hex("01 03 FF 02 04"));
        QVERIFY(codec.comPortAccepted());
        QVERIFY(codec.acknowledged().complete());
        QCOMPARE(*codec.acknowledged().rate, 43000u);
        QCOMPARE(*codec.acknowledged().dataSize, quint8(8));
        QCOMPARE(*codec.acknowledged().control, TelnetCodec::NoFlowControl);
        // only ECHO is turned down; the rest had been asked for by the client
        QCOMPARE(codec.takeReplies(), hex("FF FE 01"));
    }

    // A server that repeats itself without end gets one answer per option, and a sub-negotiation
    // that never ends holds no more than a few bytes: what the client keeps does not grow.
    void telnetHostileServer()
    {
        TelnetCodec codec;
        codec.greeting();
        QByteArray flood;
        for (int i = 0; i < 20000; ++i)
            flood += hex("FF FB 01 FF FD 63 FF F1");
        QCOMPARE(codec.receive(flood), QByteArray());
        QCOMPARE(codec.takeReplies(), hex("FF FE 01 FF FC 63"));

        QByteArray longSub = hex("FF FA 2C 65");
        longSub += QByteArray(1 << 20, '\x01');
        longSub += hex("FF F0 FF FA 2C 65 00 00 25 80 FF F0 07");
        QCOMPARE(codec.receive(longSub), hex("07"));
        QCOMPARE(*codec.acknowledged().rate, 9600u); // the long one was dropped whole

        codec.receive(hex("FF FE 2C"));
        QVERIFY(codec.comPortRefused());
    }

    void modbusTcpFraming()
    {
        QCOMPARE(ModbusTcp::fromRtu(temperaturesRequest(), 0x1234),
                 hex("12 34 00 00 00 06 01 03 00 28 00 03"));
        const QByteArray reply = hex("12 34 00 00 00 09 01 03 06 00 FB FF FB F8 00");
        QCOMPARE(ModbusTcp::unitFrame(reply), hex("01 03 06 00 FB FF FB F8 00"));

        ModbusTcp::Splitter splitter;
        ModbusTcp::HeaderFault fault;
        splitter.append(reply.left(5));
        QCOMPARE(splitter.next(fault), QByteArray());
        splitter.append(reply.mid(5) + reply.left(3));
        QCOMPARE(splitter.next(fault), reply);
        QCOMPARE(splitter.next(fault), QByteArray());
        QVERIFY(!fault.isFault());
        splitter.clear();
        splitter.append(hex("00 07 00 00 FF FF 01 03"));
        QCOMPARE(splitter.next(fault), QByteArray());
        QCOMPARE(fault.kind, ModbusTcp::HeaderFault::Kind::Length);
        QCOMPARE(fault.value, 0xFFFF);
        // Another protocol is told as such, whatever its length field says.
        splitter.clear();
        splitter.append(hex("00 07 00 07 00 09 01 03"));
        QCOMPARE(splitter.next(fault), QByteArray());
        QCOMPARE(fault.kind, ModbusTcp::HeaderFault::Kind::Protocol);
        QCOMPARE(fault.value, 7);
    }

    // What the operator is told when a line cannot be opened: each time in the open-failure
    // box, with the port closed and the time bounded.
    void openFailures_data()
    {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<QString>("server"); // how the far end behaves
        QTest::addColumn<QString>("reason");
        QTest::newRow("refused") << "socket"
                                 << "none" << NetworkMessages::refused();
        // Silent: it may be busy with another client, which says nothing of what it speaks.
        QTest::newRow("rfc2217, never answers")
            << "rfc2217"
            << "silent" << NetworkMessages::noAnswer(NetworkLine::OpenTimeoutMs / 1000);
        QTest::newRow("rfc2217, refuses the option")
            << "rfc2217"
            << "no-com-port" << NetworkMessages::noRfc2217();
        QTest::newRow("rfc2217, sets another rate")
            << "rfc2217"
            << "other-rate" << NetworkMessages::rateNotTaken(19200, 9600);
        // The rate comes as four bytes, unsigned: FF FF FF FF is no negative rate.
        QTest::newRow("rfc2217, sets the highest rate there is")
            << "rfc2217"
            << "top-rate" << NetworkMessages::rateNotTaken(9600, 0xFFFFFFFFu);
        QTest::newRow("rfc2217, endless IAC")
            << "rfc2217"
            << "iac-flood"
            << NetworkMessages::settingsNotConfirmed(NetworkLine::OpenTimeoutMs / 1000);
        QTest::newRow("rfc2217, endless option changes, never reads")
            << "rfc2217"
            << "toggle-flood" << NetworkMessages::telnetFlood();
        QTest::newRow("rfc2217, endless data")
            << "rfc2217"
            << "data-flood"
            << NetworkMessages::settingsNotConfirmed(NetworkLine::OpenTimeoutMs / 1000);
        QTest::newRow("closes at once") << "rfc2217"
                                        << "close" << NetworkMessages::closedWhileOpening();
        // A label longer than 63 characters cannot be asked of a name server, so the look-up
        // fails on this machine: no query leaves it.
        QTest::newRow("name not resolved")
            << "socket"
            << "unresolved" << NetworkMessages::unresolved(UnresolvableHost);
    }
    void openFailures()
    {
        QFETCH(QString, scheme);
        QFETCH(QString, server);
        QFETCH(QString, reason);
        std::unique_ptr<QTimer> flood;
        ScriptedServer peer(
            [server](QTcpSocket &socket, const QByteArray &) {
                if (server == "no-com-port")
                    socket.write(hex("FF FE 2C"));
                else if (server == "other-rate")
                    socket.write(hex("FF FD 2C FF FA 2C 65 00 00 25 80 FF F0 FF FA 2C 66 08 FF "
                                     "F0 FF FA 2C 67 01 FF F0 FF FA 2C 68 01 FF F0"));
                else if (server == "top-rate") // each FF of the value doubled, as Telnet has it
                    socket.write(hex("FF FD 2C FF FA 2C 65 FF FF FF FF FF FF FF FF FF F0 FF FA 2C "
                                     "66 08 FF F0 FF FA 2C 67 01 FF F0 FF FA 2C 68 01 FF F0"));
            },
            [&](QTcpSocket &socket, const QByteArray &) {
                if (server == "close") {
                    socket.close();
                } else if (server.endsWith("flood")) {
                    if (server == "toggle-flood") {
                        // it reads nothing: the answers it asks for pile up on the client's side
                        QObject::disconnect(&socket, &QTcpSocket::readyRead, nullptr, nullptr);
                        socket.setReadBufferSize(1);
                    }
                    flood = std::make_unique<QTimer>();
                    QObject::connect(flood.get(), &QTimer::timeout, &socket, [&socket, server] {
                        if (socket.bytesToWrite() < (1 << 20))
                            socket.write(floodPiece(server));
                    });
                    flood->start(1);
                }
            });
        QString url = peer.url(scheme.toLatin1().constData());
        if (server == "none") {
            QTcpServer closed;
            closed.listen(QHostAddress::LocalHost, 0);
            url = QStringLiteral("socket://127.0.0.1:%1").arg(closed.serverPort());
        } else if (server == "unresolved") {
            url = QStringLiteral("socket://%1:4001").arg(UnresolvableHost);
        }
        RecordingView view;
        SerialLink link(view);
        link.OpenPort(url, server == "other-rate" ? 19200 : 9600);
        flood.reset();
        QVERIFY(!link.PortOpen());
        QCOMPARE(view.messages.size(), 1);
        QCOMPARE(view.messages[0],
                 QStringLiteral("打开串口出错\r\n串口号：%1\r\n\r\n%2: %3")
                     .arg(quotedText(url, LinkMessages::LongestPortText), url, reason));
        QVERIFY(!link.AllowMonitor());
        // beside the text, what kind of failure it is
        using Kind = LinkFailure::Kind;
        const QMap<QString, Kind> kinds{
            {"none", Kind::ConnectionRefused},     {"silent", Kind::TimedOut},
            {"no-com-port", Kind::NotRfc2217},     {"other-rate", Kind::SettingsRefused},
            {"top-rate", Kind::SettingsRefused},   {"iac-flood", Kind::SettingsRefused},
            {"toggle-flood", Kind::ProtocolError}, {"data-flood", Kind::SettingsRefused},
            {"close", Kind::ClosedByServer},       {"unresolved", Kind::HostNotFound}};
        QCOMPARE(link.openFailure().kind, kinds.value(server));
        QCOMPARE(link.openFailure().text, url + QStringLiteral(": ") + reason);
    }

    // A server that accepts and closes at once (a device server whose line is still let go by
    // the client before) is tried again within the open's budget; the line opens once it serves.
    void closedAtOnceIsTriedAgain()
    {
        int connections = 0;
        ScriptedServer server(acknowledgeSettings,
                              [&connections](QTcpSocket &socket, const QByteArray &) {
                                  if (++connections < 3)
                                      socket.close();
                              });
        RecordingView view;
        SerialLink link(view);
        link.OpenPort(server.url("rfc2217"), 9600);
        QVERIFY(link.PortOpen());
        QCOMPARE(connections, 3);
        QCOMPARE(view.messages, QStringList());
        QVERIFY(link.port().roundTripMs().has_value());
    }

    // A new rate inside the open connection: SET-BAUDRATE alone, its answer checked as the
    // open's; a rate the server does not take is told as a failed open and closes the line.
    void rateChangedInsideTheConnection()
    {
        ScriptedServer server([](QTcpSocket &socket, const QByteArray &received) {
            // 56000 is answered with 57600, as a server that rounds to its own rates would
            if (received.contains(hex("FF FA 2C 01 00 00 DA C0 FF F0")))
                socket.write(hex("FF FA 2C 65 00 00 E1 00 FF F0"));
            else
                acknowledgeSettings(socket, received);
        });
        RecordingView view;
        SerialLink link(view);
        const QString url = server.url("rfc2217");
        link.OpenPort(url, 9600);
        QVERIFY(link.PortOpen());
        server.received.clear();
        QVERIFY(link.setRate(19200));
        QCOMPARE(server.received, hex("FF FA 2C 01 00 00 4B 00 FF F0"));
        QCOMPARE(link.port().rate(), 19200);
        QVERIFY(!link.setRate(56000));
        QVERIFY(!link.PortOpen());
        QCOMPARE(link.openFailure().kind, LinkFailure::Kind::SettingsRefused);
        QCOMPARE(view.messages,
                 QStringList{QStringLiteral("打开串口出错\r\n串口号：%1\r\n\r\n%1: %2")
                                 .arg(url, NetworkMessages::rateNotTaken(56000, 57600))});
    }

    // The connection time goes by in the event loop: the window keeps working, a second open is
    // refused while the first connects, and closing the port meanwhile ends the attempt.
    void openWaitsInTheEventLoop()
    {
        ScriptedServer silent;
        RecordingView view;
        SerialLink link(view);
        int ticks = 0;
        QTimer tick;
        connect(&tick, &QTimer::timeout, [&] {
            ++ticks;
            if (ticks == 2) // "打开" again while it connects
                link.OpenPort(silent.url("rfc2217"), 9600);
            else if (ticks == 3)
                link.ClosePort();
        });
        tick.start(20);
        link.OpenPort(silent.url("rfc2217"), 9600);
        QCOMPARE(ticks, 3);
        QVERIFY(!link.PortOpen());
        QCOMPARE(view.messages.size(), 2);
        QCOMPARE(view.messages[0].section(QStringLiteral(": "), -1),
                 NetworkMessages::stillConnecting());
        QCOMPARE(view.messages[1].section(QStringLiteral(": "), -1), NetworkMessages::cancelled());
    }

    // The program ending (the window closed, a signal) while a line connects ends the attempt.
    void openEndsWithTheProgram()
    {
        ScriptedServer silent;
        RecordingView view;
        SerialLink link(view);
        QTimer::singleShot(0, &link, [&] { link.OpenPort(silent.url("rfc2217"), 9600); });
        QTimer::singleShot(100, &link, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
        QVERIFY(!link.PortOpen());
        QCOMPARE(view.messages.size(), 1);
        QCOMPARE(view.messages[0].section(QStringLiteral(": "), -1), NetworkMessages::cancelled());
    }

    // An RFC 2217 line carries the request byte for byte (an FF in it doubled on the wire) and
    // hands back what the server sends with its own commands taken out.
    void rfc2217CarriesFrames()
    {
        ScriptedServer server([](QTcpSocket &socket, const QByteArray &received) {
            acknowledgeSettings(socket, received);
            if (received.contains(hex("01 03 00 28 00 03")))
                socket.write(TelnetCodec::escape(TemperaturesReply.left(6)) + hex("FF F1") +
                             TelnetCodec::escape(TemperaturesReply.mid(6)));
        });
        RecordingView view;
        SerialLink link(view);
        link.OpenPort(server.url("rfc2217"), 43000);
        QVERIFY(link.PortOpen());
        QVERIFY(server.received.contains(hex("FF FA 2C 01 00 00 A7 F8 FF F0")));
        QByteArray request = temperaturesRequest();
        server.received.clear();
        link.SendFrame(request, 8, 2000);
        QVERIFY(link.ReplyReceived());
        QCOMPARE(link.RevData(), TemperaturesReply);
        // the server's received bytes purged just ahead of the request
        QCOMPARE(server.received, TelnetCodec::purgeReceived() + temperaturesRequest());
        QCOMPARE(view.messages, QStringList());

        // a 0xFF in the data goes out doubled
        QByteArray withIac = hex("FF 06 00 01 00 FF 00 00");
        link.SendFrame(withIac, 8, 0);
        QTRY_VERIFY(server.received.contains(TelnetCodec::escape(withIac)));
    }

    // A server that closes in the middle of a reply: the line closes as an unplugged adapter's
    // does, the operator is told, and what the monitor showed stays.
    void droppedMidReply()
    {
        ScriptedServer server([](QTcpSocket &socket, const QByteArray &) {
            socket.write(TemperaturesReply.left(4));
            socket.flush();
            socket.disconnectFromHost();
        });
        RecordingView view;
        SerialLink link(view);
        const QString url = server.url("socket");
        link.OpenPort(url, 9600);
        QVERIFY(link.PortOpen());
        QByteArray request = temperaturesRequest();
        link.SendFrame(request, 8, 100);
        QTRY_VERIFY(!link.PortOpen());
        QTRY_COMPARE(view.messages.size(), 1);
        QCOMPARE(view.messages[0], QStringLiteral("串口已断开\r\n串口号：%1\r\n\r\n%1: %2")
                                       .arg(url, NetworkMessages::dropped()));
        QVERIFY(view.monitor.startsWith(QStringLiteral("发送:\t01\t03\t00\t28")));
        // and it opens again once the server takes connections
        link.OpenPort(url, 9600);
        QVERIFY(link.PortOpen());
    }

    // Through a gateway: the header instead of the CRC, the reply matched by transaction and
    // unit (a stale one and another unit's are passed over), the monitor showing the TCP bytes;
    // a length field no frame can have closes the line with its own text, and so does a frame of
    // another protocol.
    void modbusTcpGateway()
    {
        QByteArray hostile;
        ScriptedServer gateway([&hostile](QTcpSocket &socket, const QByteArray &received) {
            if (!hostile.isEmpty()) {
                socket.write(hostile);
                return;
            }
            const QByteArray reply = hex("00 00 00 09 01 03 06 00 FB FF FB F8 00");
            socket.write(hex("77 77") + reply);                           // stale
            socket.write(received.left(2) + hex("00 00 00 03 09 83 02")); // another unit
            socket.write(received.left(2) + reply.left(7));
            socket.write(reply.mid(7));
        });
        RecordingView view;
        SerialLink link(view);
        const QString url = gateway.url("modbus-tcp");
        link.OpenPort(url, 9600);
        QVERIFY(link.PortOpen());
        QByteArray request = temperaturesRequest();
        link.SendFrame(request, 8, 2000);
        QVERIFY(link.ReplyReceived());
        QCOMPARE(gateway.received, hex("00 01 00 00 00 06 01 03 00 28 00 03"));
        // the unit's frame, no CRC: none crossed
        QCOMPARE(link.RevData(), hex("01 03 06 00 FB FF FB F8 00"));
        QCOMPARE(view.monitor,
                 QStringLiteral("发送:\t00\t01\t00\t00\t00\t06\t01\t03\t00\t28\t00\t03\t\r\n"
                                "接收: 00 01 00 00 00 09 01 03 06 00 FB FF FB F8 00 \r\n"));

        hostile = hex("00 02 00 00 FF FF 01 03");
        link.SendFrame(request, 8, 100);
        QTRY_VERIFY(!link.PortOpen());
        QTRY_COMPARE(view.messages.size(), 1);
        QVERIFY(view.messages[0].endsWith(NetworkMessages::badModbusTcpHeader(0xFFFF)));

        hostile = hex("00 02 00 07 00 09 01 03");
        link.OpenPort(url, 9600);
        QVERIFY(link.PortOpen());
        link.SendFrame(request, 8, 100);
        QTRY_VERIFY(!link.PortOpen());
        QTRY_COMPARE(view.messages.size(), 2);
        QVERIFY(view.messages[1].endsWith(NetworkMessages::notModbusProtocol(7)));
    }

    // A raw port or a gateway that takes the connection and never answers: the line is open, the
    // request gets no reply, its wait ends at its time-out, and nothing is said.
    void silentAfterOpening_data()
    {
        QTest::addColumn<QString>("scheme");
        QTest::newRow("socket") << "socket";
        QTest::newRow("modbus-tcp") << "modbus-tcp";
    }
    void silentAfterOpening()
    {
        QFETCH(QString, scheme);
        ScriptedServer silent;
        RecordingView view;
        SerialLink link(view);
        link.OpenPort(silent.url(scheme.toLatin1().constData()), 9600);
        QVERIFY(link.PortOpen());
        QByteArray request = temperaturesRequest();
        link.SendFrame(request, 8, 100);
        QVERIFY(!link.ReplyReceived());
        QVERIFY(link.PortOpen());
        QTRY_VERIFY(!silent.received.isEmpty());
        QCOMPARE(view.messages, QStringList());
    }

    // A raw line's rate is the device server's: setting another while it is open is refused.
    void socketRateIsFixed()
    {
        ScriptedServer server;
        RecordingView view;
        SerialLink link(view);
        link.OpenPort(server.url("socket"), 9600);
        QVERIFY(link.PortOpen());
        LinkFailure failure;
        QVERIFY(!link.port().setSettings(QStringLiteral("19200,n,8,1"), failure));
        QCOMPARE(failure.kind, LinkFailure::Kind::RateFixed);
        QVERIFY(failure.text.endsWith(NetworkMessages::rateFixedOnServer()));
        QVERIFY(!SerialLink::rateFixedReason(server.url("socket")).isEmpty());
        QVERIFY(SerialLink::rateFixedReason(server.url("rfc2217")).isEmpty());
        QVERIFY(SerialLink::rateFixedReason(QStringLiteral("COM3")).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestNetwork)
#include "tst_network.moc"
