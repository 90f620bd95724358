/*
 * Runs the simulator program as a child process and checks it from outside: by the bytes on its
 * line, its counters, its exit code and the entries it leaves in the file system. A test starts it
 * with some options, opens the slave side of its pseudoterminal at a rate, sends request frames
 * and compares the replies byte for byte. Where silence is expected, a counter is waited for
 * first, so that an empty line means a refusal and not a simulator that has yet to read. The tests
 * of options and of the counters' file run the program through a bare QProcess instead.
 */
#include "bytes.h"
#include "expected.h"
#include "framecodec.h"
#include "pseudoterminal.h"
#include "pty.h"
#include "resident.h"
#include "scratchnodes.h"
#include "simprocess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// One run of the simulator, and the test's own end of its line: the slave side, opened raw at a
// chosen rate, as the tool opens it.
class SimRun : public SimProcess
{
public:
    // Asks for slavePath() at the moment of the call, so the tests call it after a successful
    // start().
    bool openLine(quint32 rate) { return m_line.open(slavePath(), rate); }
    // Changes the rate of the line while it stays open, as a search through the rates does; the
    // simulator keeps its own rate, and the two may differ from here on.
    bool setLine(quint32 rate) { return m_line.setRate(rate); }
    void closeLine() { m_line.close(); }
    void send(const QByteArray &bytes) { m_line.send(bytes); }
    // May return fewer bytes than `count` when the time runs out, so callers compare the content
    // or the size of what they get.
    QByteArray read(qsizetype count, int timeoutMs = 5000) { return m_line.read(count, timeoutMs); }
    // What has arrived by now, without waiting.
    QByteArray available() { return read(1 << 20, 0); }

private:
    // The test's end of the line, a member so that it stays open between calls: one test has the
    // simulator exit once nobody holds its terminal open.
    SlaveLine m_line;
};

} // namespace

// The simulator's behaviour, one process per test function and data row: registers, counters and
// the line's rate start afresh, so a row that writes a register cannot disturb the next.
class TestSim : public QObject
{
    Q_OBJECT

private slots:
    // A failure here makes Qt Test skip the whole class, so a missing simulator shows as one clear
    // failure and not as a timeout in test after test.
    void initTestCase() { QVERIFY(QFileInfo(qEnvironmentVariable("TAVEN9_SIM")).isExecutable()); }

