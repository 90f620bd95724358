/*
 * Drives the main window by control name against a far end on a pseudo-terminal, either the
 * simulator process or a peer that a test scripts byte by byte, and checks the controls, the
 * monitor text and the recorded messages. The far end starts first because the window opens its
 * slave path; then come the inputs, the click and a wait for the outcome. Expected results are
 * written as "control=value", which the tables hold, shown() rebuilds from the window and
 * controlOf() takes apart. A control that a read should fill is usually spoiled first, so that a
 * value left from before cannot pass for the reply.
 */
#include "bytes.h"
#include "framecodec.h"
#include "lamp.h"
#include "mainwindow.h"
#include "monitorlines.h"
#include "pty.h"
#include "replykind.h"
#include "simprocess.h"
#include "windowdriver.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <tuple>

namespace {

// The real window on COM3, its message boxes recorded; the far end is the simulator or a
// scripted peer.
struct Window : WindowDriver
{
    // The new rate is typed between closing and opening, so it is in Combt when cmdOpenPort is
    // handled. Nothing is returned; the caller checks PortOpen() itself.
    void reopen(int rate)
    {
        click(QStringLiteral("cmdClosePort"));
        get<QComboBox>(QStringLiteral("Combt"))->setEditText(QString::number(rate));
        click(QStringLiteral("cmdOpenPort"));
    }

    // "name=what it shows": a text box's text, a combo box's selected index and text, the
    // lamp's colour.
    QString shown(const QString &name)
    {
        // findChild matches type and name together, so null means that the name belongs to another
        // kind of control and the next kind is tried. An index of -1 beside a text means that the
        // text is not one of the entries, as in "bt=-1 12".
        if (auto *box = w.findChild<QComboBox *>(name))
            return QStringLiteral("%1=%2 %3")
                .arg(name)
                .arg(box->currentIndex())
                .arg(box->currentText());
        // Padded to six hex digits, so 0x0000ff reads "0000ff" and not "ff".
        if (auto *lamp = w.findChild<Lamp *>(name))
            return QStringLiteral("%1=%2").arg(name).arg(lamp->color(), 6, 16, QLatin1Char('0'));
        return name + QLatin1Char('=') + get<QLineEdit>(name)->text();
    }
    // Keeps the order of the names, so the result can be compared with a list of expected entries
    // directly.
    QStringList shown(const QStringList &names)
    {
        QStringList all;
        for (const QString &name : names)
            all << shown(name);
        return all;
    }

    // Sets a control as the operator would leave it: text typed, an entry chosen.
    void set(const QString &name, const QString &value)
    {
        // For a combo box the value is an index, not the entry's text: "6" chooses the seventh
        // entry. Text that is no number becomes 0 and would choose the first.
        if (auto *box = w.findChild<QComboBox *>(name))
            box->setCurrentIndex(value.toInt());
        else
            get<QLineEdit>(name)->setText(value);
    }
    // Puts something in a control that no reply would write.
    void spoil(const QString &name)
    {
        if (auto *box = w.findChild<QComboBox *>(name)) {
            // The index goes first: in an editable box, dropping the selection also empties the
            // text, and would wipe out the "?" if it came second.
            box->setCurrentIndex(-1);
            box->setEditText(QStringLiteral("?"));
        } else if (auto *lamp = w.findChild<Lamp *>(name)) {
            // A grey that differs from both colours the tests expect, 0000ff and 000000.
            lamp->setColor(0x404040);
        } else {
            get<QLineEdit>(name)->setText(QStringLiteral("?"));
        }
    }
};

// Takes what stands before the first "=": "bt=5 9600" gives "bt". An entry without "=" comes back
// whole.
QString controlOf(const QString &entry)
{
    return entry.section(QLatin1Char('='), 0, 0);
}

QStringList controlsOf(const QStringList &entries)
{
    QStringList names;
    for (const QString &entry : entries)
        names << controlOf(entry);
    return names;
}

// The simulator at station 7 with automatic send on every 30 s and fixed temperatures.
const QStringList SimSetup = {
    QStringLiteral("--address"),   QStringLiteral("7"),
    QStringLiteral("--auto-send"), QStringLiteral("30"),
    QStringLiteral("--temps"),     QStringLiteral("21.5,25.1,-0.5,-204.8")};

} // namespace

