/*
 * Runs the tool's window against a simulated transmitter process and checks when a reply is
 * accepted, depending on the baud rate the port was opened at. Each test starts the simulator,
 * opens the window on the device path it offers, sends one fixed probe, then compares the link's
 * state, the monitor text and the simulator's own counters. The simulator has to be running before
 * the window opens, because its path is the port to open. Declared first, it also outlives the
 * window at the end of a test.
 */
#include "expected.h"
#include "replykind.h"
#include "simprocess.h"
#include "windowdriver.h"

#include <QTest>

namespace {

// The window with COM3 mapped to the transmitter and opened at `rate` by its open button; the
// tests check the opening themselves.
struct ToolOnTransmitter : WindowDriver
{
    ToolOnTransmitter(const QString &device, const QString &rate) { open(device, rate.toInt()); }

    void sendProbe()
    {
        QByteArray probe = QByteArray::fromHex("0003000000050000");
        setRequestKind(w.link(), ReplyKind::None); // no decoder: only the monitor shows the reply
        w.link().SendFrame(probe, 8, 100);
    }
};

} // namespace

class TestToolSim : public QObject
{
    Q_OBJECT

private slots:
    void replyAcceptedAtTheTransmittersRate_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("replyLine");
        QTest::newRow("9600") << QStringList() << "9600" << ProbeReplyLine;
        // baud-rate code 4, and the reply complete only after the line time
        QTest::newRow("4800 with line timing")
            << QStringList{QStringLiteral("--baud"), QStringLiteral("4800"),
                           QStringLiteral("--line-timing")}
            << "4800" << QStringLiteral("接收: 01 03 0A 00 FA 00 01 00 0A 00 04 00 00 97 12 \r\n");
    }
    void replyAcceptedAtTheTransmittersRate()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, rate);
        QFETCH(QString, replyLine);
        SimProcess transmitter;
        QVERIFY(transmitter.start(FixedTemps + arguments));
        ToolOnTransmitter tool(transmitter.slavePath(), rate);
        QCOMPARE(tool.messages, QStringList());
        QVERIFY(tool.w.link().PortOpen());

        tool.sendProbe();
        // Polling keeps the event loop running so that the reply can arrive; 5000 ms is only the
        // upper limit, and the wait ends as soon as the reply is accepted.
        QTRY_VERIFY_WITH_TIMEOUT(tool.w.link().ReplyReceived(), 5000);
        QCOMPARE(tool.w.monitorText(), ProbeLine + replyLine);
        QCOMPARE(transmitter.stat("replies"), 1);
    }

    void noReplyAcceptedAtAnotherRate_data()
    {
        QTest::addColumn<QString>("rate");
        QTest::addColumn<bool>("noise");
        QTest::newRow("4800, silent line") << "4800" << false;
        QTest::newRow("19200, silent line") << "19200" << false;
        QTest::newRow("4800, garbage") << "4800" << true;
        QTest::newRow("115200, garbage") << "115200" << true;
    }
    void noReplyAcceptedAtAnotherRate()
    {
        QFETCH(QString, rate);
        QFETCH(bool, noise);
        SimProcess transmitter;
        QStringList arguments = FixedTemps;
        if (noise)
            arguments << QStringLiteral("--mismatch") << QStringLiteral("noise");
        QVERIFY(transmitter.start(arguments));
        ToolOnTransmitter tool(transmitter.slavePath(), rate);
        QVERIFY(tool.w.link().PortOpen());

        tool.sendProbe();
        // All eight probe bytes must be counted as wrong-rate before the checks below mean
        // anything: a missing reply proves nothing while the request is still on its way.
        QTRY_COMPARE_WITH_TIMEOUT(transmitter.stat("wrong_rate_bytes"), 8, 5000);
        if (noise) // the garbage reached the tool and was turned down
            QTRY_VERIFY_WITH_TIMEOUT(!tool.w.link().RevData().isEmpty(), 5000);
        else
            QTest::qWait(200);
        QVERIFY(!tool.w.link().ReplyReceived());
        // Even when garbage has filled the receive buffer, the monitor holds the sent probe alone.
        QCOMPARE(tool.w.monitorText(), ProbeLine);
        QCOMPARE(transmitter.stat("replies"), 0);
    }
};

QTEST_MAIN(TestToolSim)
#include "tst_tool_sim.moc"
