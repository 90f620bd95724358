/*
 * Exercises the serial link over a pseudo-terminal, with the test playing the device at the far
 * end, and checks the text, port name and deadline helpers the link builds on. Most link tests
 * create a Line, open COM3, schedule the far end's answer and then send. The order is needed
 * because sending blocks in an event loop until a reply or the timeout, and the scheduled writes
 * run inside that wait. Results are read from the decoded frames, the recorded monitor text and
 * messages, and the bytes that reached the far end.
 */
#include "anotheruser.h"
#include "bytes.h"
#include "eventwait.h"
#include "framecodec.h"
#include "language.h"
#include "linkview.h"
#include "monitorlines.h"
#include "portlock.h"
#include "portmap.h"
#include "pty.h"
#include "quotedtext.h"
#include "seriallink.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Stands in for the window: records the monitor, the boxes and the button updates.
class RecordingView : public LinkView
{
public:
    void SetButtonState() override { ++buttonUpdates; }
    void clearMonitor() override { monitor.clear(); }
    // Lines are joined without a separator, so each must bring its own line end; the expected
    // texts in the tests include it.
    void appendMonitorLine(const QString &line) override { monitor += line; }
    void showMessage(const QString &text) override { messages << text; }

    // The starting text shows whether the monitor was cleared: it survives when nothing is sent
    // and is gone after a request on an open port.
    QString monitor = QStringLiteral("notes\r\n");
    QStringList messages;
    int buttonUpdates = 0;
};

// Eight bytes, the last two being room for the CRC. The constant keeps its zeros because the
// helpers that fill in a CRC work on copies.
const QByteArray IntervalRequest = hex("0103000200010000"); // CRC filled in by SendFrame
// Seven bytes: 01 03, the count 02, the two data bytes 00 0A (10), and the CRC 38 43.
const QByteArray IntervalReply = hex("010302000A3843");

} // namespace

class TestLink : public QObject
{
    Q_OBJECT

private:
    // One line on COM3: the link under test on the slave side, the test on the master.
    struct Line
    {
        // The link is constructed with a reference to the view, so the view must be declared
        // before it; members are built in this order and destroyed in reverse.
        PortsDirectory ports;
        PtyPeer peer;
        RecordingView view;
        SerialLink link{view};
        QMap<int, QList<QByteArray>> decoded;

        // The port entry must exist before open() is called, since the link finds the terminal
        // through it. Only kinds 3 and 9 get a decoder, and each stores replies under its own
        // number, which shows the kind a reply was decoded as. The decoders hold this object's
        // address, so a Line must stay where it was created.
        Line()
        {
            ports.map(3, peer.slavePath());
            for (quint8 kind : {3, 9})
                link.registerDecoder(
                    kind, [this, kind](const QByteArray &reply) { decoded[kind] << reply; });
        }
        // True only when the port is open and no message was shown. Tests that want another speed
        // or a refusal call OpenPort themselves.
        bool open()
        {
            link.OpenPort(QStringLiteral("COM3"), 9600);
            return link.PortOpen() && view.messages.isEmpty();
        }
        // The frame is taken by value because SendFrame writes the CRC into it. The kind is set
        // first, since a reply is decoded under the kind in force when it arrives. The call
        // returns after a reply or after `timeout` milliseconds; with 0 it does not wait.
        void send(QByteArray frame, quint8 kind = 3, qint16 timeout = 100)
        {
            link.setRequestKind(kind);
            link.SendFrame(frame, 8, timeout);
        }
        // The far end writes `pieces` one by one, `gapMs` apart, starting `afterMs` from now.
        void answer(const QList<QByteArray> &pieces, int afterMs = 5, int gapMs = 5)
        {
            // Only timers are set here, so nothing is written until events are processed, usually
            // in the wait of the next send(). With the defaults three pieces go out after 5, 10
            // and 15 ms. Each timer owns a copy of its piece, and having the link as context
            // cancels it when the link is destroyed.
            for (int i = 0; i < pieces.size(); ++i) {
                const QByteArray piece = pieces[i];
                QTimer::singleShot(afterMs + i * gapMs, &link,
                                   [this, piece] { peer.write(piece); });
            }
        }
    };

    static QString sendLine(QByteArray frame)
    {
        // The CRC goes into the by-value copy, so a request constant can be passed with its CRC
        // bytes still zero and the result matches what the link shows after filling them in.
        writeCrc(frame);
        return sendLineText(frame, 8);
    }

private slots:
    // The link speaks the window's language here: its texts are checked in Chinese.
    void initTestCase() { Language::useChinese(); }

