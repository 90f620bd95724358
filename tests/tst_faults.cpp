#include "bytes.h"
#include "framecodec.h"
#include "simprocess.h"
#include "windowdriver.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTimer>

namespace {

const QString ClosedPort = QStringLiteral("ComboPort E open E close -");
const QString OpenedPort = QStringLiteral("ComboPort - open - close E");

// Resident memory of this process, in KiB.
qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

QByteArray noise(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator random(seed);
    random.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

// The live-temperature reply to station 1: 25, 20.1, -0.5.
const QByteArray TemperatureReply = withCrc(QByteArray::fromHex("01030600FA00C9FFFB"));

} // namespace

class TestFaults : public QObject
{
    Q_OBJECT

private slots:
    void hangUp_data()
    {
        QTest::addColumn<bool>("duringWait");
        QTest::newRow("while idle") << false;
        QTest::newRow("during a wait") << true;
    }
    void hangUp()
    {
        QFETCH(bool, duringWait);
        WindowDriver d;
        d.setText("addr", QStringLiteral("1"));
        auto peer = std::make_unique<PtyPeer>();
        QVERIFY(d.open(peer->slavePath()));
        QCOMPARE(d.portControls(), OpenedPort);
        if (duringWait) {
            QTimer::singleShot(20, [&peer] { peer->hangUp(); });
            d.click("Command8");
        } else {
            peer->hangUp();
        }
        QTRY_COMPARE(d.portControls(), ClosedPort);
        QTest::qWait(100); // the dead line keeps reporting errors; none may reach the operator
        QCOMPARE(d.messages.size(), 1);
        QVERIFY(d.messages.first().startsWith(QStringLiteral("串口已断开")));

        peer = std::make_unique<PtyPeer>(); // the adapter is back
        QVERIFY(d.open(peer->slavePath()));
        QTimer::singleShot(20, [&peer] { peer->write(TemperatureReply); });
        d.click("Command8");
        QTRY_COMPARE(d.text("TC"), QStringLiteral("25"));
    }

    void tenMebibytesOfNoise_data()
    {
        QTest::addColumn<bool>("duringWait");
        QTest::newRow("while idle") << false;
        QTest::newRow("during a wait") << true;
    }
    void tenMebibytesOfNoise()
    {
        QFETCH(bool, duringWait);
        WindowDriver d;
        d.setText("addr", QStringLiteral("1"));
        PtyPeer peer;
        QVERIFY(d.open(peer.slavePath(), 115200));
        const QByteArray mebibyte = noise(1 << 20, 7);
        peer.write(mebibyte); // warms the buffers up
        QTest::qWait(50);
        const qint64 before = residentKiB();
        bool clicked = false;
        auto flood = [&] {
            for (int i = 0; i < 10; ++i) {
                if (i == 5) // the window still answers the operator in the middle of it
                    QTimer::singleShot(0, [&] {
                        d.click("Command12");
                        clicked = true;
                    });
                peer.write(mebibyte);
            }
        };
        if (duringWait) {
            QTimer::singleShot(10, flood);
            d.click("Command8");
        } else {
            flood();
        }
        QTRY_VERIFY(clicked);
        QTest::qWait(100);
        const qint64 growth = residentKiB() - before;
        QVERIFY2(growth < 8 * 1024, qPrintable(QStringLiteral("grew %1 KiB").arg(growth)));
        QCOMPARE(d.w.link().RevData().size(), qsizetype(32767));
        QVERIFY(d.messages.isEmpty());

        peer.readAvailable();
        QTimer::singleShot(20, [&peer] { peer.write(TemperatureReply); });
        d.click("Command8");
        QTRY_COMPARE(d.text("TC3"), QStringLiteral("-0.5"));
        QCOMPARE(d.text("TC2"), QStringLiteral("20.1"));
    }

    // Against the virtual transmitter, with some of its replies damaged on purpose.
    void tenThousandExchanges()
    {
        constexpr int Exchanges = 10000;
        constexpr int DamageEvery = 100;
        SimProcess sim;
        QVERIFY(sim.start({QStringLiteral("--baud"), QStringLiteral("115200"),
                           QStringLiteral("--temps"), QStringLiteral("25.0,25.1,-0.5,-204.8"),
                           QStringLiteral("--bad-crc"), QString::number(DamageEvery)}));
        WindowDriver d;
        d.setText("addr", QStringLiteral("1"));
        QVERIFY(d.open(sim.slavePath(), 115200));
        const QString sendLine = QStringLiteral("发送:\t01\t03\t00\t28\t00\t03\t85\tC3\t\r\n");
        int accepted = 0;
        int refused = 0;
        for (int i = 0; i < Exchanges; ++i) {
            d.click("Command8");
            if (!d.w.link().ReplyReceived())
                QTest::qWait(20); // a slow machine: give a late good reply its chance
            const QString monitor = d.w.monitorText();
            if (d.w.link().ReplyReceived()) {
                ++accepted;
                QCOMPARE(d.text("TC"), QStringLiteral("25.1"));
                QCOMPARE(d.text("TC3"), QStringLiteral("错误"));
                QCOMPARE(monitor.count(QStringLiteral("接收:")), 1);
            } else {
                ++refused;
                QCOMPARE(d.text("TC"), QStringLiteral(" "));
                QCOMPARE(monitor, sendLine);
                QCOMPARE(d.w.link().RevData().size(), 11); // the damaged reply, whole
            }
        }
        const qint64 replies = sim.stat("replies");
        const qint64 damaged = sim.stat("bad_crc");
        qInfo("%d exchanges: %d replies accepted, %d refused; the simulator sent %lld replies, "
              "%lld of them damaged",
              Exchanges, accepted, refused, replies, damaged);
        QCOMPARE(replies, qint64(Exchanges));
        QCOMPARE(damaged, qint64(Exchanges / DamageEvery));
        QCOMPARE(qint64(refused), damaged);
        QCOMPARE(qint64(accepted), replies - damaged);
    }

    // Clicks that come while waits are pending start transmissions nested inside them.
    void burstOfClicksWhileWaiting()
    {
        SimProcess sim;
        QVERIFY(sim.start({QStringLiteral("--baud"), QStringLiteral("115200"),
                           QStringLiteral("--delay"), QStringLiteral("30")}));
        WindowDriver d;
        d.setText("addr", QStringLiteral("1"));
        QVERIFY(d.open(sim.slavePath(), 115200));
        const char *buttons[] = {"Command8",  "Command12", "Command20", "Command7",
                                 "Command23", "Command24", "Command26", "Command16"};
        int clicks = 0;
        int returned = 0;
        QTimer burst;
        burst.setInterval(2);
        QObject::connect(&burst, &QTimer::timeout, [&] {
            if (clicks == 300) {
                burst.stop();
                return;
            }
            const char *name = buttons[clicks++ % std::size(buttons)];
            d.click(name);
            ++returned;
        });
        burst.start();
        QTRY_VERIFY_WITH_TIMEOUT(!burst.isActive() && returned == clicks, 60000);
        QCOMPARE(returned, 300);
        QVERIFY(d.messages.isEmpty());
        // Everything settled: the next request gets its answer as usual.
        QTest::qWait(200);
        d.click("Command12");
        QTRY_COMPARE(d.text("zhsj"), QStringLiteral("10"));
        QVERIFY(d.w.link().portOpen());
    }
};

QTEST_MAIN(TestFaults)
#include "tst_faults.moc"
