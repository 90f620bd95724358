#include "bytes.h"
#include "expected.h"
#include "monitorlines.h"
#include "simprocess.h"
#include "windowdriver.h"

#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <algorithm>

namespace {

const QString NotFound = QStringLiteral("未找到\r\n请确定硬件连接是否正常\r\n");
// Generous: a whole search takes 3.3 s.
constexpr int SearchTimeoutMs = 15000;

QString searchLine(int rate)
{
    return QStringLiteral("使用%1波特率连接\t\r\n").arg(rate);
}

const QList<int> AllRates{300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 56000, 57600, 115200};

// The window with COM1 (its initial port) mapped to a device of the test's choosing.
//
// A tick that comes while an attempt is still running is dropped, and on a loaded machine an
// attempt can outlast the interval, so the search is followed by its attempts (each ends with
// its search line in the monitor), not by the timer's ticks.
struct Bench : WindowDriver
{
    QSignalSpy ticks{&w.search.Timer2, &QTimer::timeout};
    QList<int> attempts; // the rates of the search lines shown, in order

    Bench()
    {
        QTextDocument *monitor = get<QPlainTextEdit>(QStringLiteral("txtMonitor"))->document();
        QObject::connect(
            monitor, &QTextDocument::contentsChange, [this, monitor](int from, int, int added) {
                static const QRegularExpression line(QStringLiteral("使用(\\d+)波特率连接"));
                // Emptying the document reports its closing block as added.
                const int end = std::min(from + added, monitor->characterCount() - 1);
                QTextCursor inserted(monitor);
                inserted.setPosition(from);
                inserted.setPosition(end, QTextCursor::KeepAnchor);
                auto found = line.globalMatch(inserted.selectedText());
                while (found.hasNext())
                    attempts << found.next().captured(1).toInt();
            });
    }

    int bt() { return get<QComboBox>("bt")->currentIndex(); }
    bool searching() { return w.search.Timer2.isActive(); }
    qint32 portRate() { return w.link().port().rate(); }

    // A whole search, from the click, against a virtual transmitter started with `arguments`
    // on the line's real timing; false if it did not start or the search did not end in time.
    bool searchTransmitter(SimProcess &sim, const QStringList &arguments)
    {
        if (!sim.start(QStringList{QStringLiteral("--line-timing")} + arguments))
            return false;
        ports.map(1, sim.slavePath());
        click("Command1");
        return QTest::qWaitFor([this] { return !searching(); }, SearchTimeoutMs);
    }
};

} // namespace