    // Text from outside as it is shown: on Linux every backslash escaped; on Windows a path's
    // backslashes as typed, unless something else in the text needs an escape, when it is
    // escaped whole so that no escape can be forged.
    void textFromOutsideShown_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("escaped");
        QTest::addColumn<QString>("kept");
        QTest::newRow("plain") << "COM3"
                               << "COM3"
                               << "COM3";
        QTest::newRow("a Windows path") << R"(C:\Logs\line1.csv)"
                                        << R"(C:\\Logs\\line1.csv)"
                                        << R"(C:\Logs\line1.csv)";
        QTest::newRow("a device name") << R"(\\.\COM5)"
                                       << R"(\\\\.\\COM5)"
                                       << R"(\\.\COM5)";
        // The line end needs an escape, so the backslash is doubled even in the "kept" column. In
        // the next row a typed backslash and n come out as \\n, which cannot be mistaken for the
        // \n of a real line end.
        QTest::newRow("a line end") << QStringLiteral("C:\\a\nb") << R"(C:\\a\nb)"
                                    << R"(C:\\a\nb)";
        QTest::newRow("a forged escape") << QStringLiteral("C:\\n\x1b[2J") << R"(C:\\n\e[2J)"
                                         << R"(C:\\n\e[2J)";
        QTest::newRow("right-to-left mark")
            << QStringLiteral("C:\\x\u202Etxt.exe") << R"(C:\\x\u{202e}txt.exe)"
            << R"(C:\\x\u{202e}txt.exe)";
    }
    void textFromOutsideShown()
    {
        QFETCH(QString, text);
        QFETCH(QString, escaped);
        QFETCH(QString, kept);
        QCOMPARE(escapedText(text, Backslashes::Escaped), escaped);
        QCOMPARE(escapedText(text, Backslashes::Kept), kept);
        // A text counts as printable exactly when escaping would leave it unchanged. A Windows
        // path is therefore printable with backslashes kept, but not with backslashes escaped.
        QCOMPARE(isPrintableText(text, Backslashes::Kept), kept == text);
        QCOMPARE(isPrintableText(text, Backslashes::Escaped), escaped == text);
    }

    // Windows' device name of a COM port, \\.\COMn, names COMn; nothing else does.
    void comPortByItsDeviceName_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("port");
        QTest::newRow("COM5") << R"(\\.\COM5)"
                              << "COM5";
        // The port name comes back in capitals, however the device name was typed.
        QTest::newRow("small letters") << R"(\\.\com12)"
                                       << "COM12";
        QTest::newRow("COMn alone") << "COM5"
                                    << "";
        QTest::newRow("no number") << R"(\\.\COM)"
                                   << "";
        QTest::newRow("another device") << R"(\\.\PhysicalDrive0)"
                                        << "";
        QTest::newRow("one backslash short") << R"(\.\COM5)"
                                             << "";
        QTest::newRow("forward slashes") << "//./COM5"
                                         << "";
    }
    void comPortByItsDeviceName()
    {
        QFETCH(QString, text);
        QFETCH(QString, port);
        QCOMPARE(comPortOfDeviceName(text), port);
#ifndef Q_OS_WIN
        // Outside Windows such a text has no special meaning and has to pass through portNameOf()
        // unchanged.
        QCOMPARE(portNameOf(text), text);
#endif
    }

    // The names in the ports directory that are entries: comN exactly, N from 1 to the highest
    // port number; every other name is none (0).
    void entryNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("number");
        QTest::newRow("com1") << "com1" << 1;
        QTest::newRow("the highest") << "com32767" << 32767;
        QTest::newRow("above it") << "com32768" << 0;
        QTest::newRow("com0") << "com0" << 0;
        QTest::newRow("a leading 0") << "com01" << 0;
        QTest::newRow("capitals") << "COM3" << 0;
        // A regular expression ending in $ would accept this name, because $ also matches before a
        // final line end. It must be refused like any other trailing character.
        QTest::newRow("a line end behind") << "com1\n" << 0;
        QTest::newRow("more behind") << "com3.bak" << 0;
        QTest::newRow("no number") << "com" << 0;
    }
    void entryNames()
    {
        QFETCH(QString, name);
        QFETCH(int, number);
        QCOMPARE(portNumberOfEntry(name), number);
        // For a valid name the number has to lead back to the same entry. Numbers reported as 0
        // have no entry to compare.
        if (number != 0)
            QCOMPARE(portEntryPath(number), portsDirectory() + QLatin1Char('/') + name);
    }

    // The deadline counts on the 32-bit counter across its wrap, and a wait whose condition holds
    // or whose deadline has come returns without blocking.
    void deadlineOnTheWrappingCounter()
    {
        // The counter starts 16 ticks before its wrap. After 50 ticks it reads 34, yet the
        // unsigned difference is still 50, so 50 of the 100 remain.
        quint32 now = 0xFFFFFFF0u;
        const TickSource ticks = [&now] { return now; };
        const TickDeadline deadline(100, ticks);
        QCOMPARE(deadline.remaining(), 100);
        now += 50; // past the wrap
        QCOMPARE(deadline.remaining(), 50);
        now += 50;
        QCOMPARE(deadline.remaining(), 0);
        // The difference is now above half the counter's range. Read as a signed number it would
        // be negative and the deadline would seem to lie ahead again; it must stay expired.
        now += 0x80000000u;
        QCOMPARE(deadline.remaining(), 0);
        QCOMPARE(TickDeadline(-5, ticks).remaining(), 0);

        QElapsedTimer clock;
        clock.start();
        // The first wait has a minute left but a true condition, the second a false condition but
        // no time left. The bound of 30 seconds shows that the first did not sit out its minute.
        processEventsUntil(TickDeadline(60000), [] { return true; });
        processEventsUntil(TickDeadline(0), [] { return false; });
        QVERIFY(clock.elapsed() < 30000);
        int asked = 0;
        // The timer raises the count to 100, so the next time the condition is asked it reaches
        // 101 and ends the wait.
        QTimer::singleShot(0, [&asked] { asked = 100; });
        processEventsUntil(TickDeadline(60000), [&asked] { return ++asked > 100; });
        QVERIFY(asked > 100); // the pending event ended it, not the deadline
    }

    void portClosedFrameGetsCrcAndNothingElseHappens()
    {
        Line line;
        QByteArray frame = hex("0103002800030000");
        line.link.SendFrame(frame, 8, 100);
        // The CRC is written into the caller's buffer even though the port is closed. The monitor
        // keeps its old text, and no byte reaches the far end.
        QCOMPARE(frame, hex("010300280003 85C3"));
        QCOMPARE(line.view.monitor, QStringLiteral("notes\r\n"));
        QVERIFY(line.link.RevData().isEmpty());
        QVERIFY(!line.link.ReplyReceived());
        QVERIFY(line.peer.readAvailable().isEmpty());
    }

    // With replies timed, as the command line has them: at 300 baud the request needs 267 ms to
    // cross the line and a 7-byte reply 233 ms more, so a frame at once is the answer to an
    // earlier request. On a pseudo-terminal it is held back on the first request after the port
    // opened: the reply that comes in its time is taken, and the early frame only when nothing
    // else comes. Later requests, and the window's, take what passes as it comes.
    void repliesTooEarlyForTheRequest_data()
    {
        QTest::addColumn<bool>("timed");
        QTest::addColumn<bool>("genuineComes");
        QTest::newRow("timed, the reply comes in its time") << true << true;
        QTest::newRow("timed, nothing else comes") << true << false;
        QTest::newRow("the window's reception") << false << true;
    }
    void repliesTooEarlyForTheRequest()
    {
        QFETCH(bool, timed);
        QFETCH(bool, genuineComes);
        Line line;
        line.link.setRepliesTimed(timed);
        // Opened directly and not through open(), because the times depend on 300 baud.
        line.link.OpenPort(QStringLiteral("COM3"), 300);
        QVERIFY(line.link.PortOpen());
        // A complete frame with a correct CRC and the same length as the real reply, but with the
        // value 1 in place of 10. Only its time of arrival gives it away, and the decoded value
        // shows which of the two was taken.
        const QByteArray stale = withCrc(hex("0103020001"));
        line.answer({stale}, 0);
        // 700 ms lies after the 267 + 233 = 500 ms that request and reply need, and well before
        // the timeout of 1500 ms.
        if (genuineComes)
            line.answer({IntervalReply}, 700);
        QElapsedTimer clock;
        clock.start();
        line.send(IntervalRequest, 3, 1500);
        // Without timing the early frame ends the wait at once. The reply set for 700 ms is still
        // pending then, and its timer goes when the line is destroyed.
        if (!timed) {
            QCOMPARE(line.decoded[3], QList<QByteArray>{stale});
            return;
        }
        if (genuineComes) {
            QCOMPARE(line.decoded[3], QList<QByteArray>{IntervalReply});
            QCOMPARE(line.link.droppedEarly(), stale);
            QVERIFY(!line.link.replyWasHeld());
        } else {
            QVERIFY(clock.elapsed() >= 1500); // taken only once the wait was over
            QCOMPARE(line.decoded[3], QList<QByteArray>{stale});
            QVERIFY(line.link.droppedEarly().isEmpty());
            QVERIFY(line.link.replyWasHeld());
        }
        QVERIFY(line.link.ReplyReceived());
        // In both timed cases only the frame that was taken appears in the monitor; an early frame
        // that was dropped leaves no receive line.
        QCOMPARE(line.view.monitor.count(QStringLiteral("接收:")), 1);

        // The next request follows one that was answered: what passes counts at once.
        line.decoded.clear();
        // The reply is sent at 0 ms, just as the stale frame was. It is accepted now because the
        // holding back applies only to the first request after opening.
        line.answer({IntervalReply}, 0);
        clock.restart();
        line.send(IntervalRequest, 3, 1500);
        QCOMPARE(line.decoded[3], QList<QByteArray>{IntervalReply});
        QVERIFY(clock.elapsed() < 1500);
    }

    void requestWithoutAnswerLeavesTheSendLine()
    {
        Line line;
        QVERIFY(line.open());
        // Nothing answers, so this runs into the 100 ms timeout. The expected monitor text lacks
        // the starting notes because sending cleared them.
        line.send(hex("0103002800030000"), 2);
        QCOMPARE(line.peer.readBytes(8), hex("01030028000385C3"));
        QCOMPARE(line.view.monitor, QStringLiteral("发送:\t01\t03\t00\t28\t00\t03\t85\tC3\t\r\n"));
        QVERIFY(!line.link.ReplyReceived());
    }

    void timeoutZeroSendsAndShowsWithoutWaiting()
    {
        Line line;
        QVERIFY(line.open());
        line.send(IntervalRequest, 3, 0);
        QCOMPARE(line.view.monitor, sendLine(IntervalRequest));
        QCOMPARE(line.peer.readBytes(8).size(), 8);
    }

    void replyAcceptedOnceWithAllItsBytes_data()
    {
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::newRow("whole") << QList<QByteArray>{IntervalReply};
        QTest::newRow("01 03 02 | 00 0A 38 43")
            << QList<QByteArray>{hex("010302"), hex("000A3843")};
        // Seven pieces of one byte leave between 5 and 35 ms, inside the 100 ms timeout. The link
        // must not judge the frame before its last byte is there.
        QList<QByteArray> bytes;
        for (char c : IntervalReply)
            bytes << QByteArray(1, c);
        QTest::newRow("a byte at a time") << bytes;
    }
    void replyAcceptedOnceWithAllItsBytes()
    {
        QFETCH(QList<QByteArray>, pieces);
        Line line;
        QVERIFY(line.open());
        line.answer(pieces);
        line.send(IntervalRequest);
        // The reply may still be incomplete when the wait ends on a slow machine, so this goes on
        // processing events. A second decoding of the same bytes would make the size 2.
        QTRY_COMPARE(line.decoded[3].size(), 1);
        QCOMPARE(line.decoded[3].first(), IntervalReply);
        QVERIFY(line.link.ReplyReceived());
        QCOMPARE(line.view.monitor, sendLine(IntervalRequest) + receiveLineText(IntervalReply));
    }

    void noiseInFrontMeansNoReply()
    {
        Line line;
        QVERIFY(line.open());
        // The extra byte shifts the frame by one. The link does not search for a frame start
        // further on, so the good reply behind the noise is not recognised. Waiting for all 8
        // bytes below proves they did arrive and were refused, not lost.
        line.answer({hex("00"), IntervalReply});
        line.send(IntervalRequest);
        QTRY_COMPARE(line.link.RevData().size(), IntervalReply.size() + 1);
        QVERIFY(line.decoded[3].isEmpty());
        QVERIFY(!line.link.ReplyReceived());
        QCOMPARE(line.view.monitor, sendLine(IntervalRequest));
    }

    void strayByteBehindChangesNothing()
    {
        Line line;
        QVERIFY(line.open());
        // The reply goes out at 5 ms and ends the wait; the stray byte follows at 65 ms, when the
        // request is already settled. It joins the received data, but must neither decode the
        // reply again nor add a monitor line.
        line.answer({IntervalReply, hex("01")}, 5, 60);
        line.send(IntervalRequest);
        QTRY_COMPARE(line.link.RevData().size(), IntervalReply.size() + 1);
        QTest::qWait(20);
        QCOMPARE(line.decoded[3].size(), 1);
        QCOMPARE(line.view.monitor, sendLine(IntervalRequest) + receiveLineText(IntervalReply));
    }

    void bytesReceivedBeforeTheRequestDoNotCount()
    {
        Line line;
        QVERIFY(line.open());
        // The two writes cover two places where old bytes can sit: AA is already in the link's
        // buffer, as the next line makes sure, while BB CC may still be unread. A new request must
        // drop both, or the reply would no longer start at the first byte.
        line.peer.write(hex("AA"));
        QTRY_COMPARE(line.link.RevData().size(), 1);
        line.peer.write(hex("BBCC")); // may still be in the driver when the request goes out
        line.answer({IntervalReply}, 20);
        line.send(IntervalRequest);
        QTRY_COMPARE(line.decoded[3].size(), 1);
        QCOMPARE(line.link.RevData(), IntervalReply);
    }

    void lateReplyIsDecodedUnderTheKindInForceThen()
    {
        Line line;
        QVERIFY(line.open());
        line.send(IntervalRequest, 3);
        QVERIFY(!line.link.ReplyReceived());
        // The wait has timed out by now, but the link still listens. The kind is changed before
        // the bytes arrive, so the decoder for 9 gets them although the request was sent as 3.
        line.link.setRequestKind(9);
        line.peer.write(IntervalReply);
        QTRY_COMPARE(line.decoded[9].size(), 1);
        QVERIFY(line.decoded[3].isEmpty());
        QVERIFY(line.link.ReplyReceived());
    }

    void raisedFlagFromTheLastReplyDoesNotEndTheNextWait()
    {
        Line line;
        QVERIFY(line.open());
        line.answer({IntervalReply});
        line.send(IntervalRequest);
        QTRY_VERIFY(line.link.ReplyReceived());
        QElapsedTimer clock;
        clock.start();
        line.send(IntervalRequest);
        // The second request has no answer, so a flag left over from the first would end the wait
        // immediately and still be raised here. The 95 ms below allow a little for timer precision
        // against the 100 ms timeout.
        QVERIFY(!line.link.ReplyReceived());
        QVERIFY(clock.elapsed() >= 95); // it waited: the old flag was lowered first
    }

    void gateClosedMonitorIsClearedButNotWritten()
    {
        Line line;
        QVERIFY(line.open());
        // The refusal costs one message and turns monitoring off, but the port stays open. The
        // next request therefore still clears the notes and its reply is still decoded, while no
        // send or receive line is written.
        line.link.OpenPort(QStringLiteral("COM3"), 9600); // refused: already open
        QCOMPARE(line.view.messages.size(), 1);
        QVERIFY(line.link.PortOpen());
        QVERIFY(!line.link.AllowMonitor());
        line.answer({IntervalReply});
        line.send(IntervalRequest);
        QTRY_COMPARE(line.decoded[3].size(), 1);
        QCOMPARE(line.view.monitor, QString());
    }

    void secondTransmissionInsideAWaitRunsToItsEndFirst()
    {
        Line line;
        QVERIFY(line.open());
        QStringList order;
        const QByteArray addressRequest = hex("0103000100010000");
        const QByteArray addressReply = hex("01030200017984");
        // Checks the test's own data first: with a wrong CRC the second request would fail for a
        // reason that has nothing to do with nesting.
        QVERIFY(CheckFrame(addressReply, qint16(addressReply.size())));
        // Fires 20 ms into the wait of the first request and sends another from inside it. The
        // inner call has to return before the outer one can, hence "second" before "first". The
        // captured references stay valid because the outer send() is still blocking.
        QTimer::singleShot(20, &line.link, [&] {
            line.answer({addressReply}, 10);
            line.send(addressRequest, 9);
            order << QStringLiteral("second");
        });
        line.send(IntervalRequest, 3);
        order << QStringLiteral("first");
        QCOMPARE(order, (QStringList{QStringLiteral("second"), QStringLiteral("first")}));
        QCOMPARE(line.peer.readBytes(16).size(), 16);
        QTRY_COMPARE(line.decoded[9].size(), 1);
        // The kind was 9 when the reply came, so nothing is recorded under 3. The monitor shows
        // only the second exchange, as sending it cleared the first request's line.
        QVERIFY(line.decoded[3].isEmpty());
        QCOMPARE(line.view.monitor, sendLine(addressRequest) + receiveLineText(addressReply));
    }

    // Each entry of the ports directory, and where COMn then goes. "@" stands for the ports
    // directory by its real name, "%" for it as the program was told it.
    void portMapFollowsTheWholeChain_data()
    {
        QTest::addColumn<QStringList>("links"); // name -> target, in pairs
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("device");
        // Without an entry COMn is the system's ttyS device numbered n - 1, so COM3 is ttyS2 and
        // COM1 is ttyS0. Numbers below 1 give an empty path.
        QTest::newRow("no entry") << QStringList{} << 3 << "/dev/ttyS2";
        QTest::newRow("COM1 default") << QStringList{} << 1 << "/dev/ttyS0";
        QTest::newRow("link") << QStringList{"com3", "@/dev"} << 3 << "@/dev";
        QTest::newRow("chain of links")
            << QStringList{"com9", "@/com1", "com1", "@/by-id", "by-id", "@/dev"} << 9 << "@/dev";
        QTest::newRow("relative link") << QStringList{"com4", "dev"} << 4 << "@/dev";
        QTest::newRow("through a linked directory")
            << QStringList{"com5", "@/serial/dev", "serial", "@"} << 5 << "@/dev";
        // A chain that ends in nothing still yields its last target, so that a later failure to
        // open can name the device that is missing.
        QTest::newRow("dangling link") << QStringList{"com3", "@/gone"} << 3 << "@/gone";
        QTest::newRow("dangling chain")
            << QStringList{"com3", "@/step", "step", "@/gone"} << 3 << "@/gone";
        // A loop has no last target, so the entry's own path is given back, spelled as the program
        // was told it and not by its real name.
        QTest::newRow("loop") << QStringList{"com3", "@/a", "a", "@/com3"} << 3 << "%/com3";
        QTest::newRow("an address")
            << QStringList{"com4", "socket://127.0.0.1:7201"} << 4 << "socket://127.0.0.1:7201";
        QTest::newRow("through an entry that holds an address")
            << QStringList{"com5", "com4", "com4", "socket://127.0.0.1:7201"} << 5
            << "socket://127.0.0.1:7201";
        // COM7 has no entry here, so it becomes ttyS6 in the given folder. The link of that name
        // is not followed: the expected path is the link itself.
        QTest::newRow("no entry, the device folder given")
            << QStringList{"ttyS6", "@/dev"} << 7 << "&/ttyS6";
        QTest::newRow("COM0") << QStringList{} << 0 << "";
        QTest::newRow("COM-1") << QStringList{} << -1 << "";
    }
    void portMapFollowsTheWholeChain()
    {
        QFETCH(QStringList, links);
        QFETCH(int, number);
        QFETCH(QString, device);
        PortsDirectory ports;
        // Canonical, since the temporary directory may itself stand behind a link.
        const QString dir = QDir(ports.path()).canonicalPath();
        // An ordinary file is enough as the end of the links, because this test only resolves
        // paths and opens no port.
        QFile real(dir + QStringLiteral("/dev"));
        QVERIFY(real.open(QIODevice::WriteOnly));
        // The list is read in pairs of name and target. The target is stored as the link's text
        // and need not exist, which is how dangling links and socket addresses are made.
        for (qsizetype i = 0; i + 1 < links.size(); i += 2) {
            QString target = links[i + 1];
            target.replace(QLatin1Char('@'), dir);
            QVERIFY(QFile::link(target, dir + QLatin1Char('/') + links[i]));
        }
        device.replace(QLatin1Char('@'), dir).replace(QLatin1Char('%'), ports.path());
        // The system's own devices, where a test gives their folder.
        const bool devicesGiven = device.startsWith(QLatin1Char('&'));
        if (devicesGiven) {
            qputenv("TAVEN9_DEV_DIR", QFile::encodeName(ports.path()));
            device.replace(QLatin1Char('&'), ports.path());
        }
        // The result is kept and the variable removed before comparing. QCOMPARE returns from the
        // function on failure, and the variable would then still be set for the rows after it.
        const QString found = devicePathForPort(number);
        qunsetenv("TAVEN9_DEV_DIR");
        QCOMPARE(found, device);
    }

    void waitLastsItsTimeoutWhenTheCounterWraps()
    {
        Line line;
        QVERIFY(line.open());
        QElapsedTimer clock;
        clock.start();
        // The counter starts 40 below its highest value and reaches 0 after 41 ms, in the middle
        // of the 100 ms wait. A deadline compared as a plain number would end the wait too early
        // or not at all.
        line.link.setTickSource([&clock] { return quint32(0xFFFFFFFFu - 40 + clock.elapsed()); });
        line.send(IntervalRequest);
        QVERIFY(clock.elapsed() >= 95);
        line.answer({IntervalReply}); // and a reply still ends it
        line.send(IntervalRequest);
        QTRY_COMPARE(line.decoded[3].size(), 1);
    }

    void hangUpClosesThePortAndTellsOnce_data()
    {
        QTest::addColumn<bool>("duringWait");
        QTest::newRow("idle") << false;
        QTest::newRow("during a wait") << true;
    }
    void hangUpClosesThePortAndTellsOnce()
    {
        QFETCH(bool, duringWait);
        Line line;
        QVERIFY(line.open());
        const int updatesAfterOpen = line.view.buttonUpdates;
        if (duringWait) {
            // The far end hangs up 10 ms into a wait, so the link has to notice the loss while
            // SendFrame is still running.
            QTimer::singleShot(10, &line.link, [&] { line.peer.hangUp(); });
            line.send(IntervalRequest);
        } else {
            line.peer.hangUp();
        }
        QTRY_VERIFY(!line.link.PortOpen());
        // Leaves time for a second message to turn up; the loss must be told once, however often
        // the link meets it.
        QTest::qWait(50);
        QCOMPARE(line.view.messages.size(), 1);
        QVERIFY(
            line.view.messages.first().startsWith(QStringLiteral("串口已断开\r\n串口号：COM3")));
        QVERIFY(line.view.buttonUpdates > updatesAfterOpen);

        // The old terminal is gone for good, so a new one is put behind the same COM3 entry. The
        // same link object has to open it and send again without being rebuilt.
        PtyPeer back; // the device is back
        line.ports.map(3, back.slavePath());
        line.link.OpenPort(QStringLiteral("COM3"), 9600);
        QVERIFY(line.link.PortOpen());
        QByteArray frame = IntervalRequest;
        line.link.SendFrame(frame, 8, 0);
        QCOMPARE(back.readBytes(8), frame);
    }

    // A far end that stops reading fills the driver's output queue; that is no lost device.
    void fullOutputQueueKeepsThePortAndTheBytes()
    {
        Line line;
        QVERIFY(line.open());
        // 5000 requests of 8 bytes make 40000 bytes, sent without waiting while the far end reads
        // nothing.
        constexpr int Requests = 5000;
        for (int i = 0; i < Requests; ++i)
            line.send(IntervalRequest, 3, 0);
        QTest::qWait(50);
        QVERIFY(line.link.PortOpen());
        QVERIFY(line.view.messages.isEmpty());
        const QByteArray all = line.peer.readBytes(Requests * 8, 20000);
        QCOMPARE(all.size(), Requests * 8);
        // Every request is identical, so equal first and last frames, together with the right
        // total, show that the stream still ends on a frame boundary.
        QCOMPARE(all.right(8), all.left(8));
    }

    // Why a device cannot be opened, in the operator's words after its path. "@" stands for
    // the test's own directory, "%pts" for the terminal, "%lock" and "%pid" for its lock file
    // and the process that it names.
    void openFailureSaysWhy_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no such device") << "@/gone"
                                        << "@/gone: 没有这个串口设备";
        // The system's own error text is asked for at run time and not written out, since its
        // wording depends on the system.
        QTest::newRow("a regular file")
            << "@/file"
            << "@/file: 不是串口设备（" + qt_error_string(ENOTTY) + "）";
        QTest::newRow("a directory") << "@"
                                     << "@: 不是串口设备（" + qt_error_string(EISDIR) + "）";
        QTest::newRow("/dev/null") << "/dev/null"
                                   << "/dev/null: 不是串口设备（" + qt_error_string(ENOTTY) + "）";
        // Only the owner or a new rule helps where the group may not use it either; where it
        // may, joining that group does.
        const QString owner =
            QStringLiteral("%pts: 没有权限使用该串口（设备属于用户 root，组 %group，"
                           "权限 %1；请以用户 root 使用，或请管理员用 udev "
                           "规则给它一个可读写的组，如 GROUP=\"dialout\", "
                           "MODE=\"0660\"）");
        // arg() fills only %1, the mode; word markers such as %pts and %group stay for the test
        // function to replace. With 0620 the group may write but not read, so joining it would not
        // help and the text is the same as for 0000.
        QTest::newRow("mode 000") << "%pts" << owner.arg(QStringLiteral("0000"));
        QTest::newRow("another user's terminal") << "%pts" << owner.arg(QStringLiteral("0620"));
        QTest::newRow("a group the user is not in")
            << "%pts"
            << "%pts: 没有权限使用该串口（请把当前用户加入 dialout 组：sudo adduser $USER "
               "dialout，然后重新登录）";
        QTest::newRow("a device that is no terminal")
            << "/dev/urandom"
            << "/dev/urandom: 不是串口设备：该设备不是终端设备，不能设置波特率（请选择 "
               "/dev/ttyS*、/dev/ttyUSB* 或 /dev/ttyACM* 之类的串口）";
        QTest::newRow("a link loop") << "@/loop"
                                     << "%entry: 符号链接构成循环或层数过多，找不到设备（请用 ls "
                                        "-l 检查并改正这些链接）";
        QTest::newRow("locked by an ended process of another user")
            << "%pts"
            << "%pts: 串口已被其他程序占用（锁文件 %lock，进程号 %pid 已不在运行）";
    }
    void openFailureSaysWhy()
    {
        QFETCH(QString, device);
        QFETCH(QString, reason);
        Line line;
        const QString dir = QDir(line.ports.path()).canonicalPath();
        QFile file(dir + QStringLiteral("/file"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // The open is done as another user, who must be allowed to read and write this file.
        // Otherwise the refusal would be about permissions and not about the file being no serial
        // device.
        QVERIFY(file.setPermissions(file.permissions() | QFile::ReadOther | QFile::WriteOther));
        // Another user must find the ports directory.
        QVERIFY(QFile::setPermissions(line.ports.path(), QFile::permissions(line.ports.path()) |
                                                             QFile::ExeOther | QFile::ReadOther));
        const QString pts = line.peer.slavePath();
        // The preparation below is chosen by the row's name, so a row renamed in the data function
        // has to be renamed here too, or it runs without its setup.
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        const QString lock = serialLockFilePath(pts);
        qint64 pid = 0;
        if (tag == QLatin1String("mode 000")) {
            QVERIFY(QFile::setPermissions(pts, {}));
        } else if (tag == QLatin1String("another user's terminal")) {
            QVERIFY(::chmod(QFile::encodeName(pts).constData(), 0620) == 0);
        } else if (tag == QLatin1String("a group the user is not in")) {
            const group *dialout = ::getgrnam("dialout");
            // Giving a file to another owner needs root, and not every system has this group; the
            // row is skipped in either case. The 0660 set afterwards lets the group read and
            // write, which is why the expected advice is to join it.
            if (!dialout || ::chown(QFile::encodeName(pts).constData(), 0, dialout->gr_gid) != 0)
                QSKIP("no group dialout to give the terminal to");
            QVERIFY(::chmod(QFile::encodeName(pts).constData(), 0660) == 0);
        } else if (tag == QLatin1String("a link loop")) {
            // Two links that point at each other: loop2 leads to loop and loop to loop2. The first
            // may be created while its target does not exist yet.
            QVERIFY(QFile::link(dir + QStringLiteral("/loop2"), dir + QStringLiteral("/loop")));
            QVERIFY(QFile::link(dir + QStringLiteral("/loop"), dir + QStringLiteral("/loop2")));
        } else if (tag.startsWith(QLatin1String("locked"))) {
            if (::geteuid() != 0)
                QSKIP("only root can leave a lock file that this user cannot remove");
            // A real process is started and ended to get a number that no running process holds.
            // The number must be read before the process finishes, because QProcess reports 0
            // afterwards. It becomes the first line of the lock file and later replaces %pid in
            // the expected text.
            QProcess ended;
            ended.start(QStringLiteral("true"));
            QVERIFY(ended.waitForStarted());
            pid = ended.processId();
            QVERIFY(ended.waitForFinished());
            QFile stale(lock);
            QVERIFY(stale.open(QIODevice::WriteOnly));
            stale.write(QByteArray::number(pid) + "\ntaven9\n\n");
        }
        reason.replace(QLatin1String("%entry"), portEntryPath(3));
        struct stat info
        {
        };
        // Read after the preparation, so that the group is the one the terminal has when the open
        // is refused.
        QCOMPARE(::stat(QFile::encodeName(pts).constData(), &info), 0);
        if (const group *g = ::getgrgid(info.st_gid))
            reason.replace(QLatin1String("%group"), QString::fromLocal8Bit(g->gr_name));
        reason.replace(QLatin1String("%pts"), pts)
            .replace(QLatin1String("%lock"), lock)
            .replace(QLatin1String("%pid"), QString::number(pid));
        // "@" is replaced after the word markers, in both strings. For the terminal rows the
        // device becomes the terminal's path, which the COM3 entry then points to.
        device.replace(QLatin1String("%pts"), pts).replace(QLatin1Char('@'), dir);
        reason.replace(QLatin1Char('@'), dir);
        line.ports.map(3, device);
        {
            // Only the open itself runs inside this scope. Removing the lock file and checking the
            // result wait until it has ended.
            const AsAnotherUser user;
            if (!user.ok())
                QSKIP("root cannot be refused the device, and no other user is at hand");
            line.link.OpenPort(QStringLiteral("COM3"), 9600);
        }
        if (pid != 0)
            QFile::remove(lock);
        QVERIFY(!line.link.PortOpen());
        // The complete list is compared: exactly one message, made of the heading, the port, an
        // empty line and the reason.
        QCOMPARE(line.view.messages,
                 QStringList{QStringLiteral("打开串口出错\r\n串口号：COM3\r\n\r\n") + reason});
    }

    void floodBeyondTheCapacityDoesNotStopTheNextRequest()
    {
        Line line;
        QVERIFY(line.open());
        line.send(IntervalRequest);
        // The first request has already timed out, so these bytes belong to no wait. The link
        // keeps 32767 of the 100000, and the check after another 50 ms shows that the buffer does
        // not grow past that.
        line.peer.write(QByteArray(100000, '\x55'));
        QTRY_COMPARE(line.link.RevData().size(), qsizetype(32767));
        QTest::qWait(50);
        QCOMPARE(line.link.RevData().size(), qsizetype(32767));
        QVERIFY(!line.link.ReplyReceived());
        // The next request must start with an empty buffer. If the flood stayed in it, the reply
        // would come behind thousands of other bytes and not be recognised.
        line.answer({IntervalReply});
        line.send(IntervalRequest);
        QTRY_COMPARE(line.decoded[3].size(), 1);
    }
};

// A core application is enough, because RecordingView takes the window's place; its event loop
// drives the timers and the waits.
QTEST_GUILESS_MAIN(TestLink)
#include "tst_link.moc"