    // Register reads and the exception replies, with fixed temperatures (25.0, 25.1, -0.5 and
    // the error value). Requests and replies are given without their CRC, except the probe's.
    void answers_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("reply");
        // Appends the CRC to both sides, so that the rows below show just the station, the
        // function and the data.
        auto row = [](const char *name, const char *request, const char *reply) {
            QTest::newRow(name) << withCrc(hex(request)) << withCrc(hex(reply));
        };
        // The one row with its CRCs written out, which checks the frame without relying on
        // withCrc. The ten data bytes are registers 0x0000 to 0x0004: 00FA is 250 tenths or 25.0
        // degrees, then address 1, interval 10, rate code 5 and automatic send off.
        QTest::newRow("probe 00 03 00 00 00 05 -> 15-byte reply")
            << hex("0003000000058418") << hex("01030A00FA0001000A00050000C6D2");
        row("temperature 0x0000", "010300000001", "01030200FA");
        row("station address 0x0001", "010300010001", "0103020001");
        row("update interval 0x0002", "010300020001", "010302000A");
        row("baud-rate code 0x0003", "010300030001", "0103020005");
        row("automatic send 0x0004", "010300040001", "0103020000");
        row("automatic-send interval 0x0005", "010300050001", "010302000A");
        row("protocol 0x0006", "010300060001", "0103020000");
        // Seven registers give 0x0E = 14 data bytes, the longest read that starts at 0x0000
        // without touching the unmapped 0x0007.
        row("0x0000 to 0x0006 in one", "010300000007", "01030E00FA0001000A00050000000A0000");
        // Temperatures are signed tenths in 16 bits: 00FB is 251 or 25.1, FFFB is -5 or -0.5, and
        // F800 is the error value.
        row("three temperatures 0x0028", "010300280003", "01030600FBFFFBF800");
        row("error value alone 0x002A", "0103002A0001", "010302F800");
        // Address 0 reaches the transmitter whatever its own address is, and the reply carries the
        // real one in its first byte; that is how a station is found.
        row("address 0 gets the own address back", "000300010001", "0103020001");
        // An exception reply repeats the function with its top bit set, 04 becoming 84 and 10
        // becoming 90, and has the code as its single data byte.
        row("function 04 -> exception 01", "010400000001", "018401");
        row("function 10 -> exception 01", "011000010001", "019001");
        row("register 0x0007 -> exception 02", "010300070001", "018302");
        // Registers 0x0005 and 0x0006 exist, but one unmapped register in the span refuses the
        // whole read; no partial reply is sent.
        row("0x0005 count 3 spans 0x0007 -> 02", "010300050003", "018302");
        row("register 0x0027 -> 02", "010300270001", "018302");
        row("0x0028 count 4 -> 02", "010300280004", "018302");
        row("count 0 -> 03", "010300000000", "018303");
        // Modbus allows 125 registers in one read. This span also runs over unmapped registers, so
        // the 03 shows that the count is judged before the addresses.
        row("count 126 -> 03", "01030000007E", "018303");
        // The temperatures can be read but not written, and a write gets the same code 02 as a
        // register that does not exist.
        row("write temperature 0x0000 -> 02", "010600000001", "018602");
        row("write temperature 0x0028 -> 02", "010600280001", "018602");
        row("write unmapped 0x0007 -> 02", "010600070001", "018602");
        row("write baud-rate code 12 -> 03", "01060003000C", "018603");
        row("write station address 0 -> 03", "010600010000", "018603");
        // F8 is 248, one above 247, the highest station address in Modbus; the row before tries 0,
        // just below the lowest.
        row("write station address 248 -> 03", "0106000100F8", "018603");
        row("write automatic send 2 -> 03", "010600040002", "018603");
        row("write interval 0 -> 03", "010600020000", "018603");
        row("exception to address 0", "000400000001", "018401");
    }
    void answers()
    {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, reply);
        SimRun sim;
        QVERIFY(sim.start(FixedTemps));
        QVERIFY(sim.openLine(9600));
        sim.send(request);
        // Compared as spaced hex, so that a failure prints readable bytes.
        QCOMPARE(sim.read(reply.size()).toHex(' '), reply.toHex(' '));
        // Nothing more: the next request's reply is the next thing on the line.
        const QByteArray probe = hex("0003000000058418");
        sim.send(probe);
        // The three bytes are the station, the function and the byte count of the probe's reply. A
        // surplus byte after the row's own reply would stand before them and break the comparison.
        QCOMPARE(sim.read(15).left(3), hex("01030A"));
    }

    // A frame ends by silence and not by its length, so a pause inside a request must be short and
    // one between requests long. The low rate stretches the limit to 3.5 * 10 / 300 s, about 117
    // ms, which leaves room for delays in the test's own process.
    void requestInPiecesAndAfterNoise()
    {
        SimRun sim;
        QVERIFY(
            sim.start(FixedTemps + QStringList{QStringLiteral("--baud"), QStringLiteral("300")}));
        QVERIFY(sim.openLine(300));
        const QByteArray request = withCrc(hex("010300020001"));
        const QByteArray reply = withCrc(hex("010302000A"));

        // Pieces closer together than the 3.5 characters (117 ms) that end a frame at 300 baud.
        sim.send(request.left(3));
        QThread::msleep(10);
        sim.send(request.mid(3));
        QCOMPARE(sim.read(reply.size()).toHex(' '), reply.toHex(' '));

        // Noise running straight into a request spoils it, as on a line...
        sim.send(hex("55AA") + request);
        // Two noise bytes and the eight of the request form one frame with a bad CRC, and the ten
        // are dropped together.
        QTRY_COMPARE_WITH_TIMEOUT(sim.stat("discarded_bytes"), 10, 5000);
        QCOMPARE(sim.available(), QByteArray());
        // ...but after a silence the next request is read.
        QThread::msleep(200);
        // The 200 ms pause is longer than the 117 ms limit, so this request starts a frame of its
        // own.
        sim.send(request);
        QCOMPARE(sim.read(reply.size()).toHex(' '), reply.toHex(' '));
        // The request sent in pieces and the last one; the spoiled one is not counted as a
        // request.
        QCOMPARE(sim.stat("requests"), 2);
    }

    // Rows give a write, a read of the same register and the reply expected then, without their
    // CRCs. 300 is 0x012C, which needs both bytes of the register.
    void writeTakesEffect_data()
    {
        QTest::addColumn<QByteArray>("write");
        QTest::addColumn<QByteArray>("read");
        QTest::addColumn<QByteArray>("readReply");
        QTest::newRow("update interval 300")
            << hex("01060002012C") << hex("010300020001") << hex("010302012C");
        QTest::newRow("automatic-send interval 255")
            << hex("0106000500FF") << hex("010300050001") << hex("01030200FF");
        // A write to address 0 is echoed with the 0 it was sent with, unlike a read, whose reply
        // carries the station's own address.
        QTest::newRow("protocol 1 to address 0")
            << hex("000600060001") << hex("010300060001") << hex("0103020001");
    }
    void writeTakesEffect()
    {
        QFETCH(QByteArray, write);
        QFETCH(QByteArray, read);
        QFETCH(QByteArray, readReply);
        SimRun sim;
        QVERIFY(sim.start(FixedTemps));
        QVERIFY(sim.openLine(9600));
        const QByteArray request = withCrc(write);
        sim.send(request);
        QCOMPARE(sim.read(8).toHex(' '), request.toHex(' ')); // the echo
        sim.send(withCrc(read));
        // Two bytes more than the row shows, for the CRC.
        QCOMPARE(sim.read(readReply.size() + 2).toHex(' '), withCrc(readReply).toHex(' '));
    }

    // The echo still belongs to the old address; from the next request on the transmitter answers
    // at 5 and leaves requests to 1 alone.
    void newStationAddressAppliesAfterEcho()
    {
        SimRun sim;
        QVERIFY(sim.start(FixedTemps));
        QVERIFY(sim.openLine(9600));
        const QByteArray write = withCrc(hex("010600010005"));
        sim.send(write);
        QCOMPARE(sim.read(8).toHex(' '), write.toHex(' '));

        sim.send(withCrc(hex("010300010001")));
        // The counter shows that the request was read and put down to another station, so the
        // empty line checked next is a decision and not a delay.
        QTRY_COMPARE_WITH_TIMEOUT(sim.stat("other_station"), 1, 5000);
        QCOMPARE(sim.available(), QByteArray());

        sim.send(withCrc(hex("050300010001")));
        QCOMPARE(sim.read(7).toHex(' '), withCrc(hex("0503020005")).toHex(' '));
        // Address 0 still reaches it, and the reply now begins with 05.
        sim.send(withCrc(hex("000300010001")));
        QCOMPARE(sim.read(7).toHex(' '), withCrc(hex("0503020005")).toHex(' '));
    }

    // The echo has to go out at the old rate, or the writer could not read it; the new rate holds
    // from the next request on.
    void newRateAppliesAfterEcho()
    {
        SimRun sim;
        QVERIFY(sim.start(FixedTemps));
        QVERIFY(sim.openLine(9600));
        const QByteArray write = withCrc(hex("010600030006")); // code 6: 19200
        sim.send(write);
        QCOMPARE(sim.read(8).toHex(' '), write.toHex(' ')); // still at 9600

        const QByteArray read = withCrc(hex("010300030001"));
        sim.send(read);
        // The line is still at 9600 while the transmitter is at 19200, so the eight bytes of the
        // request count as sent at the wrong rate and get no answer.
        QTRY_COMPARE_WITH_TIMEOUT(sim.stat("wrong_rate_bytes"), 8, 5000);
        QCOMPARE(sim.available(), QByteArray());

        QVERIFY(sim.setLine(19200));
        sim.send(read);
        QCOMPARE(sim.read(7).toHex(' '), withCrc(hex("0103020006")).toHex(' '));
    }

    // A transmitter at 9600 met at another rate, slower and faster. By default it stays silent;
    // with `--mismatch noise` it sends bytes that make no valid frame.
    void wrongLineGetsNoValidReply_data()
    {
        QTest::addColumn<quint32>("rate");
        QTest::addColumn<bool>("noise");
        QTest::newRow("4800, nothing") << 4800u << false;
        QTest::newRow("19200, nothing") << 19200u << false;
        QTest::newRow("4800, noise") << 4800u << true;
        QTest::newRow("115200, noise") << 115200u << true;
    }
    void wrongLineGetsNoValidReply()
    {
        QFETCH(quint32, rate);
        QFETCH(bool, noise);
        SimRun sim;
        QStringList arguments = FixedTemps;
        if (noise)
            arguments << QStringLiteral("--mismatch") << QStringLiteral("noise");
        QVERIFY(sim.start(arguments));
        QVERIFY(sim.openLine(rate));
        sim.send(hex("0003000000058418"));
        QTRY_COMPARE_WITH_TIMEOUT(sim.stat("wrong_rate_bytes"), 8, 5000);
        const QByteArray got = sim.available();
        // Noise must arrive, or the option would have no effect, but its CRC must not hold, or a
        // search would take the wrong rate for the right one.
        if (noise) {
            QVERIFY(!got.isEmpty());
            QVERIFY(!crcGood(got));
        } else {
            QCOMPARE(got, QByteArray());
        }
        // The noise does not count as a reply.
        QCOMPARE(sim.stat("replies"), 0);

        // The same line at the transmitter's own settings is answered.
        QVERIFY(sim.setLine(9600));
        sim.send(hex("0003000000058418"));
        QVERIFY(crcGood(sim.read(15)));
    }

    // Only a lower bound: the time the bytes would take on the wire, or the asked delay.
    void replyWaitsForTheLine_data()
    {
        QTest::addColumn<quint32>("rate");
        QTest::addColumn<QStringList>("arguments");
        // A character takes 10 bits on the wire, so 23 of them at 1200 baud take 23 * 10 * 1000 /
        // 1200 = 191.7 ms.
        QTest::addColumn<double>("atLeastMs");
        const QStringList timing{QStringLiteral("--line-timing")};
        // probe 8 bytes + reply 15 bytes, 10 bits each
        QTest::newRow("1200 line timing: 191.7 ms")
            << 1200u << timing + QStringList{QStringLiteral("--baud"), QStringLiteral("1200")}
            << 23 * 10 * 1000.0 / 1200;
        QTest::newRow("9600 line timing: 24 ms") << 9600u << timing << 23 * 10 * 1000.0 / 9600;
        QTest::newRow("delay 250 ms")
            << 9600u << QStringList{QStringLiteral("--delay"), QStringLiteral("250")} << 250.0;
        // The wire time and the asked delay add up: 383.3 ms for 23 characters at 600 baud, and
        // 100 ms more.
        QTest::newRow("600 line timing + delay 100: 483 ms")
            << 600u
            << timing + QStringList{QStringLiteral("--baud"), QStringLiteral("600"),
                                    QStringLiteral("--delay"), QStringLiteral("100")}
            << 23 * 10 * 1000.0 / 600 + 100;
    }
    void replyWaitsForTheLine()
    {
        QFETCH(quint32, rate);
        QFETCH(QStringList, arguments);
        QFETCH(double, atLeastMs);
        SimRun sim;
        QVERIFY(sim.start(arguments));
        QVERIFY(sim.openLine(rate));
        QElapsedTimer clock;
        // Started before the request goes out, so the measured time includes the request's own way
        // over the line.
        clock.start();
        sim.send(hex("0003000000058418"));
        const QByteArray reply = sim.read(15, 10000);
        const double elapsedMs = double(clock.nsecsElapsed()) / 1e6;
        QVERIFY(crcGood(reply));
        // One millisecond of tolerance for rounding in timers. No upper limit is checked, since a
        // busy machine may delay the reply by an unknown time.
        QVERIFY2(elapsedMs >= atLeastMs - 1.0, qPrintable(QString::number(elapsedMs)));
    }

    // The search moves on to the next rate before a 300-baud reply is through: it is lost.
    void replyLostWhenTheRateChangesOnTheWay()
    {
        SimRun sim;
        QVERIFY(sim.start(
            {QStringLiteral("--baud"), QStringLiteral("300"), QStringLiteral("--line-timing")}));
        QVERIFY(sim.openLine(300));
        sim.send(hex("0003000000058418"));
        // Once the request is counted, the 15 bytes of the reply still need 500 ms at 300 baud,
        // which leaves time to change the rate before they are through.
        QTRY_COMPARE_WITH_TIMEOUT(sim.stat("requests"), 1, 5000);
        QVERIFY(sim.setLine(600));
        QTRY_COMPARE_WITH_TIMEOUT(sim.stat("wrong_rate_frames"), 1, 10000);
        QCOMPARE(sim.available(), QByteArray());
        // A reply lost on the way is counted in `wrong_rate_frames` and not as a reply.
        QCOMPARE(sim.stat("replies"), 0);
    }

    // With a period of 3, the third and the sixth of six replies are spoiled.
    void badCrcOnEveryNthReply()
    {
        SimRun sim;
        QVERIFY(
            sim.start(FixedTemps + QStringList{QStringLiteral("--bad-crc"), QStringLiteral("3")}));
        QVERIFY(sim.openLine(9600));
        QList<bool> good;
        for (int n = 0; n < 6; ++n) {
            sim.send(hex("0003000000058418"));
            const QByteArray reply = sim.read(15);
            QCOMPARE(reply.size(), 15);
            // The 13 bytes before the CRC stay right in a spoiled reply too, so the fault lies in
            // the checksum alone.
            QCOMPARE(reply.left(13), hex("01030A00FA0001000A00050000"));
            good << crcGood(reply);
        }
        QCOMPARE(good, (QList<bool>{true, true, false, true, true, false}));
        // A reply with a bad CRC still counts as sent: six replies, two of them bad.
        QCOMPARE(sim.stat("replies"), 6);
        QCOMPARE(sim.stat("bad_crc"), 2);
    }

    // Without fixed temperatures the values drift, so a range is checked and not a number. The
    // reply holds channel 1 at bytes 3 and 4, channel 2 at 5 and 6, and channel 3 at 7 and 8.
    void driftingTemperaturesAndErrorChannel()
    {
        SimRun sim;
        QVERIFY(sim.start({QStringLiteral("--error-channel"), QStringLiteral("2")}));
        QVERIFY(sim.openLine(9600));
        sim.send(withCrc(hex("010300280003")));
        const QByteArray reply = sim.read(11);
        QVERIFY(crcGood(reply));
        QCOMPARE(reply.mid(5, 2), hex("F800"));
        for (int at : {3, 7}) {
            // The casts to quint8 keep a byte above 0x7F from being sign-extended and spoiling the
            // other half; the qint16 then gives the sign back. 00 FB gives 251, inside the range
            // of 15.0 to 35.0 degrees.
            const qint16 tenths = qint16(quint8(reply[at]) << 8 | quint8(reply[at + 1]));
            QVERIFY2(tenths > 150 && tenths < 350, qPrintable(QString::number(tenths)));
        }
    }

    void automaticSend()
    {
        SimRun sim;
        QVERIFY(sim.start(FixedTemps +
                          QStringList{QStringLiteral("--auto-send"), QStringLiteral("1")}));
        QVERIFY(sim.openLine(9600));
        // Nothing was sent: the frame comes unasked and has the form of a reply to a read of the
        // three temperatures.
        QCOMPARE(sim.read(11, 10000).toHex(' '), withCrc(hex("01030600FBFFFBF800")).toHex(' '));
        // Switched off by its register, as the window's button does.
        const QByteArray off = withCrc(hex("010600040000"));
        sim.send(off);
        QByteArray seen; // a frame may have gone out just before the request
        QDeadlineTimer deadline(5000);
        // Reads a byte at a time until the echo shows up anywhere in what came, because an
        // automatic frame of 11 bytes may stand before it. The deadline ends the loop if no echo
        // comes.
        while (!seen.contains(off) && !deadline.hasExpired())
            seen += sim.read(1, 100);
        QVERIFY(seen.contains(off));
        const qint64 sent = sim.stat("auto_frames");
        // The wait must be longer than the time between two automatic frames, or an unchanged
        // counter would prove nothing.
        QTest::qWait(2500);
        QCOMPARE(sim.stat("auto_frames"), sent);
    }

    // No request is sent, so whatever arrives is noise the simulator made of its own accord.
    void noiseBursts()
    {
        SimRun sim;
        QVERIFY(sim.start({QStringLiteral("--noise"), QStringLiteral("20")}));
        QVERIFY(sim.openLine(9600));
        QVERIFY(!sim.read(8, 5000).isEmpty());
    }

    // The bytes are taken from the line and counted as ignored, which tells a silent transmitter
    // from one that has not read them.
    void silentHearsNothing()
    {
        SimRun sim;
        QVERIFY(sim.start({QStringLiteral("--silent")}));
        QVERIFY(sim.openLine(9600));
        sim.send(hex("0003000000058418"));
        QTRY_COMPARE_WITH_TIMEOUT(sim.stat("ignored_bytes"), 8, 5000);
        QCOMPARE(sim.available(), QByteArray());
    }

    void exitsCleanlyOnSignal_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }
    void exitsCleanlyOnSignal()
    {
        QFETCH(int, signal);
        SimRun sim;
        const QString link = sim.dirPath() + QStringLiteral("/com1");
        QVERIFY(sim.start({QStringLiteral("--link"), link}));
        // The link leads to the very terminal that the simulator opened, so a program may use
        // either path.
        QCOMPARE(QFileInfo(link).symLinkTarget(), sim.slavePath());
        QVERIFY(sim.openLine(9600));
        sim.send(hex("0003000000058418"));
        QVERIFY(crcGood(sim.read(15)));
        ::kill(pid_t(sim.process().processId()), signal);
        QVERIFY(sim.process().waitForFinished(10000));
        // QProcess reports a process killed by a signal as a crash; a normal exit with code 0
        // shows that the simulator handled the signal and ended by itself.
        QCOMPARE(sim.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(sim.process().exitCode(), 0);
        // exists() follows a link and is false for one whose terminal is gone, so isSymLink() is
        // needed to see a link left behind.
        QVERIFY(!QFileInfo::exists(link) && !QFileInfo(link).isSymLink());
        // Read after the process has ended, so the simulator has to write its counters on the way
        // out.
        QCOMPARE(sim.writtenStat("requests"), 1);
    }

    // A script's background job starts with SIGINT ignored, nohup with SIGHUP: Ctrl-C at the
    // terminal or the terminal closing does not end the simulator it started; SIGTERM does.
    void keepsSignalsIgnoredAtStartIgnored()
    {
        SimRun sim;
        // The modifier runs in the child between fork and exec. A signal set to be ignored stays
        // so across exec, so the simulator starts as it would under nohup or in a script's
        // background.
        sim.process().setChildProcessModifier([] {
            ::signal(SIGINT, SIG_IGN);
            ::signal(SIGHUP, SIG_IGN);
        });
        QVERIFY(sim.start({}));
        QVERIFY(sim.openLine(9600));
        ::kill(pid_t(sim.process().processId()), SIGINT);
        ::kill(pid_t(sim.process().processId()), SIGHUP);
        // The counters' signal comes after the two: once they are written, both have been seen.
        QCOMPARE(sim.stat("requests"), 0);
        sim.send(hex("0003000000058418"));
        QVERIFY(crcGood(sim.read(15)));
        QCOMPARE(sim.process().state(), QProcess::Running);
        ::kill(pid_t(sim.process().processId()), SIGTERM);
        QVERIFY(sim.process().waitForFinished(10000));
        // SIGTERM was not ignored at the start and still ends it in the orderly way.
        QCOMPARE(sim.process().exitCode(), 0);
    }

    void refusesToReplaceAFile()
    {
        SimRun sim;
        const QString path = sim.dirPath() + QStringLiteral("/com1");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // start() may give up before the process is gone, hence the wait for its end. The exit
        // code is 1 here, while a bad option gives 2.
        QVERIFY(!sim.start({QStringLiteral("--link"), path}));
        QTRY_COMPARE_WITH_TIMEOUT(sim.process().state(), QProcess::NotRunning, 10000);
        QCOMPARE(sim.process().exitCode(), 1);
        QVERIFY(QFileInfo(path).isFile());
    }

    // --link takes the place of nothing that is in use: a user's port-map entry to an adapter,
    // or the link of a simulator that runs, stays as it was, during the run and after it. Only
    // a link that an earlier run left to a terminal that is gone is taken over.
    void linkKeepsWhatIsInUse()
    {
        SimRun first;
        // `first` has not been started yet; it lends its folder for now, and is started further
        // down with a link in the same place.
        const QString entry = first.dirPath() + QStringLiteral("/com2");
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), entry));
        SimRun refused;
        QVERIFY(!refused.start({QStringLiteral("--link"), entry}));
        QTRY_COMPARE_WITH_TIMEOUT(refused.process().state(), QProcess::NotRunning, 10000);
        QCOMPARE(refused.process().exitCode(), 1);
        QCOMPARE(QFileInfo(entry).symLinkTarget(), QStringLiteral("/dev/null"));

        const QString own = first.dirPath() + QStringLiteral("/com3");
        QVERIFY(first.start({QStringLiteral("--link"), own}));
        SimRun second;
        // The link is refused although it is one a simulator made, because the terminal behind it
        // is still in use.
        QVERIFY(!second.start({QStringLiteral("--link"), own}));
        QTRY_COMPARE_WITH_TIMEOUT(second.process().state(), QProcess::NotRunning, 10000);
        QCOMPARE(second.process().exitCode(), 1);
        QCOMPARE(QFileInfo(own).symLinkTarget(), first.slavePath());
        QVERIFY(first.openLine(9600));
        // The refused start must leave the running simulator itself undisturbed as well, not just
        // its link.
        first.send(hex("0003000000058418"));
        QVERIFY(crcGood(first.read(15)));
    }

    void linkLeftBehindIsTakenOver()
    {
        SimRun sim;
        const QString link = sim.dirPath() + QStringLiteral("/com1");
        // A terminal number far beyond those in use, so the link leads nowhere, as one does after
        // a simulator was killed.
        QVERIFY(QFile::link(QStringLiteral("/dev/pts/2147483647"), link));
        QVERIFY(sim.start({QStringLiteral("--link"), link}));
        QCOMPARE(QFileInfo(link).symLinkTarget(), sim.slavePath());
        sim.process().terminate();
        QVERIFY(sim.process().waitForFinished(10000));
        // The link taken over counts as the simulator's own and is removed at the exit like a new
        // one.
        QVERIFY(!QFileInfo(link).isSymLink());
    }

    // The limit is one second without a user. The line is held open for 1.5 seconds, which must
    // not end the process; closing it must.
    void exitsWhenUnused()
    {
        SimRun sim;
        QVERIFY(sim.start({QStringLiteral("--exit-when-unused"), QStringLiteral("1")}));
        QVERIFY(sim.openLine(9600));
        // Open longer than the limit: still there while in use.
        QTest::qWait(1500);
        sim.send(hex("0003000000058418"));
        QVERIFY(crcGood(sim.read(15)));
        sim.closeLine();
        QVERIFY(sim.process().waitForFinished(10000));
        QCOMPARE(sim.process().exitCode(), 0);
    }

    // The counters' file is only ever a regular file: a name that stands for a pipe or a device
    // node, or a link that another user planted in a shared folder, is refused at start and left
    // as it was.
    void statsRefusesWhatIsNoRegularFile_data()
    {
        // The kind tells ScratchName which entry to make; its path is empty where making it needs
        // root.
        QTest::addColumn<QString>("kind");
        QTest::newRow("a named pipe") << "fifo";
        QTest::newRow("a device node") << "char";
        QTest::newRow("another user's link in a sticky folder") << "planted";
    }
    void statsRefusesWhatIsNoRegularFile()
    {
        QFETCH(QString, kind);
        const ScratchName scratch(kind);
        if (scratch.path.isEmpty())
            QSKIP("only root makes device nodes and links of another user");
        const QString folder = QFileInfo(scratch.path).path();
        const Entry before = entryAt(scratch.path);
        // The folder's entries are compared as well, so that a temporary file left beside the
        // refused name would be noticed.
        const QStringList beside = entriesOf(folder);
        QProcess process;
        process.start(qEnvironmentVariable("TAVEN9_SIM"),
                      {QStringLiteral("--stats"), scratch.path});
        // Opening a pipe for writing blocks until somebody reads it, so the time limit also
        // catches a simulator that simply opens the name.
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitCode(), 2);
        // With nothing on standard output, no terminal was announced: the refusal comes before the
        // simulator is ready for use.
        QVERIFY(process.readAllStandardOutput().isEmpty());
        QVERIFY(process.readAllStandardError().contains("--stats"));
        QVERIFY(entryAt(scratch.path) == before);
        QCOMPARE(entriesOf(folder), beside);
        QVERIFY(scratch.targetKept());
    }

    // A link planted beside the counters' file, where a report might be written first, leads
    // nowhere: every report is a new file of the simulator's own.
    void statsFollowNoPlantedLink()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("target"));
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("kept\n");
        file.close();
        const QString stats = dir.filePath(QStringLiteral("stats"));
        QProcess process;
        process.start(qEnvironmentVariable("TAVEN9_SIM"), {QStringLiteral("--stats"), stats});
        // SIGUSR1 ends a process that has no handler for it, so the first output is awaited as the
        // sign that the simulator is up.
        QVERIFY(process.waitForReadyRead(10000));
        // Planted while it runs, where a report might be written first.
        for (const char *planted : {".tmp", ".XXXXXX"})
            QVERIFY(QFile::link(target, stats + QLatin1String(planted)));
        ::kill(pid_t(process.processId()), SIGUSR1);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(stats).isFile(), 10000);
        process.terminate();
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitCode(), 0);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("kept\n"));
        // isFile() above follows links, so a link put in place of the report would have passed it;
        // this tells the two apart.
        QVERIFY(!QFileInfo(stats).isSymLink());
        QFile written(stats);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QVERIFY(written.readAll().contains("requests=0\n"));
        // Nothing left behind but the file itself, the target and the two planted links.
        QCOMPARE(QDir(dir.path())
                     .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
                     .size(),
                 4);
    }

    // A Modbus TCP client that sends requests without end and reads no answer: the gateway takes
    // a few of them at a time and leaves the rest in the client's socket, so its own memory stays
    // where it was and the client's sends come to a stop.
    void gatewayPushesBackOnAClientThatNeverReads()
    {
        SimProcess sim;
        QVERIFY(sim.start(QStringList{QStringLiteral("--line-timing"),
                                      QStringLiteral("--listen-modbus-tcp"),
                                      QStringLiteral("127.0.0.1:0")}));
        // Port 0 lets the system choose a free port, so the real one has to be read from the line
        // the simulator prints, after its last colon.
        const QString address = sim.nextLine();
        const int port = address.section(QLatin1Char(':'), -1).toInt();
        QVERIFY(port > 0);
        // Non-blocking, because the test needs to see the sends come to a stop; a blocking send
        // would hang there.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        QVERIFY(fd >= 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(quint16(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // A non-blocking connect may return before the connection stands; EINPROGRESS is then the
        // normal answer.
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&to), sizeof to) != 0)
            QCOMPARE(errno, EINPROGRESS);
        const auto residentKb = [&sim] {
            return residentKiB(QString::number(sim.process().processId()));
        };
        const qint64 before = residentKb();
        // One request after another, each a read of the temperatures of station 1.
        QByteArray requests;
        // A request is 12 bytes: the transaction number in two, then protocol 0, length 6, the
        // unit, the function, the register and the count. The block stops at the first size of 64
        // KiB or more, 5462 requests or 65544 bytes.
        for (quint16 transaction = 0; requests.size() < 64 * 1024; ++transaction)
            requests += QByteArray(1, char(transaction >> 8)) + char(transaction) +
                        hex("0000 0006 01 03 0028 0003");
        // Far more than the socket buffers are expected to hold, so reaching it means that the
        // gateway keeps on taking requests in.
        constexpr qint64 Most = 64LL * 1024 * 1024;
        qint64 sent = 0;
        while (sent < Most) {
            const ssize_t n =
                ::send(fd, requests.constData(), size_t(requests.size()), MSG_NOSIGNAL);
            if (n > 0) {
                sent += n;
                continue;
            }
            QVERIFY(n < 0 && errno == EAGAIN);
            // Stopped: the gateway reads nothing more until it has answered.
            pollfd wait{fd, POLLOUT, 0};
            // No room for two seconds counts as stopped. With the line's timing, one answer takes
            // 19 characters at 9600 baud, about 20 ms, so the gateway cannot catch up in between.
            if (::poll(&wait, 1, 2000) == 0)
                break;
        }
        // Measured before the socket is closed, while the gateway still holds whatever it has
        // taken in for this client.
        const qint64 after = residentKb();
        ::close(fd);
        qInfo("sent %lld bytes before the client's sends stopped; gateway %lld kB -> %lld kB", sent,
              before, after);
        QVERIFY2(sent < Most, qPrintable(QString::number(sent)));
        QVERIFY(before > 0 && after > 0);
        // Both figures are in KiB, so the limit on growth is 4 MiB.
        QVERIFY2(after - before < 4 * 1024, qPrintable(QString::number(after - before)));
    }

    // --name=value as the command line takes it; --help wins over everything else.
    void takesOptionsAsTheCommandLineDoes()
    {
        SimRun sim;
        QVERIFY(sim.start({QStringLiteral("--baud=19200"), QStringLiteral("--address=3")}));
        QVERIFY(sim.openLine(19200));
        sim.send(withCrc(hex("03 03 00 01 00 01")));
        QCOMPARE(sim.read(7), withCrc(hex("03 03 02 00 03")));

        QProcess help;
        // `--help` stands between a rate that is refused and an unknown option, so it has to win
        // over an error before it and one after it.
        help.start(qEnvironmentVariable("TAVEN9_SIM"),
                   {QStringLiteral("--baud"), QStringLiteral("12"), QStringLiteral("--help"),
                    QStringLiteral("--frob")});
        QVERIFY(help.waitForFinished(10000));
        QCOMPARE(help.exitCode(), 0);
        QVERIFY(help.readAllStandardOutput().startsWith("Usage: taven9-sim"));
        QCOMPARE(help.readAllStandardError(), QByteArray());
    }

    void refusesBadOptions_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("named");
        QTest::newRow("--baud 1234") << QStringList{"--baud", "1234"} << "--baud";
        QTest::newRow("--temps with three") << QStringList{"--temps", "1,2,3"} << "--temps";
        QTest::newRow("--temps two decimals") << QStringList{"--temps", "25.15,1,2,3"} << "--temps";
        // 3276.8 degrees is 32768 tenths, one more than a signed 16-bit register holds.
        QTest::newRow("--temps beyond 16 bits")
            << QStringList{"--temps", "3276.8,1,2,3"} << "--temps";
        QTest::newRow("--address 0") << QStringList{"--address", "0"} << "--address";
        QTest::newRow("--address without value") << QStringList{"--address"} << "--address";
        QTest::newRow("--error-channel 4")
            << QStringList{"--error-channel", "4"} << "--error-channel";
        QTest::newRow("--mismatch loud") << QStringList{"--mismatch", "loud"} << "--mismatch";
        QTest::newRow("unknown option") << QStringList{"--bogus"} << "--bogus";
        QTest::newRow("--baud=1234") << QStringList{"--baud=1234"} << "--baud";
        QTest::newRow("a value for a switch")
            << QStringList{"--line-timing=yes"} << "--line-timing";
        QTest::newRow("--stats in a missing directory")
            << QStringList{"--stats", "/nonexistent/taven9-stats"} << "--stats";
        QTest::newRow("--stats a directory") << QStringList{"--stats", "/"} << "--stats";
    }
    void refusesBadOptions()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, named);
        QProcess process;
        process.start(qEnvironmentVariable("TAVEN9_SIM"), arguments);
        QVERIFY(process.waitForFinished(10000));
        // A refused command line ends with code 2, prints nothing on standard output and names the
        // option at fault on standard error.
        QCOMPARE(process.exitCode(), 2);
        QVERIFY(process.readAllStandardOutput().isEmpty());
        QVERIFY(QString::fromLocal8Bit(process.readAllStandardError()).contains(named));
    }
};

// Runs the tests under a QCoreApplication, which needs no display.
QTEST_GUILESS_MAIN(TestSim)
#include "tst_sim.moc"