class TestAutoSearch : public QObject
{
    Q_OBJECT

private slots:
    void findsTheTransmittersRate_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("code");
        QTest::newRow("9600") << 9600 << 5 << 5;
        QTest::newRow("115200") << 115200 << 10 << 11;
        QTest::newRow("2400") << 2400 << 3 << 3;
    }
    void findsTheTransmittersRate()
    {
        QFETCH(int, rate);
        QFETCH(int, index);
        QFETCH(int, code);
        SimProcess sim;
        Bench b;
        QVERIFY(b.searchTransmitter(sim, {QStringLiteral("--baud"), QString::number(rate),
                                          QStringLiteral("--temps"),
                                          QStringLiteral("25.0,20.0,20.0,20.0")}));
        QCOMPARE(b.w.search.SearchIndex, quint8(index));
        QCOMPARE(b.attempts, AllRates.mid(0, index + 1)); // the click made the first attempt
        QCOMPARE(b.text("TC"), QStringLiteral("25"));
        QCOMPARE(b.text("fhGPRSaddr"), QStringLiteral("1"));
        QCOMPARE(b.bt(), code);
        QVERIFY(b.w.link().PortOpen());
        QCOMPARE(b.portRate(), rate);
        QVERIFY(b.messages.isEmpty());
        // The reply to the probe: 25.0, station 1, interval 10, the rate's code, no automatic send.
        const QString receiveLine =
            receiveLineText(withCrc(hex("01030A00FA0001000A00") + char(code) + hex("0000")));
        const QString prompt = ProbeLine + receiveLine + searchLine(rate);
        const QString late = ProbeLine + searchLine(rate) + receiveLine;
        if (rate == 2400) // the line time at 2400 is close to the probe's wait: either order
            QVERIFY2(b.w.monitorText() == prompt || b.w.monitorText() == late,
                     qPrintable(b.w.monitorText()));
        else
            QCOMPARE(b.w.monitorText(), prompt);
        const qsizetype ticksAtTheEnd = b.ticks.size();
        QTest::qWait(700); // no further tick
        QCOMPARE(b.ticks.size(), ticksAtTheEnd);
        QCOMPARE(b.attempts.size(), index + 1);
        QVERIFY(b.w.link().PortOpen());
    }

    void foundAt9600MonitorShowsProbeReplyAndRate()
    {
        SimProcess sim;
        Bench b;
        QVERIFY(b.searchTransmitter(
            sim, {QStringLiteral("--temps"), QStringLiteral("25.0,20.0,20.0,20.0")}));
        QCOMPARE(b.w.monitorText(),
                 ProbeLine + ProbeReplyLine + QStringLiteral("使用9600波特率连接\t\r\n"));
    }

    void tooSlowAt300IsNotFound()
    {
        SimProcess sim;
        Bench b;
        QVERIFY(b.searchTransmitter(sim, {QStringLiteral("--baud"), QStringLiteral("300")}));
        QCOMPARE(b.messages, QStringList{NotFound});
        QCOMPARE(b.text("TC"), QStringLiteral(" "));
    }

    // Two transmitters on the line both answer the probe to station 0; their replies collide
    // and none passes: no station is made up, and the search ends as with none.
    void twoTransmittersAreNotTakenForOne()
    {
        SimProcess sim;
        Bench b;
        QVERIFY(b.searchTransmitter(sim, {QStringLiteral("--stations"), QStringLiteral("1,2")}));
        QCOMPARE(b.messages, QStringList{NotFound});
        QCOMPARE(b.text("TC"), QStringLiteral(" "));
        QCOMPARE(b.text("fhGPRSaddr"), QStringLiteral(" "));
        QCOMPARE(b.bt(), 0);
        QCOMPARE(sim.stat("collisions"), 1);
    }

    void noTransmitterElevenAttemptsThenNotFound()
    {
        Bench b;
        PtyPeer silent;
        b.ports.map(1, silent.slavePath());
        b.click("Command1");
        QTRY_VERIFY_WITH_TIMEOUT(!b.searching(), SearchTimeoutMs);
        QCOMPARE(b.attempts, AllRates);
        QCOMPARE(b.messages, QStringList{NotFound});
        QVERIFY(b.w.link().PortOpen());
        QCOMPARE(silent.baudRate(), 115200u);
        QCOMPARE(b.text("TC"), QStringLiteral(" "));
        QCOMPARE(b.text("fhGPRSaddr"), QStringLiteral(" "));
        QCOMPARE(b.bt(), 0);
        QCOMPARE(b.w.monitorText(), ProbeLine + searchLine(115200));
        // Every attempt sent the probe once.
        QCOMPARE(silent.readAvailable().size(), 11 * 8);
    }

    void portThatCannotBeOpened()
    {
        Bench b;
        b.ports.map(1, QStringLiteral("/nonexistent/tty-for-test"));
        b.click("Command1");
        QTRY_VERIFY_WITH_TIMEOUT(!b.searching(), SearchTimeoutMs);
        QCOMPARE(b.messages.size(), 12);
        for (int i = 0; i < 11; ++i)
            QVERIFY2(
                b.messages[i].startsWith(QStringLiteral("打开串口出错\r\n串口号：COM1\r\n\r\n")),
                qPrintable(b.messages[i]));
        QCOMPARE(b.messages.last(), NotFound);
        QString expected = Notes;
        for (int rate : AllRates)
            expected += searchLine(rate);
        QCOMPARE(b.w.monitorText(), expected);
        QVERIFY(!b.w.link().PortOpen());
    }

    void stopEndsTheSearch()
    {
        Bench b;
        PtyPeer silent;
        b.ports.map(1, silent.slavePath());
        b.click("Command1");
        QTRY_COMPARE_WITH_TIMEOUT(b.attempts.size(), 3, SearchTimeoutMs);
        b.click("Command4");
        QVERIFY(!b.searching());
        QTest::qWait(700);
        QCOMPARE(b.w.search.SearchIndex, quint8(2));
        QVERIFY(b.messages.isEmpty());
        QVERIFY(b.w.link().PortOpen());
        QCOMPARE(silent.baudRate(), 1200u);
    }

    void startAgainDuringASearch()
    {
        SimProcess sim;
        QVERIFY(sim.start({QStringLiteral("--line-timing")}));
        Bench b;
        b.ports.map(1, sim.slavePath());
        b.click("Command1");
        QTRY_COMPARE_WITH_TIMEOUT(b.attempts.size(), 3, SearchTimeoutMs);
        // the attempt at 1200 has gone out; the port is open
        QTRY_VERIFY(b.w.link().PortOpen() && b.portRate() == 1200);
        b.click("Command1");
        // The first open of the new search fails: the port is open, at 1200 still.
        QCOMPARE(b.messages.size(), 1);
        QVERIFY(b.messages.first().startsWith(QStringLiteral("打开串口出错")));
        QVERIFY(!b.w.link().AllowMonitor());
        QCOMPARE(b.portRate(), 1200);
        QCOMPARE(b.w.monitorText(), searchLine(300)); // probe went out unshown, monitor emptied
        QTRY_VERIFY_WITH_TIMEOUT(!b.searching(), SearchTimeoutMs);
        QCOMPARE(b.w.search.SearchIndex, quint8(5));
        QCOMPARE(b.bt(), 5);
    }

    void manualOpenDuringASearchMovesItOn()
    {
        Bench b;
        PtyPeer silent;
        b.ports.map(1, silent.slavePath());
        b.click("Command1");
        QTRY_COMPARE_WITH_TIMEOUT(b.attempts.size(), 2, SearchTimeoutMs);
        QTRY_VERIFY(b.w.link().PortOpen() && silent.baudRate() == 600u); // the attempt at 600
        b.click("cmdClosePort");
        b.click("cmdOpenPort");
        QCOMPARE(b.w.search.SearchIndex, quint8(5));
        QTRY_COMPARE_WITH_TIMEOUT(b.attempts.size(), 3, SearchTimeoutMs);
        QTRY_VERIFY(b.w.link().PortOpen() && silent.baudRate() != 9600u); // the next attempt
        QCOMPARE(b.w.search.SearchIndex, quint8(6));
        QCOMPARE(silent.baudRate(), 19200u);
        QTRY_VERIFY_WITH_TIMEOUT(!b.searching(), SearchTimeoutMs);
        QCOMPARE(b.attempts, (QList<int>{300, 600, 19200, 38400, 56000, 57600, 115200}));
        QCOMPARE(b.messages, QStringList{NotFound});
    }

    // An exception reply is short of the values, but it shows a transmitter answers at this rate.
    void shortReplyEndsTheSearchWithoutReadingPastIt()
    {
        Bench b;
        PtyPeer peer;
        b.ports.map(1, peer.slavePath());
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&peer] {
            const QByteArray request = peer.readAvailable();
            if (request.size() == 8 && peer.baudRate() == 4800)
                peer.write(withCrc(hex("008302")));
        });
        answer.start(2);
        b.click("Command1");
        QTRY_VERIFY_WITH_TIMEOUT(!b.searching(), SearchTimeoutMs);
        QCOMPARE(b.w.search.SearchIndex, quint8(4));
        QCOMPARE(b.text("TC"), QStringLiteral(" "));
        QCOMPARE(b.text("fhGPRSaddr"), QStringLiteral(" "));
        QCOMPARE(b.bt(), 0);
        QVERIFY(b.w.link().PortOpen());
        QVERIFY(b.messages.isEmpty());
    }
};

QTEST_MAIN(TestAutoSearch)
#include "tst_autosearch.moc"