// Each slot with a _data partner runs once per row. The far end and the window are locals of the
// test, so no row inherits another's state, and the far end is declared first so that it outlives
// the window.
class TestDeviceWindow : public QObject
{
    Q_OBJECT

private slots:
    void readButtonShowsTheTransmittersValue_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("shows");
        // One click fills three controls, with the second to fourth of the temperatures in
        // SimSetup; the first, 21.5, appears in none of them. -204.8 is shown as the error text,
        // not as a number.
        QTest::newRow("Command8") << QStringLiteral("Command8")
                                  << QStringList{QStringLiteral("TC=25.1"),
                                                 QStringLiteral("TC2=-0.5"),
                                                 QStringLiteral("TC3=错误")};
        QTest::newRow("Command20")
            << QStringLiteral("Command20") << QStringList{QStringLiteral("fhGPRSaddr=7")};
        // SimSetup gives no interval, baud rate or protocol, so the values expected for zhsj, bt
        // and protocol are the simulator's own defaults.
        QTest::newRow("Command12")
            << QStringLiteral("Command12") << QStringList{QStringLiteral("zhsj=10")};
        QTest::newRow("Command7") << QStringLiteral("Command7")
                                  << QStringList{QStringLiteral("bt=5 9600")};
        QTest::newRow("Command23")
            << QStringLiteral("Command23") << QStringList{QStringLiteral("autosenden=0000ff")};
        QTest::newRow("Command24")
            << QStringLiteral("Command24") << QStringList{QStringLiteral("protocol=0 协议1")};
        QTest::newRow("Command26")
            << QStringLiteral("Command26") << QStringList{QStringLiteral("SNEDTIME=30")};
    }
    void readButtonShowsTheTransmittersValue()
    {
        QFETCH(QString, button);
        QFETCH(QStringList, shows);
        SimProcess sim;
        QVERIFY(sim.start(SimSetup));
        Window window;
        QVERIFY(window.open(sim.slavePath()));
        window.set(QStringLiteral("addr"), QStringLiteral("7"));
        // Without this, a control that already showed the expected value would pass before any
        // reply came.
        for (const QString &entry : shows)
            window.spoil(controlOf(entry));

        window.click(button);
        QTRY_COMPARE(window.shown(controlsOf(shows)), shows);
        // The sent line has tabs between its bytes and the received one spaces; both begin with
        // station 07 and function 03.
        QVERIFY(window.w.monitorText().startsWith(QStringLiteral("发送:\t07\t03\t")));
        QVERIFY(window.w.monitorText().contains(QStringLiteral("接收: 07 03 ")));
        QVERIFY(window.messages.isEmpty());
    }

    // A device path typed into the port box opens it as a COM port's entry would: through a
    // link, as a /dev/serial/by-id name is, and the temperatures come in.
    void typedDevicePathOpensAndReads_data()
    {
        QTest::addColumn<bool>("throughLink");
        QTest::newRow("the device itself") << false;
        QTest::newRow("a link to it") << true;
    }
    void typedDevicePathOpensAndReads()
    {
        QFETCH(bool, throughLink);
        SimProcess sim;
        QVERIFY(sim.start(SimSetup));
        Window window;
        QString typed = sim.slavePath();
        if (throughLink) {
            typed = window.ports.path() + QStringLiteral("/usb-Maker_Adapter_A1-if00-port0");
            QVERIFY(QFile::link(sim.slavePath(), typed));
        }
        // The path is typed and the port opened by hand here, without open(), because the typing
        // is what is being tested.
        window.combo(QStringLiteral("ComboPort"))->setEditText(typed);
        window.click(QStringLiteral("cmdOpenPort"));
        QVERIFY2(window.w.link().PortOpen(), qPrintable(window.messages.join(QLatin1Char('|'))));
        // Through the link too, the port reports the device itself and not the name that was
        // typed.
        QCOMPARE(window.w.link().port().devicePath(), sim.slavePath());
        window.set(QStringLiteral("addr"), QStringLiteral("7"));
        window.spoil(QStringLiteral("TC"));
        window.click(QStringLiteral("Command8"));
        // The expected list stands in extra parentheses, since the preprocessor would otherwise
        // split the macro's arguments at the comma inside the braces.
        QTRY_COMPARE(window.shown(QStringList{QStringLiteral("TC"), QStringLiteral("TC2")}),
                     (QStringList{QStringLiteral("TC=25.1"), QStringLiteral("TC2=-0.5")}));
        QVERIFY(window.messages.isEmpty());
    }

    void setButtonChangesTheTransmitter_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("value"); // "control=value" before the click
        QTest::addColumn<QString>("readButton");
        QTest::addColumn<QString>("shows");
        QTest::newRow("Command16") << QStringLiteral("Command16") << QStringLiteral("zhsj=300")
                                   << QStringLiteral("Command12") << QStringLiteral("zhsj=300");
        // The largest value a 16-bit register holds; 65536 is refused in
        // badInputIsToldAndNothingGoesOut.
        QTest::newRow("Command16, 65535")
            << QStringLiteral("Command16") << QStringLiteral("zhsj=65535")
            << QStringLiteral("Command12") << QStringLiteral("zhsj=65535");
        // 254.5 reaches the transmitter as 254; rounding half up would read back as 255.
        QTest::newRow("Command27")
            << QStringLiteral("Command27") << QStringLiteral("SNEDTIME=254.5")
            << QStringLiteral("Command26") << QStringLiteral("SNEDTIME=254");
        QTest::newRow("Command25")
            << QStringLiteral("Command25") << QStringLiteral("protocol=1")
            << QStringLiteral("Command24") << QStringLiteral("protocol=1 协议2");
        // Needs no input, hence the empty value. SimSetup starts with automatic send on, so a dark
        // lamp afterwards is a real change.
        QTest::newRow("Command22")
            << QStringLiteral("Command22") << QString() << QStringLiteral("Command23")
            << QStringLiteral("autosenden=000000");
    }
    void setButtonChangesTheTransmitter()
    {
        QFETCH(QString, button);
        QFETCH(QString, value);
        QFETCH(QString, readButton);
        QFETCH(QString, shows);
        SimProcess sim;
        QVERIFY(sim.start(SimSetup));
        Window window;
        QVERIFY(window.open(sim.slavePath()));
        window.set(QStringLiteral("addr"), QStringLiteral("7"));
        if (!value.isEmpty())
            window.set(controlOf(value), value.section(QLatin1Char('='), 1));

        window.click(button);
        QTRY_VERIFY(window.w.link().ReplyReceived()); // the echo
        // Spoiled only after the write is answered: the control still holds the typed value, such
        // as 300, and the check below would pass without any read.
        window.spoil(controlOf(shows));
        window.click(readButton);
        QTRY_COMPARE(window.shown(controlOf(shows)), shows);
        QVERIFY(window.messages.isEmpty());
    }

    void automaticSendSwitchesOffAndOn()
    {
        SimProcess sim;
        QVERIFY(sim.start({}));
        Window window;
        QVERIFY(window.open(sim.slavePath()));
        window.set(QStringLiteral("addr"), QStringLiteral("1"));
        const QString lamp = QStringLiteral("autosenden");
        // What a screen reader hears of the lamp follows its colour.
        auto says = [&window, &lamp] {
            QAccessibleInterface *spoken =
                QAccessible::queryAccessibleInterface(window.get<Lamp>(lamp));
            return spoken->text(QAccessible::Name) + QLatin1Char(' ') +
                   spoken->text(QAccessible::Description);
        };
        QCOMPARE(says(), QStringLiteral("自动发送指示灯 自动发送：未读取"));
        // The first Command19 gives a known state whatever the simulator starts with; the last
        // shows that switching off can be undone.
        for (const auto &[button, colour, state] : {std::tuple{"Command19", "0000ff", "已打开"},
                                                    std::tuple{"Command22", "000000", "已关闭"},
                                                    std::tuple{"Command19", "0000ff", "已打开"}}) {
            window.click(QLatin1String(button));
            QTRY_VERIFY(window.w.link().ReplyReceived());
            // The set button may have coloured the lamp itself; from grey, only the read that
            // follows can bring the expected colour.
            window.spoil(lamp);
            window.click(QStringLiteral("Command23"));
            QTRY_COMPARE(window.shown(lamp), lamp + QLatin1Char('=') + QLatin1String(colour));
            QCOMPARE(says(),
                     QStringLiteral("自动发送指示灯 自动发送：") + QString::fromUtf8(state));
        }
    }

    void newStationAddressIsThenUsedByAddr()
    {
        SimProcess sim;
        QVERIFY(sim.start(SimSetup));
        Window window;
        QVERIFY(window.open(sim.slavePath()));
        window.set(QStringLiteral("addr"), QStringLiteral("7"));
        window.set(QStringLiteral("fhGPRSaddr"), QStringLiteral("12"));
        window.click(QStringLiteral("Command21"));
        QTRY_VERIFY(window.w.link().ReplyReceived());

        // the old address no longer answers
        window.spoil(QStringLiteral("zhsj"));
        window.click(QStringLiteral("Command12"));
        // The absence of a reply cannot be polled for, so this waits a fixed time.
        QTest::qWait(300);
        // The echo of Command21 had made this true, so it also shows that a new request clears the
        // flag.
        QVERIFY(!window.w.link().ReplyReceived());
        QCOMPARE(window.shown(QStringLiteral("zhsj")), QStringLiteral("zhsj=?"));

        window.set(QStringLiteral("addr"), QStringLiteral("12"));
        window.spoil(QStringLiteral("fhGPRSaddr"));
        window.click(QStringLiteral("Command20"));
        QTRY_COMPARE(window.shown(QStringLiteral("fhGPRSaddr")), QStringLiteral("fhGPRSaddr=12"));
        // zhsj still shows the "?" from the unanswered read, so 10 can only come from the station
        // under its new address.
        window.click(QStringLiteral("Command12"));
        QTRY_COMPARE(window.shown(QStringLiteral("zhsj")), QStringLiteral("zhsj=10"));
    }

    void newBaudRateTakesEffectAfterTheEcho()
    {
        SimProcess sim;
        QVERIFY(sim.start({}));
        Window window;
        QVERIFY(window.open(sim.slavePath()));
        window.set(QStringLiteral("addr"), QStringLiteral("1"));
        window.set(QStringLiteral("bt"), QStringLiteral("6")); // 19200
        window.click(QStringLiteral("Command6"));
        // The port must not be closed before this: the echo still comes at the old rate, and the
        // transmitter changes over after it.
        QTRY_VERIFY(window.w.link().ReplyReceived());

        window.reopen(19200);
        QVERIFY(window.w.link().PortOpen());
        window.spoil(QStringLiteral("bt"));
        window.click(QStringLiteral("Command7"));
        QTRY_COMPARE(window.shown(QStringLiteral("bt")), QStringLiteral("bt=6 19200"));
        QVERIFY(window.messages.isEmpty());
    }

    // Replies the simulator would not give, from a scripted far end.
    // The reply to a first read comes late, after the update interval's read has gone out: it is
    // shown in the monitor, and it is taken for the interval only when it has the same size.
    void lateReplyToAnotherRead_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("late");
        QTest::addColumn<QStringList>("shows"); // zhsj, fhGPRSaddr, TC afterwards
        // The late reply carries 6 data bytes where the interval read expects 2, so zhsj keeps its
        // "?". TC ends blank, without a temperature; in the other row, where Command8 is not
        // clicked, it keeps its startup text.
        QTest::newRow("the temperatures' three registers: refused")
            << QStringLiteral("Command8") << hex("010300280003")
            << withCrc(hex("01030600FB00C9FFFB"))
            << QStringList{QStringLiteral("zhsj=?"), QStringLiteral("fhGPRSaddr=1"),
                           QStringLiteral("TC= ")};
        // Both reads ask for one register, so the replies are equally long and nothing in the
        // frame tells them apart: the address 7 lands in zhsj, and fhGPRSaddr stays at 1.
        QTest::newRow("the station address's one register: shown as the interval")
            << QStringLiteral("Command20") << hex("010300010001") << withCrc(hex("0103020007"))
            << QStringList{QStringLiteral("zhsj=7"), QStringLiteral("fhGPRSaddr=1"),
                           QStringLiteral("TC=当前温度")};
    }
    void lateReplyToAnotherRead()
    {
        QFETCH(QString, first);
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, late);
        QFETCH(QStringList, shows);
        PtyPeer peer;
        Window window;
        QVERIFY(window.open(peer.slavePath()));
        window.set(QStringLiteral("addr"), QStringLiteral("1"));
        window.spoil(QStringLiteral("zhsj"));
        // The far end answers the first read only once the second is out.
        QByteArray heard;
        QTimer farEnd;
        QObject::connect(&farEnd, &QTimer::timeout, [&] {
            heard += peer.readAvailable();
            // A read request is 6 bytes and a 2-byte CRC, so 16 bytes are both requests. They may
            // arrive in pieces, hence the collecting in heard.
            if (heard.size() < 16)
                return;
            peer.write(late);
            // heard keeps its 16 bytes, so a timer left running would send the reply again every 2
            // ms.
            farEnd.stop();
        });
        farEnd.start(2);
        // Both timers are armed before the first click, so they fire as soon as events are
        // processed, be it during that click or in the wait below.
        QTimer::singleShot(30, [&window] { window.click(QStringLiteral("Command12")); });
        window.click(first);
        QTRY_VERIFY(window.w.link().ReplyReceived());
        const QByteArray interval = withCrc(hex("010300020001"));
        QCOMPARE(heard, withCrc(request) + interval);
        // Only the second request is left in the monitor, followed by the late reply; the line of
        // the first read is gone.
        QCOMPARE(window.w.monitorText(), sendLineText(interval, 8) + receiveLineText(late));
        QCOMPARE(window.shown(
                     {QStringLiteral("zhsj"), QStringLiteral("fhGPRSaddr"), QStringLiteral("TC")}),
                 shows);
        QVERIFY(window.messages.isEmpty());
    }

    void selectionFromAReply_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("shows");
        // Code 8 selects the same entry as code 5 would by its index. Codes 12 (hex 0C) and 2 in
        // the next rows match no entry, so the selection is dropped and the number itself is
        // shown.
        QTest::newRow("bt code 8 ends at 9600")
            << QStringLiteral("Command7") << hex("0103020008") << QStringLiteral("bt=5 9600");
        QTest::newRow("bt code 12 shown as text")
            << QStringLiteral("Command7") << hex("010302000C") << QStringLiteral("bt=-1 12");
        QTest::newRow("protocol code 2 shown as text")
            << QStringLiteral("Command24") << hex("0103020002") << QStringLiteral("protocol=-1 2");
        // Function 83 is 03 with the top bit set, which marks a Modbus exception. The box keeps
        // entry 1, which the test chose beforehand.
        QTest::newRow("exception reply changes nothing")
            << QStringLiteral("Command7") << hex("018302") << QStringLiteral("bt=1 600");
    }
    void selectionFromAReply()
    {
        QFETCH(QString, button);
        QFETCH(QByteArray, reply);
        QFETCH(QString, shows);
        PtyPeer peer;
        Window window;
        QVERIFY(window.open(peer.slavePath()));
        window.set(controlOf(shows), QStringLiteral("1"));
        const QByteArray frame = withCrc(reply);
        // The peer answers by time and does not look at the request. The frame is captured by
        // value, and the window as context cancels the timer if it goes first.
        QTimer::singleShot(10, &window.w, [&peer, frame] { peer.write(frame); });
        window.click(button);
        QTRY_VERIFY(window.w.link().ReplyReceived());
        // Compared once, without waiting: the control must already be up to date when
        // ReplyReceived() turns true.
        QCOMPARE(window.shown(controlOf(shows)), shows);
        QVERIFY(window.w.monitorText().endsWith(receiveLineText(frame))); // shown all the same
    }

    void badInputIsToldAndNothingGoesOut_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        // The address here is valid and only fills the columns; what is missing is a choice in bt,
        // which no test step makes.
        QTest::newRow("no baud rate chosen")
            << QStringLiteral("Command6") << QStringLiteral("addr") << QStringLiteral("1")
            << QStringLiteral("请先选择\r\n");
        QTest::newRow("addr letters")
            << QStringLiteral("Command8") << QStringLiteral("addr") << QStringLiteral("abc")
            << QStringLiteral("站地址输入有误：“abc”不是数字\r\n请输入 0 到 255 之间的十进制数");
        QTest::newRow("zhsj too big")
            << QStringLiteral("Command16") << QStringLiteral("zhsj") << QStringLiteral("65536")
            << QStringLiteral("温度更新时间(秒）输入有误：“65536”超出范围"
                              "\r\n请输入 0 到 65535 之间的十进制数");
    }
    void badInputIsToldAndNothingGoesOut()
    {
        QFETCH(QString, button);
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, message);
        PtyPeer peer;
        Window window;
        QVERIFY(window.open(peer.slavePath()));
        // Taken after opening, so that whatever the monitor holds by then does not count as a
        // result of the click.
        const QString monitor = window.w.monitorText();
        window.set(QStringLiteral("addr"), QStringLiteral("1"));
        // Comes after the valid address, so that the row that tests addr itself replaces the 1
        // with "abc".
        window.set(field, text);
        window.click(button);
        QCOMPARE(window.messages, QStringList{message});
        QCOMPARE(window.shown(QStringLiteral("TC")), QStringLiteral("TC=当前温度"));
        QCOMPARE(window.w.monitorText(), monitor);
        // A refused input must leave no reply awaited, or bytes arriving later could be taken for
        // an answer.
        QCOMPARE(replyKindInForce(window.w.link()), ReplyKind::None);
        QVERIFY(peer.readAvailable().isEmpty());
    }
};

// The tests use widgets and so need the application object that this main creates. The moc file is
// included below because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(TestDeviceWindow)
#include "tst_device_window.moc"
