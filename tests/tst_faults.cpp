#include "bytes.h"
#include "expected.h"
#include "framecodec.h"
#include "portlock.h"
#include "resident.h"
#include "simprocess.h"
#include "terminationsignals.h"
#include "windowdriver.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QTimer>
#include <QWindow>
#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

QByteArray noise(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator random(seed);
    random.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

// The live-temperature reply to station 1: 25, 20.1, -0.5.
const QByteArray TemperatureReply = withCrc(QByteArray::fromHex("01030600FA00C9FFFB"));

// Clicks on one button as fast as the event loop turns, through the window system as a mouse
// does, with nobody answering on the line; records how deep the waits went. Each click first
// asks for the next on a timer of its own, since a timer is not fired again inside its own
// handler: so the next click comes inside the wait that this one starts, as a real mouse's do.
struct ClickStorm
{
    ClickStorm(WindowDriver &d, PtyPeer &peer, const char *button, int clicks = -1)
        : window(d.w.windowHandle()), peer(peer), clicks(clicks)
    {
        QPushButton *target = d.button(QString::fromLatin1(button));
        at = target->mapTo(&d.w, target->rect().center());
        QTimer::singleShot(0, window, [this] { click(); });
    }

    void click()
    {
        if (!running)
            return;
        const int depth = SerialLink::waitDepth();
        deepest = qMax(deepest, depth);
        // Where the click's frame stands at each depth: the stack that the waits below it hold.
        const auto frame = quintptr(__builtin_frame_address(0));
        if (depth >= int(frameAt.size()))
            frameAt.resize(depth + 1, 0);
        if (frameAt[depth] == 0 || frame < frameAt[depth])
            frameAt[depth] = frame;
        if (++done == clicks)
            running = false;
        else
            QTimer::singleShot(0, window, [this] { click(); });
        if (peer.isValid())
            peer.readAvailable(); // nobody answers, but the line does not fill up either
        // Straight into the window system, as a mouse's clicks come (QTest's own click would
        // process events after each one, nesting the storm in itself). Clicks 1 ms apart: the
        // window system makes every second one a double click, as it does for a real storm.
        const QPointF global = window->mapToGlobal(QPointF(at));
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
            qt_handleMouseEvent(window, at, global,
                                type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                Qt::LeftButton, type, {}, int(++timestamp));
    }

    QWindow *window;
    PtyPeer &peer;
    int clicks;
    QPoint at;
    bool running = true;
    int done = 0;
    int deepest = 0;
    std::vector<quintptr> frameAt;
    static inline unsigned timestamp = 0;
};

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
        QVERIFY(sim.start(FixedTemps +
                          QStringList{QStringLiteral("--baud"), QStringLiteral("115200"),
                                      QStringLiteral("--bad-crc"), QString::number(DamageEvery)}));
        WindowDriver d;
        d.setText("addr", QStringLiteral("1"));
        QVERIFY(d.open(sim.slavePath(), 115200));
        const QString sendLine = QStringLiteral("发送:\t01\t03\t00\t28\t00\t03\t85\tC3\t\r\n");
        int accepted = 0;
        int refused = 0;
        for (int i = 0; i < Exchanges; ++i) {
            d.click("Command8");
            // On a slow machine the reply may come after the wait: judged once all of it is in.
            QTRY_VERIFY(d.w.link().ReplyReceived() || d.w.link().RevData().size() >= 11);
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

    // Thousands of clicks into waits that nobody answers: each click during a wait would start
    // another inside it. The waits stop at a fixed depth, the clicks beyond it are dropped, and
    // after the storm the next click is answered as usual.
    void clickStormIntoUnansweredWaits()
    {
        WindowDriver d;
        d.setText("addr", QStringLiteral("1"));
        PtyPeer peer;
        QVERIFY(d.open(peer.slavePath()));
        ClickStorm storm(d, peer, "Command8", 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!storm.running, 60000);
        QCOMPARE(storm.done, 5000);
        QCOMPARE(storm.deepest, SerialLink::MostNestedWaits);
        QCOMPARE(SerialLink::waitDepth(), 0);
        QVERIFY(d.messages.isEmpty());
        // The deepest waits hold a small part of the main thread's stack, so that whatever runs
        // in the innermost one (a message box, a decoder, painting) has room.
        const quintptr held = storm.frameAt.front() - storm.frameAt.back();
        rlimit stack{};
        QCOMPARE(getrlimit(RLIMIT_STACK, &stack), 0);
        qInfo("stack: %.1f KiB a nested wait, %.0f KiB for %d; the main thread's limit %.0f KiB",
              held / 1024.0 / SerialLink::MostNestedWaits, held / 1024.0,
              SerialLink::MostNestedWaits, double(stack.rlim_cur) / 1024);
        if (stack.rlim_cur != RLIM_INFINITY)
            QVERIFY(held < stack.rlim_cur / 4);
        QVERIFY(d.w.link().PortOpen());

        peer.readAvailable();
        QTimer::singleShot(20, [&peer] { peer.write(TemperatureReply); });
        d.click("Command8");
        QTRY_COMPARE(d.text("TC"), QStringLiteral("25"));
        QCOMPARE(d.text("TC3"), QStringLiteral("-0.5"));
    }

    // A box that comes up inside the deepest wait of a storm, as a lost device's or a failed
    // search attempt's may, still takes the operator's click or key: it runs an event loop of
    // its own, which the waits leave alone.
    void boxInsideTheDeepestWaitTakesInput_data()
    {
        QTest::addColumn<bool>("mouse");
        QTest::newRow("OK clicked") << true;
        QTest::newRow("Enter pressed") << false;
    }
    void boxInsideTheDeepestWaitTakesInput()
    {
        QFETCH(bool, mouse);
        WindowDriver d;
        d.w.setMessageSink({});
        d.setText("addr", QStringLiteral("1"));
        PtyPeer peer;
        QVERIFY(d.open(peer.slavePath()));
        ClickStorm storm(d, peer, "Command8");
        bool shown = false;
        QTimer trouble; // blocks in the box it shows, so the operator's hand is a timer of its own
        QObject::connect(&trouble, &QTimer::timeout, [&] {
            if (shown || SerialLink::waitDepth() != SerialLink::MostNestedWaits)
                return;
            shown = true;
            d.w.showMessage(QStringLiteral("串口已断开"));
        });
        int depthUnderTheBox = -1;
        bool closedByOperator = false;
        int tries = 0;
        QTimer operatorHand;
        QObject::connect(&operatorHand, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            if (depthUnderTheBox < 0) {
                depthUnderTheBox = SerialLink::waitDepth();
                QObject::connect(box, &QMessageBox::buttonClicked,
                                 [&closedByOperator] { closedByOperator = true; });
            }
            if (++tries > 20) { // the input never got through: close it, and fail below
                box->reject();
                return;
            }
            if (mouse)
                QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
            else
                QTest::keyClick(box, Qt::Key_Return);
        });
        trouble.start(1);
        operatorHand.start(5);
        QTRY_VERIFY_WITH_TIMEOUT(shown && !QApplication::activeModalWidget(), 20000);
        storm.running = false;
        QCOMPARE(depthUnderTheBox, SerialLink::MostNestedWaits);
        QVERIFY(closedByOperator);
        QVERIFY(d.w.link().PortOpen());
    }

    // SIGTERM, SIGINT, SIGHUP or SIGQUIT while the port is open: the program leaves its event loop
    // as it does when the window is closed, also from inside a wait or under a box, and the window
    // takes the port and its lock file with it.
    void signalReleasesThePort_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("when");
        QTest::newRow("SIGTERM while idle") << int(SIGTERM) << "idle";
        QTest::newRow("SIGINT during a wait") << int(SIGINT) << "wait";
        QTest::newRow("SIGHUP under a box") << int(SIGHUP) << "box";
        QTest::newRow("SIGQUIT during a wait") << int(SIGQUIT) << "wait";
    }
    void signalReleasesThePort()
    {
        QFETCH(int, signal);
        QFETCH(QString, when);
        PtyPeer peer;
        auto d = std::make_unique<WindowDriver>();
        QVERIFY(d->open(peer.slavePath()));
        const QString lock = serialLockFilePath(peer.slavePath());
        QVERIFY(QFile::exists(lock));

        const TerminationSignals termination;
        const auto raise = [signal] { ::kill(::getpid(), signal); };
        QTimer::singleShot(0, &d->w, [&] {
            if (when == QLatin1String("idle")) {
                raise();
                return;
            }
            QTimer::singleShot(20, raise);
            if (when == QLatin1String("wait")) {
                d->click("Command8"); // nobody answers
            } else {
                d->w.setMessageSink({});
                d->w.showMessage(QStringLiteral("串口已断开"));
            }
        });
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        guard.start(20000);
        QCOMPARE(qApp->exec(), TerminationSignals::exitStatus(signal));
        QCOMPARE(termination.received(), signal);
        QVERIFY(QFile::exists(lock)); // until the window goes, as when main returns
        d.reset();
        QVERIFY(!QFile::exists(lock));
    }

    // COM9 reaches the device that COM1 names through a chain of links. While one window holds
    // COM1 the other is refused COM9, told why, and the lock and the box name the device itself.
    void deviceHeldThroughAChainOfLinks()
    {
        PtyPeer peer;
        WindowDriver first;
        WindowDriver second; // its ports directory is the one both windows use
        const QString dir = second.ports.path();
        second.ports.map(1, peer.slavePath());
        QVERIFY(QFile::link(dir + QStringLiteral("/com1"), dir + QStringLiteral("/step")));
        second.ports.map(9, dir + QStringLiteral("/step"));
        first.setText("addr", QStringLiteral("1"));
        first.combo("ComboPort")->setEditText(QStringLiteral("COM1"));
        first.click("cmdOpenPort");
        QVERIFY(first.w.link().PortOpen());
        QVERIFY(QFile::exists(serialLockFilePath(peer.slavePath())));

        second.combo("ComboPort")->setEditText(QStringLiteral("COM9"));
        second.click("cmdOpenPort");
        QVERIFY(!second.w.link().PortOpen());
        QCOMPARE(
            second.messages,
            QStringList{
                QStringLiteral("打开串口出错\r\n串口号：COM9\r\n\r\n") + peer.slavePath() +
                QStringLiteral(": 串口已被其他程序占用（进程号 %1，程序 %2）")
                    .arg(QCoreApplication::applicationPid())
                    // the name the system keeps of a process: 15 bytes at most
                    .arg(QFileInfo(QCoreApplication::applicationFilePath()).fileName().left(15))});

        // The first window keeps the line.
        const QByteArray interval = withCrc(hex("010302000A"));
        QTimer::singleShot(20, [&peer, interval] { peer.write(interval); });
        first.setText("zhsj", QStringLiteral("?"));
        first.click("Command12");
        QTRY_COMPARE(first.text("zhsj"), QStringLiteral("10"));
    }

    // Text typed into a field stands as typed in the box that names it: "<b>" is no markup.
    void typedMarkupShownAsTyped()
    {
        WindowDriver d;
        d.w.setMessageSink({});
        const QString typed = QStringLiteral("<b>96<i>00");
        d.combo("Combt")->setEditText(typed);
        QString shown;
        Qt::TextFormat format = Qt::AutoText;
        QTimer::singleShot(0, &d.w, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
            if (label) {
                shown = label->text();
                format = label->textFormat();
            }
            box->accept();
        });
        d.click("cmdOpenPort");
        QCOMPARE(shown, QStringLiteral("波特率输入有误：“<b>96<i>00”不是数字\r\n"
                                       "请输入 1 到 2147483647 之间的十进制数"));
        QCOMPARE(format, Qt::PlainText);
    }

    // Clicks that come while waits are pending start transmissions nested inside them. Each click
    // first asks for the next on a timer of its own, as ClickStorm does, so the next one comes
    // inside the wait that this one starts.
    void burstOfClicksWhileWaiting()
    {
        SimProcess sim;
        QVERIFY(sim.start({QStringLiteral("--baud"), QStringLiteral("115200"),
                           QStringLiteral("--delay"), QStringLiteral("30")}));
        WindowDriver d;
        d.setText("addr", QStringLiteral("1"));
        QVERIFY(d.open(sim.slavePath(), 115200));
        // Reads, and a write of a fixed value: a late reply to one read is decoded under the kind
        // of the next, so a write of a typed field would send what such a reply put there.
        const char *buttons[] = {"Command8",  "Command12", "Command20", "Command7",
                                 "Command23", "Command24", "Command26", "Command22"};
        int clicks = 0;
        int returned = 0;
        int sent = 0;
        int deepest = 0;
        bool bursting = true;
        std::function<void()> click = [&] {
            if (clicks == 300) {
                bursting = false;
                return;
            }
            const char *name = buttons[clicks++ % std::size(buttons)];
            QTimer::singleShot(2, &d.w, click);
            const int depth = SerialLink::waitDepth();
            deepest = qMax(deepest, depth);
            if (depth < SerialLink::MostNestedWaits) // deeper, the press is dropped
                ++sent;
            d.click(name);
            ++returned;
        };
        QTimer::singleShot(0, &d.w, click);
        QTRY_VERIFY_WITH_TIMEOUT(!bursting && returned == clicks, 60000);
        QCOMPARE(returned, 300);
        QVERIFY(deepest > 0); // the clicks came inside the waits of those before them
        QVERIFY(d.messages.isEmpty());
        // Everything settled: every request has had its answer, so nothing late is on the line.
        QTRY_COMPARE(sim.stat("requests"), qint64(sent));
        QTRY_COMPARE(sim.stat("replies"), qint64(sent));
        d.click("Command12");
        QTRY_COMPARE(d.text("zhsj"), QStringLiteral("10"));
        QVERIFY(d.w.link().PortOpen());
    }
};

QTEST_MAIN(TestFaults)
#include "tst_faults.moc"
