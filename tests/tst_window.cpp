/*
 * Drives the main window through its own controls and checks what the operator sees, which bytes
 * reach the line and what state the link and the search are left in. A test builds its own
 * WindowDriver, which holds the window, the texts of the message boxes and the mapping from port
 * numbers to device paths, so tests share no state. Where bytes matter, a PtyPeer or a SimProcess
 * plays the far end of the line, and its path has to be mapped or opened before a request can go
 * out. Tests about focus, keys and painting first wait until the window is active or exposed.
 * Requests wait in nested event loops, so the timing tests queue their next step before the click
 * that blocks.
 */
#include "baudtable.h"
#include "bytes.h"
#include "expected.h"
#include "lamp.h"
#include "mainwindow.h"
#include "pty.h"
#include "seriallink.h"
#include "simprocess.h"
#include "windowdriver.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

// Every control that takes the focus, in the order Tab visits them.
const QStringList TabOrder = {"txtMonitor", "Command21", "Command20", "Command6",     "Command7",
                              "fhGPRSaddr", "bt",        "Command1",  "cmdClosePort", "cmdOpenPort",
                              "ComboPort",  "Command4",  "Command5",  "TC",           "Command8",
                              "Combt",      "zhsj",      "Command12", "Command16",    "addr",
                              "Command19",  "Command22", "Command23", "protocol",     "Command24",
                              "Command25",  "SNEDTIME",  "Command26", "Command27",    "TC2",
                              "TC3"};

// The width in which a line edit shows its text without scrolling it.
int textRoom(QLineEdit *edit)
{
    // The style option is filled by hand because QLineEdit::initStyleOption() is protected. The
    // style works out the contents rectangle from the rectangle and line width given here, so an
    // edit without a frame has to pass 0.
    QStyleOptionFrame frame;
    frame.initFrom(edit);
    frame.rect = edit->rect();
    frame.lineWidth = edit->hasFrame()
                          ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, edit)
                          : 0;
    const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &frame, edit);
    const QMargins margins = edit->textMargins();
    constexpr int innerMargins = 2 * 2; // what QLineEdit keeps free on either side
    // With contents 60 pixels wide and no text margins this gives 56, the widest text that
    // longTextsFit accepts for such an edit.
    return contents.width() - margins.left() - margins.right() - innerMargins;
}

// The control that has the keyboard focus, by name; an editable box's own text counts as the box.
QString focusedControl(const MainWindow &w)
{
    // Climbs from the focus widget until the parent is the window or a group box. The line edit
    // inside an editable combo box has the combo box as its parent, so the loop goes one step
    // further and returns the combo box's name.
    for (QWidget *at = QApplication::focusWidget(); at; at = at->parentWidget()) {
        QWidget *holder = at->parentWidget();
        if (holder == &w || qobject_cast<QGroupBox *>(holder))
            return at->objectName();
    }
    // Reached when nothing has the focus, when the window itself has it, or when the focus is in
    // another window and the climb runs out of parents.
    return QStringLiteral("(nothing)");
}

// A key pressed on the window as the window system delivers it: to the control with the focus.
void press(MainWindow &w, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // windowHandle() is null until the native window exists. The callers therefore wait for the
    // window to be active and put the focus where they need it before they press.
    QTest::keyClick(w.windowHandle(), key, modifiers);
}

// What a frame paints of itself, border and caption, on a transparent ground; without the
// caption's text if `withText` is false.
QImage paintedFrame(QGroupBox *frame, bool withText)
{
    // The palette is saved and put back at the end, so two calls in a row start from the same
    // frame and their images differ by the caption's text alone.
    const QPalette own = frame->palette();
    if (!withText) {
        QPalette clear = own;
        // The caption keeps its wording and font and loses just its colour, so the gap in the
        // border stays where it is. Emptying the title instead would close the gap and change the
        // border being measured.
        clear.setColor(QPalette::WindowText, Qt::transparent);
        frame->setPalette(clear);
    }
    QImage image(frame->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Empty render flags leave out the children and the window background, which render() draws by
    // default. Otherwise the controls inside the frame would count as border pixels.
    frame->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    frame->setPalette(own);
    return image;
}

} // namespace

// Each private slot is a test, and a slot ending in _data fills the table for its namesake, which
// then runs once a row and reads the columns by name with QFETCH. The class has no data members:
// windows and line peers are locals, so they are also cleaned up when a failed QCOMPARE or QVERIFY
// returns early from the slot.
class TestWindow : public QObject
{
    Q_OBJECT

private slots:
    // Pins down the state before the operator has done anything. Later tests lean on it, for
    // instance on the closed monitor gate, the search index 0 and the preset texts in the boxes.
    void startUp()
    {
        WindowDriver win;
        MainWindow &w = win.w;
        QCOMPARE(win.portControls(), ClosedPort);
        QVERIFY(!w.link().PortOpen());
        QVERIFY(!w.link().AllowMonitor());
        QCOMPARE(w.monitorText(), Notes);
        // Index -1 together with a visible text means that nothing has been chosen: the prompt is
        // loose text in an editable box and no entry of its list.
        for (const char *name : {"bt", "protocol"}) {
            QCOMPARE(win.combo(name)->currentText(), QStringLiteral("请选择"));
            QCOMPARE(win.combo(name)->currentIndex(), -1);
        }
        // COM1 is entry 0 of its list and 9600 is entry 5, yet both indexes are -1. These presets
        // are text as well, so code that looked at the index instead of the text would find no
        // port and no rate here.
        QCOMPARE(win.combo("ComboPort")->currentText(), QStringLiteral("COM1"));
        QCOMPARE(win.combo("ComboPort")->currentIndex(), -1);
        QCOMPARE(win.combo("Combt")->currentText(), QStringLiteral("9600"));
        QCOMPARE(win.combo("Combt")->currentIndex(), -1);
        QVERIFY(!w.search.Timer2.isActive());
        QCOMPARE(w.search.Timer2.interval(), 300);
        // Looks the timer up by object name and compares addresses, so the member has to be the
        // very object that hangs below the window under that name.
        QCOMPARE(w.findChild<QTimer *>(QStringLiteral("Timer2")), &w.search.Timer2);
        // The order counts as well as the values: entry 5 is 9600. Unlike the list of Combt
        // checked below, this table has 56000 and lacks 43000.
        QCOMPARE(BaudTable, (QList<qint32>{300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 56000,
                                           57600, 115200}));
        QCOMPARE(w.search.SearchIndex, quint8(0));
        QVERIFY(win.messages.isEmpty());

        QVERIFY(w.windowTitle().startsWith(QStringLiteral("TAVEN 调试软件 https://")));
        QCOMPARE(w.size(), QSize(497, 541));
        // Equal minimum and maximum sizes are what keeps the window from being resized; the
        // missing minimise and maximise buttons alone would not.
        QCOMPARE(w.minimumSize(), w.maximumSize());
        QVERIFY(!(w.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QCOMPARE(w.windowIcon().availableSizes().value(0), QSize(24, 24));
        // isHidden() is true for a widget that was hidden explicitly, whereas isVisible() would
        // also be false just because a parent is not shown.
        QVERIFY(win.button("Command5")->isHidden());

        // Joins the entries into one string, so a single comparison covers the number, order and
        // wording of the entries and a failure prints the whole list.
        auto items = [&](const char *name) {
            QStringList list;
            for (int i = 0; i < win.combo(name)->count(); ++i)
                list << win.combo(name)->itemText(i);
            return list.join(QLatin1Char(','));
        };
        QCOMPARE(items("ComboPort"), QStringLiteral("COM1,COM2,COM3,COM4,COM5,COM6,COM7,COM8,COM9,"
                                                    "COM10,COM11,COM12,COM13,COM14,COM15,COM16,"
                                                    "COM17,COM18,COM19,COM20"));
        QCOMPARE(items("Combt"),
                 QStringLiteral("300,600,1200,2400,4800,9600,19200,38400,43000,57600,115200"));
        QCOMPARE(
            items("bt"),
            QStringLiteral("300,600,1200,2400,4800,9600,19200,38400,43000,56000,57600,115200"));
        // The baud-rate codes that the command line reads and writes are the entries of bt.
        QStringList codes;
        for (qint32 rate : TransmitterRates)
            codes << QString::number(rate);
        QCOMPARE(items("bt"), codes.join(QLatin1Char(',')));
        QCOMPARE(items("protocol"), QStringLiteral("协议1,协议2"));

        auto *monitor = win.get<QPlainTextEdit>("txtMonitor");
        // The application has no focus widget to compare until the window is active, so this wait
        // has to come before the focus check.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCOMPARE(QApplication::focusWidget(), monitor);
        QCOMPARE(monitor->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QVERIFY(!monitor->isReadOnly());
    }

    // Place and size in pixels (twips / 15), caption or initial text, font and tooltip.
    void controls_data()
    {
        // The row's tag is the control's object name, which controls() uses to find it, so a tag
        // has to match the name exactly.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QRect>("place");
        QTest::addColumn<qreal>("points");
        QTest::addColumn<QString>("tip");
        const qreal win = 14.25;
        // Turns the four figures into pixels by integer division: 240, 840, 2535, 1095 becomes 16,
        // 56, 169, 73. The figures in the table are multiples of 15; a new row should keep to
        // that, as a remainder would be dropped silently.
        auto row = [](const char *name, const char *kind, const char *text, int l, int t, int w,
                      int h, qreal points, const char *tip = "") {
            QTest::newRow(name) << QString::fromLatin1(kind) << QString::fromUtf8(text)
                                << QRect(l / 15, t / 15, w / 15, h / 15) << points
                                << QString::fromUtf8(tip);
        };
        row("Label5", "QLabel", "TAVEN9调试软件", 1440, 120, 4815, 615, 27.75);
        row("Frame1", "QGroupBox", "通迅口", 240, 840, 2535, 1095, 9);
        row("Command1", "QPushButton", "自动查找", 2880, 1200, 1335, 735, win, "请先关闭串口");
        row("Command5", "QPushButton", "Command5", 4440, 960, 615, 375, win);
        row("Command4", "QPushButton", "停止", 4320, 1440, 855, 495, win);
        row("Label1", "QLabel", "站地址", 6240, 1200, 735, 255, 10.5);
        row("addr", "QLineEdit", "0", 6120, 1560, 975, 405, 12,
            "为0时为广播地址操作，需指定设备操作时请输入站号");
        row("Frame3", "QGroupBox", "实时温度", 240, 2160, 3135, 1755, 10.5);
        row("Frame11", "QGroupBox", "自动发送功能", 3720, 2160, 3135, 855, 10.5);
        // An empty text, here and for txtMonitor, switches the text comparison off in controls(),
        // which has no way to read a caption from these two classes.
        row("autosenden", "Lamp", "", 6960, 2520, 375, 375, win, "自动发送：未读取");
        row("Frame12", "QGroupBox", "自动发送协议", 3720, 3120, 3135, 855, 10.5);
        row("Frame5", "QGroupBox", "站地址设置", 240, 4110, 3135, 855, 10.5);
        row("Frame13", "QGroupBox", "自动发送时间间隔（S）", 3720, 4080, 3135, 855, 10.5);
        row("Frame8", "QGroupBox", "温度更新时间(秒）", 240, 5070, 3135, 855, 10.5);
        row("Frame7", "QGroupBox", "波特率", 3735, 5040, 3135, 855, 10.5);
        row("txtMonitor", "QPlainTextEdit", "", 240, 7080, 6675, 975, 9);
        // Positions repeat between rows from here on, such as 120, 360, because geometry() counts
        // from the control's parent and not from the window.
        row("ComboPort", "QComboBox", "COM1", 120, 240, 975, 300, 9);
        row("Combt", "QComboBox", "9600", 1200, 240, 1215, 330, 10.5, "不支持43000");
        row("cmdClosePort", "QPushButton", "关闭", 480, 600, 555, 345, 9);
        row("cmdOpenPort", "QPushButton", "打开", 1440, 600, 585, 345, 9);
        row("TC", "QLineEdit", "当前温度", 240, 360, 1695, 375, win);
        row("TC2", "QLineEdit", "当前温度", 225, 810, 1695, 375, win);
        row("TC3", "QLineEdit", "当前温度", 225, 1260, 1695, 375, win);
        row("Command8", "QPushButton", "读取", 2160, 360, 855, 375, win);
        row("Command19", "QPushButton", "打开", 120, 360, 855, 375, win);
        row("Command22", "QPushButton", "关闭", 1080, 360, 855, 375, win);
        row("Command23", "QPushButton", "读取", 2040, 360, 855, 375, win);
        row("Command25", "QPushButton", "设置", 120, 360, 735, 375, win);
        row("protocol", "QComboBox", "请选择", 960, 360, 1215, 330, 10.5, "不支持43000");
        row("Command24", "QPushButton", "读取", 2280, 360, 735, 375, win);
        row("Command21", "QPushButton", "设置", 120, 360, 855, 375, win);
        row("fhGPRSaddr", "QLineEdit", "1", 1080, 360, 975, 375, win);
        row("Command20", "QPushButton", "读取", 2160, 360, 855, 375, win);
        row("Command27", "QPushButton", "设置", 120, 360, 855, 375, win);
        row("SNEDTIME", "QLineEdit", "10", 1080, 360, 975, 375, win);
        row("Command26", "QPushButton", "读取", 2160, 360, 855, 375, win);
        row("Command16", "QPushButton", "设置", 120, 360, 855, 375, win);
        row("zhsj", "QLineEdit", "10", 1080, 360, 975, 375, win);
        row("Command12", "QPushButton", "读取", 2160, 360, 855, 375, win);
        row("Command6", "QPushButton", "设置", 120, 360, 735, 375, win);
        row("bt", "QComboBox", "请选择", 960, 360, 1215, 330, 10.5, "不支持43000");
        row("Command7", "QPushButton", "读取", 2280, 360, 735, 375, win);
    }

    void controls()
    {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(QRect, place);
        QFETCH(qreal, points);
        QFETCH(QString, tip);
        WindowDriver win;
        // The lookup asks for a plain QWidget so that one line serves every kind of control; the
        // class itself is checked by name on the next line, where a subclass would fail.
        QWidget *control = win.get<QWidget>(QTest::currentDataTag());
        QCOMPARE(QString::fromLatin1(control->metaObject()->className()), kind);
        QCOMPARE(control->geometry(), place);
        QCOMPARE(control->font().family(), QStringLiteral("宋体"));
        QCOMPARE(control->font().pointSizeF(), points);
        QCOMPARE(control->font().bold(), control->objectName() == QLatin1String("Label5"));
        QCOMPARE(control->toolTip(), tip);
        // Stays empty for a class that the chain below does not know. Such a row needs an empty
        // expected text, or the comparison fails.
        QString shown;
        if (auto *label = qobject_cast<QLabel *>(control))
            shown = label->text();
        else if (auto *frame = qobject_cast<QGroupBox *>(control))
            shown = frame->title();
        else if (auto *button = qobject_cast<QPushButton *>(control))
            shown = button->text();
        else if (auto *edit = qobject_cast<QLineEdit *>(control))
            shown = edit->text();
        else if (auto *box = qobject_cast<QComboBox *>(control))
            shown = box->currentText();
        if (!text.isEmpty())
            QCOMPARE(shown, text);
        // The mask drops the vertical part of the alignment, so the check is about horizontal
        // centring and nothing else.
        if (auto *edit = qobject_cast<QLineEdit *>(control))
            QCOMPARE(edit->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        if (auto *box = qobject_cast<QComboBox *>(control))
            QVERIFY(box->isEditable());
    }

    // What a screen reader hears of the lamp and what its tooltip says, for each colour that a
    // reply of the automatic-send state gives; the colour itself stays as it was.
    void lampSaysItsState_data()
    {
        QTest::addColumn<quint32>("colour");
        QTest::addColumn<QString>("says");
        QTest::newRow("not read") << Lamp::NotReadColor << QStringLiteral("自动发送：未读取");
        QTest::newRow("off") << quint32(0x000000) << QStringLiteral("自动发送：已关闭");
        QTest::newRow("on") << quint32(0x0000FF) << QStringLiteral("自动发送：已打开");
        // The colour is the state code times 255: code 0 gives 0x000000, code 1 gives 0x0000FF and
        // code 2 gives 510, or 0x0001FE. The lamp's text has to get the code back from the colour,
        // so 510 must read as state 2 and 65025 as state 255.
        QTest::newRow("code 2") << quint32(2 * 255) << QStringLiteral("自动发送：未知状态 2");
        QTest::newRow("code 255") << quint32(255 * 255) << QStringLiteral("自动发送：未知状态 255");
    }
    void lampSaysItsState()
    {
        QFETCH(quint32, colour);
        QFETCH(QString, says);
        WindowDriver win;
        auto *lamp = win.get<Lamp>(QStringLiteral("autosenden"));
        // Away from the state first, so that a text left over from before shows.
        win.w.setLampColor(colour == 0 ? 0xFF : 0);
        // The colour set just before differs from this one in every row, 0xFF for the row with
        // colour 0 and 0 for the others, so this call is a real change.
        win.w.setLampColor(colour);
        QCOMPARE(lamp->color(), colour);
        QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(lamp);
        QVERIFY(spoken);
        // The name stays the same for every colour and says which lamp it is; the state goes into
        // the description, which has to match the tooltip word for word.
        QCOMPARE(spoken->text(QAccessible::Name), QStringLiteral("自动发送指示灯"));
        QCOMPARE(spoken->text(QAccessible::Description), says);
        QCOMPARE(lamp->toolTip(), says);
    }

    void tabOrder()
    {
        // Follows Qt's focus chain itself instead of pressing keys. Hidden and disabled controls
        // are therefore part of this list, while tabWalksTheOrder leaves them out.
        WindowDriver win;
        const QStringList expected = TabOrder;
        QStringList order;
        QWidget *first = win.get<QWidget>("txtMonitor");
        QWidget *at = first;
        do {
            // The chain links other widgets too, among them labels and the inner parts of compound
            // controls. Those without a name or without Tab focus are skipped.
            if (!at->objectName().isEmpty() && at->focusPolicy() & Qt::TabFocus)
                order << at->objectName();
            at = at->nextInFocusChain();
        } while (at != first && order.size() <= expected.size());
        // The chain is a ring, so the walk normally ends back at the monitor. The size limit stops
        // it one name past the expected 31, which is already enough for this comparison to fail.
        QCOMPARE(order, expected);
    }

    // Tab and Shift+Tab move the focus on from the monitor; its text stays as it was.
    void tabLeavesTheMonitor_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("next");
        QTest::newRow("Tab") << int(Qt::Key_Tab) << int(Qt::NoModifier) << "Command21";
        // Qt reports Shift+Tab as Key_Backtab with the Shift modifier. TC3 is the last name in
        // TabOrder, so going back from the first control has to wrap round to it.
        QTest::newRow("Shift+Tab") << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << "TC3";
    }

    void tabLeavesTheMonitor()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, next);
        WindowDriver win;
        QVERIFY(QTest::qWaitForWindowActive(&win.w));
        QCOMPARE(focusedControl(win.w), QStringLiteral("txtMonitor"));
        press(win.w, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(focusedControl(win.w), next);
        // A text edit inserts a tab character unless it is told to let Tab change the focus, so
        // the focus check alone would not show a stray character in the text.
        QCOMPARE(win.w.monitorText(), Notes);
    }

    // Tab walks every control that can take the focus and comes round to the monitor; Shift+Tab
    // walks the same way back. The hidden button and the disabled port controls are passed over.
    void tabWalksTheOrder_data()
    {
        QTest::addColumn<bool>("forward");
        QTest::addColumn<bool>("portOpen");
        QTest::newRow("Tab, port closed") << true << false;
        QTest::newRow("Shift+Tab, port closed") << false << false;
        QTest::newRow("Tab, port open") << true << true;
    }

    void tabWalksTheOrder()
    {
        QFETCH(bool, forward);
        QFETCH(bool, portOpen);
        PtyPeer pty;
        WindowDriver win;
        if (portOpen)
            QVERIFY(win.open(pty.slavePath()));
        QVERIFY(QTest::qWaitForWindowActive(&win.w));
        // Opening the port may have moved the focus. The expected list starts at the monitor, so
        // the walk has to start there too.
        win.get<QWidget>("txtMonitor")->setFocus(Qt::TabFocusReason);

        // Derived from TabOrder by taking out what cannot have the focus. With the port closed 29
        // of the 31 names remain, with it open 28, and the monitor is then added once more for the
        // way round.
        QStringList expected = TabOrder;
        expected.removeOne("Command5");
        if (portOpen) {
            expected.removeOne("cmdOpenPort");
            expected.removeOne("ComboPort");
        } else {
            expected.removeOne("cmdClosePort");
        }
        // The first entry stays in place because the walk starts at the monitor in both
        // directions: A, B, C becomes A, C, B, and with the monitor added again A, C, B, A.
        if (!forward)
            std::reverse(expected.begin() + 1, expected.end());
        expected << "txtMonitor";

        QStringList walked{focusedControl(win.w)};
        // Stops by count and not on reaching the monitor again, so a focus that gets stuck ends
        // the loop too and shows in the comparison. 30 expected entries take 29 presses.
        while (walked.size() < expected.size()) {
            press(win.w, forward ? Qt::Key_Tab : Qt::Key_Backtab,
                  forward ? Qt::NoModifier : Qt::ShiftModifier);
            walked << focusedControl(win.w);
        }
        QCOMPARE(walked, expected);
        QCOMPARE(win.w.monitorText(), Notes);
    }

    // Return and keypad Enter on the focused button press it, as Space does: "打开" opens the
    // port, a command's button sends its request.
    void enterPressesTheButton_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QByteArray>("request");
        const int none = Qt::NoModifier;
        const int keypad = Qt::KeypadModifier;
        // An empty request marks the rows in which the button under test is the one that opens the
        // port; the test body branches on it.
        QTest::newRow("Return on 打开")
            << "cmdOpenPort" << int(Qt::Key_Return) << none << QByteArray();
        QTest::newRow("keypad Enter on 打开")
            << "cmdOpenPort" << int(Qt::Key_Enter) << keypad << QByteArray();
        // The first byte is 00 because the addr box still holds its initial 0; the tests that set
        // the box to 1 get 01 there.
        QTest::newRow("Return on 读取 of 实时温度")
            << "Command8" << int(Qt::Key_Return) << none << withCrc(hex("00 03 00 28 00 03"));
        QTest::newRow("keypad Enter on 读取 of 站地址设置")
            << "Command20" << int(Qt::Key_Enter) << keypad << withCrc(hex("00 03 00 01 00 01"));
        QTest::newRow("Return on 关闭 of 自动发送功能")
            << "Command22" << int(Qt::Key_Return) << none << withCrc(hex("00 06 00 04 00 00"));
        // The last two bytes before the checksum, 00 0A, are the 10 that the zhsj box holds at the
        // start, so this row also depends on that preset.
        QTest::newRow("Space on 设置 of 温度更新时间")
            << "Command16" << int(Qt::Key_Space) << none << withCrc(hex("00 06 00 02 00 0A"));
    }

    void enterPressesTheButton()
    {
        QFETCH(QString, button);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QByteArray, request);
        PtyPeer pty;
        WindowDriver win;
        // For the open button the port is just mapped to COM3 and left closed, so that the key
        // press does the opening. The other rows need an open port before the key is pressed.
        if (request.isEmpty()) {
            win.ports.map(3, pty.slavePath());
            win.combo("ComboPort")->setEditText(QStringLiteral("COM3"));
        } else {
            QVERIFY(win.open(pty.slavePath()));
        }
        QVERIFY(QTest::qWaitForWindowActive(&win.w));
        win.button(button)->setFocus(Qt::TabFocusReason);
        press(win.w, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // Comparing with an empty list, and not merely testing for emptiness, makes a failure
        // print the text of the box that came up.
        QCOMPARE(win.messages, QStringList());
        if (request.isEmpty())
            QVERIFY(win.w.link().PortOpen());
        else
            QCOMPARE(pty.readBytes(request.size()), request);
    }

    // Return in a text box or in a combo box's text presses no button: nothing goes out and
    // the text stays.
    void enterInABoxSendsNothing_data()
    {
        QTest::addColumn<QString>("box");
        QTest::newRow("addr") << "addr";
        QTest::newRow("zhsj") << "zhsj";
        QTest::newRow("Combt") << "Combt";
        QTest::newRow("bt") << "bt";
    }

    void enterInABoxSendsNothing()
    {
        QFETCH(QString, box);
        PtyPeer pty;
        WindowDriver win;
        QVERIFY(win.open(pty.slavePath()));
        QVERIFY(QTest::qWaitForWindowActive(&win.w));
        // The lookup gives null for the rows that name a plain line edit. For a combo box the keys
        // have to go to the line edit inside it, which holds the text.
        auto *combo = win.w.findChild<QComboBox *>(box);
        QLineEdit *edit = combo ? combo->lineEdit() : win.get<QLineEdit>(box);
        const QString before = edit->text();
        edit->setFocus(Qt::TabFocusReason);
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter})
            press(win.w, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        QCOMPARE(edit->text(), before);
        // The text 9600 in Combt equals entry 5 of its list, so Return could turn the loose text
        // into a choice. Index -1 shows that it did not.
        if (combo)
            QCOMPARE(combo->currentIndex(), -1);
        // The port is open here, so a request set off by one of the two keys would have had a line
        // to go out on.
        QCOMPARE(pty.readAvailable(), QByteArray());
        QCOMPARE(focusedControl(win.w), box);
    }

    // Each frame's top border runs through the middle of its caption and stops either side of
    // the caption's text; no control, inside the frame or beside it, touches any of its borders.
    void frameBorders_data()
    {
        QTest::addColumn<QString>("frame");
        for (const char *name :
             {"Frame1", "Frame3", "Frame5", "Frame7", "Frame8", "Frame11", "Frame12", "Frame13"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void frameBorders()
    {
        QFETCH(QString, frame);
        WindowDriver win;
        QVERIFY(QTest::qWaitForWindowExposed(&win.w));
        auto *box = win.get<QGroupBox>(frame);
        // The two images separate text from border without knowing the style: pixels that differ
        // belong to the caption, and pixels painted in the second image belong to the border.
        const QImage whole = paintedFrame(box, true);
        const QImage border = paintedFrame(box, false);
        QRect ink; // where the caption's text is painted
        QList<QPoint> lines;
        for (int y = 0; y < whole.height(); ++y) {
            for (int x = 0; x < whole.width(); ++x) {
                // Uniting single pixels grows the smallest rectangle that holds the whole caption
                // text, in the frame's own coordinates.
                if (whole.pixel(x, y) != border.pixel(x, y))
                    ink |= QRect(x, y, 1, 1);
                if (qAlpha(border.pixel(x, y)) > 0)
                    lines << QPoint(x, y);
            }
        }
        QVERIFY(!ink.isEmpty());
        QVERIFY(!lines.isEmpty());
        // Starts at the image height, one past the last row, and drops to the topmost row that has
        // a border pixel.
        int top = whole.height();
        for (const QPoint &at : lines)
            top = std::min(top, at.y());
        // The border has to lie strictly inside the text's height and within 2 pixels of its
        // middle. For text in rows 0 to 12 the middle is 6, so a top border in rows 4 to 8 passes.
        QVERIFY2(top > ink.top() && top < ink.bottom() && std::abs(top - ink.center().y()) <= 2,
                 qPrintable(QStringLiteral("top border at %1, caption from %2 to %3")
                                .arg(top)
                                .arg(ink.top())
                                .arg(ink.bottom())));
        for (const QPoint &at : lines) {
            // Widening the text rectangle by one column on either side asks for a free pixel
            // between the text and the ends of the border, not just for no overlap.
            QVERIFY2(
                !ink.adjusted(-1, 0, 1, 0).contains(at),
                qPrintable(
                    QStringLiteral("border crosses the caption at %1,%2").arg(at.x()).arg(at.y())));
        }

        // The border pixels are in the frame's coordinates, so each control is moved into them:
        // one at 24, 72 in the window against a frame at 16, 56 is tested at 8, 16.
        const QPoint origin = box->mapTo(&win.w, QPoint());
        for (QWidget *control : win.w.findChildren<QWidget *>()) {
            QWidget *holder = control->parentWidget();
            // Skips hidden controls, the frames themselves and inner parts such as a combo box's
            // line edit, whose parent is neither the window nor a frame. The controls inside the
            // other frames are tested as well.
            if (!control->isVisible() || qobject_cast<QGroupBox *>(control) ||
                (holder != &win.w && !qobject_cast<QGroupBox *>(holder)))
                continue;
            // Touching counts: the control's rectangle and the pixels around it.
            const QRect around = QRect(control->mapTo(&win.w, QPoint()) - origin, control->size())
                                     .adjusted(-1, -1, 1, 1);
            for (const QPoint &at : lines) {
                QVERIFY2(!around.contains(at),
                         qPrintable(QStringLiteral("%1 touches the border at %2,%3")
                                        .arg(control->objectName())
                                        .arg(at.x())
                                        .arg(at.y())));
            }
        }
    }

    // Centred before it is shown, the window stands centred with the frame it gets once shown.
    void centredWithItsFrame()
    {
        // Builds the window directly, because centreOnScreen() has to run before show() in this
        // test. The ports directory is declared first and so outlives the window.
        PortsDirectory ports;
        MainWindow w;
        w.centreOnScreen();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QRect area = w.screen()->availableGeometry();
        // Gives twice the distance from the centre, which keeps half pixels whole. A frame 497
        // wide on an area 1000 wide gives -1 at left 251 and 1 at left 252, so an odd remainder
        // can do no better than 1, and the check allows that much.
        auto offCentre = [&] {
            const QRect whole = w.frameGeometry();
            return QPoint(2 * (whole.left() - area.left()) + whole.width() - area.width(),
                          2 * (whole.top() - area.top()) + whole.height() - area.height());
        };
        // Retries because the window system may add the frame and move the window some time after
        // the window is exposed.
        QTRY_VERIFY2(std::abs(offCentre().x()) <= 1 && std::abs(offCentre().y()) <= 1,
                     qPrintable(QStringLiteral("frame %1,%2 %3x%4 on %5x%6")
                                    .arg(w.frameGeometry().x())
                                    .arg(w.frameGeometry().y())
                                    .arg(w.frameGeometry().width())
                                    .arg(w.frameGeometry().height())
                                    .arg(area.width())
                                    .arg(area.height())));
        // Without a frame around the window, centring the bare window would pass too, so this
        // check makes sure that the case was really tested.
        QVERIFY(w.frameGeometry().size() != w.size());
    }

    // bt never stays on 43000, however it gets there; what the operator typed is never a choice.
    void choiceBoxes_data()
    {
        // The column "how" picks the path: "pick" is a choice from the list, "code" a selection
        // made through the window, "type" a pick followed by typing. The columns index and text
        // are what the box must show afterwards.
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        // Entry 8 of this list is 43000, and choosing it has to end on entry 5, which is 9600. The
        // row after the next asks for the same when the selection comes from a reply.
        QTest::newRow("bt: operator picks 43000") << "bt"
                                                  << "pick" << 8 << "" << 5 << "9600";
        QTest::newRow("bt: operator picks 56000") << "bt"
                                                  << "pick" << 9 << "" << 9 << "56000";
        QTest::newRow("bt: a reply selects 8") << "bt"
                                               << "code" << 8 << "" << 5 << "9600";
        QTest::newRow("bt: a reply selects 11") << "bt"
                                                << "code" << 11 << "" << 11 << "115200";
        // The list has 12 entries, so 11 is the last valid index. Code 12 selects nothing and
        // stands in the box as the bare number.
        QTest::newRow("bt: a reply selects 12, outside the list")
            << "bt"
            << "code" << 12 << "" << -1 << "12";
        QTest::newRow("bt: 43000 typed over 2400") << "bt"
                                                   << "type" << 3 << "43000" << -1 << "43000";
        // 9600 is an entry of the list, yet typing it must not select entry 5: a typed text gives
        // index -1 even when it matches.
        QTest::newRow("bt: 9600 typed over 2400") << "bt"
                                                  << "type" << 3 << "9600" << -1 << "9600";
        QTest::newRow("protocol: a reply selects 1") << "protocol"
                                                     << "code" << 1 << "" << 1 << "协议2";
        QTest::newRow("protocol: text typed over 协议1") << "protocol"
                                                         << "type" << 0 << "3" << -1 << "3";
        // The step back from 43000 does not apply to Combt, where entry 8 stays chosen.
        QTest::newRow("Combt: operator picks 43000") << "Combt"
                                                     << "pick" << 8 << "" << 8 << "43000";
        QTest::newRow("Combt: 57600 typed over 1200") << "Combt"
                                                      << "type" << 2 << "57600" << -1 << "57600";
        QTest::newRow("ComboPort: COM3 typed over COM1") << "ComboPort"
                                                         << "type" << 0 << "COM3" << -1 << "COM3";
    }

    void choiceBoxes()
    {
        QFETCH(QString, box);
        QFETCH(QString, how);
        QFETCH(int, choice);
        QFETCH(QString, typed);
        QFETCH(int, index);
        QFETCH(QString, text);
        WindowDriver win;
        QVERIFY(QTest::qWaitForWindowActive(&win.w));
        QComboBox *combo = win.combo(box.toLatin1().constData());
        // For Combt and ComboPort this falls to protocol, which does no harm: their rows never use
        // "code", and the last check skips them.
        const ChoiceField field =
            box == QLatin1String("bt") ? ChoiceField::bt : ChoiceField::protocol;
        if (how == QLatin1String("pick")) {
            win.pick(combo, choice);
        } else if (how == QLatin1String("code")) {
            win.w.select(field, choice);
        } else {
            // Picks an entry first, so that the index is valid before the typing. The -1 expected
            // afterwards then shows that the typing dropped the choice.
            win.pick(combo, choice);
            QCOMPARE(combo->currentIndex(), choice);
            win.type(combo, typed);
            // The box has to have lost the focus by now, so that whatever it does with a typed
            // text on leaving has happened before the checks.
            QVERIFY(!combo->hasFocus());
        }
        QCOMPARE(combo->currentIndex(), index);
        QCOMPARE(combo->currentText(), text);
        // The window's own view of the choice has to agree with the box, also when the answer is
        // that there is none.
        if (box == QLatin1String("bt") || box == QLatin1String("protocol"))
            QCOMPARE(win.w.selectedIndex(field), index);
    }

    // The open button over a real line: the terminal gets the rate from Combt, rounded, 8N1.
    void openAndClose_data()
    {
        QTest::addColumn<QString>("rateText");
        QTest::addColumn<quint32>("rate");
        QTest::newRow("9600") << "9600" << 9600u;
        // Halves go to the even neighbour: 600.5 becomes 600 here, while 601.5 in the next row
        // becomes 602. Plain rounding up would give 601 in this row.
        QTest::newRow("600.5 -> 600") << "600.5" << 600u;
        QTest::newRow("601.5 -> 602") << "601.5" << 602u;
        QTest::newRow("43000 passes unchanged") << "43000" << 43000u;
    }

    void openAndClose()
    {
        QFETCH(QString, rateText);
        QFETCH(quint32, rate);
        PtyPeer pty;
        QVERIFY(pty.isValid());
        WindowDriver win;
        // Maps COM3 to the pseudo-terminal; index 2 on the next line is COM3, as the list starts
        // with COM1 at index 0.
        win.ports.map(3, pty.slavePath());
        win.combo("ComboPort")->setCurrentIndex(2);
        win.combo("Combt")->setEditText(rateText);

        win.click("cmdOpenPort");
        QCOMPARE(win.messages, QStringList());
        QVERIFY(win.w.link().PortOpen());
        // Reads the rate back from the terminal, so it shows what really reached the device and
        // not just what the window asked for.
        QCOMPARE(pty.baudRate(), rate);
        QVERIFY(pty.is8N1());
        QCOMPARE(win.portControls(), OpenedPort);
        QVERIFY(win.w.link().AllowMonitor());
        // Opening by hand leaves the search index at 5 in every row, whatever the rate; it was 0
        // at the start.
        QCOMPARE(win.w.search.SearchIndex, quint8(5));
        QCOMPARE(win.w.monitorText(), Notes);

        // A disabled open button does nothing.
        win.click("cmdOpenPort");
        // A second open of an open port would bring up a box, as openWhileOpen shows, so an empty
        // list means that the click had no effect.
        QVERIFY(win.messages.isEmpty());

        win.click("cmdClosePort");
        QCOMPARE(win.messages, QStringList());
        QVERIFY(!win.w.link().PortOpen());
        QCOMPARE(win.portControls(), ClosedPort);
        // Closing the port leaves the monitor gate as the successful open set it; the gate was
        // closed before that.
        QVERIFY(win.w.link().AllowMonitor());
    }

    // A failed open or a rate that is no number: one box, the port stays closed.
    void openRefused_data()
    {
        // The message column is the beginning of the expected text. Rows that end in a colon and a
        // space stop there because the reason that follows comes from the system.
        QTest::addColumn<QString>("portText");
        QTest::addColumn<QString>("rateText");
        QTest::addColumn<QString>("message");
        QTest::newRow("device missing")
            << "COM7"
            << "9600"
            << "打开串口出错\r\n串口号：COM7\r\n\r\n/nonexistent/taven9-tty: ";
        // A text that gives no port number is named as typed, never as "COM0".
        QTest::newRow("COM is port 0")
            << "COM"
            << "9600"
            << "打开串口出错\r\n串口号：COM\r\n\r\nCOM: 没有这个串口号（从 1 起）";
        QTest::newRow("COMX is port 0")
            << "COMX"
            << "9600"
            << "打开串口出错\r\n串口号：COMX\r\n\r\nCOMX: 没有这个串口号（从 1 起）";
        QTest::newRow("neither COMn nor a path")
            << "ttyUSB0"
            << "9600"
            << "打开串口出错\r\n串口号：ttyUSB0\r\n\r\nttyUSB0: 不是串口号，也不是设备路径";
        QTest::newRow("typed path, missing")
            << "/nonexistent/taven9-tty"
            << "9600"
            << "打开串口出错\r\n串口号：/nonexistent/taven9-tty\r\n\r\n/nonexistent/taven9-tty: ";
        // 3 letters and 400 digits make the 403 characters that the message reports. It shows the
        // first 32 of them, COM and 29 nines, and the shortened form has to appear in both places.
        const QString longPort = QStringLiteral("COM") + QString(400, QLatin1Char('9'));
        const QString shownPort = longPort.left(32) + QStringLiteral("…（共 403 个字符）");
        QTest::newRow("400-digit port number, cut short")
            << longPort << "9600"
            << "打开串口出错\r\n串口号：" + shownPort + "\r\n\r\n" + shownPort +
                   ": 串口号超出范围（1 到 32767）";
        // The rate's box names the rates that can work; 0 still goes to the port, which
        // refuses it.
        const QString rates = QStringLiteral("\r\n请输入 1 到 2147483647 之间的十进制数");
        QTest::newRow("rate empty") << "COM3"
                                    << ""
                                    << "波特率输入有误：未填写" + rates;
        QTest::newRow("rate no number") << "COM3"
                                        << "96OO"
                                        << "波特率输入有误：“96OO”不是数字" + rates;
        // Half a unit above 2147483647 is already out of range, so the limit applies to the number
        // as typed. The next row lies one below the lowest 32-bit value, -2147483648.
        QTest::newRow("rate beyond 32 bits") << "COM3"
                                             << "2147483647.5"
                                             << "波特率输入有误：“2147483647.5”超出范围" + rates;
        QTest::newRow("rate below 32 bits") << "COM3"
                                            << "-2147483649"
                                            << "波特率输入有误：“-2147483649”超出范围" + rates;
        QTest::newRow("rate 0, refused by the port") << "COM3"
                                                     << "0"
                                                     << "打开串口出错\r\n串口号：COM3\r\n\r\n";
    }

    void openRefused()
    {
        QFETCH(QString, portText);
        QFETCH(QString, rateText);
        QFETCH(QString, message);
        PtyPeer pty;
        WindowDriver win;
        win.ports.map(3, pty.slavePath());
        // COM7 leads to a path that does not exist, so the port number is accepted and it is the
        // opening of the device that fails.
        win.ports.map(7, QStringLiteral("/nonexistent/taven9-tty"));
        win.combo("ComboPort")->setEditText(portText);
        win.combo("Combt")->setEditText(rateText);

        win.click("cmdOpenPort");
        QCOMPARE(win.messages.size(), 1);
        QVERIFY2(win.messages[0].startsWith(message), qPrintable(win.messages[0]));
        QVERIFY(win.messages[0].size() > QStringLiteral("打开串口出错\r\n串口号：\r\n\r\n").size());
        QVERIFY(!win.w.link().PortOpen());
        QCOMPARE(win.portControls(), ClosedPort);
        QVERIFY(!win.w.link().AllowMonitor());
        // The index goes from 0 to 5 even though the open was refused, including the rows in which
        // the rate was turned down, while the monitor gate stays closed.
        QCOMPARE(win.w.search.SearchIndex, quint8(5));
        QCOMPARE(win.w.monitorText(), Notes);
    }

    // Only the auto-search can open an open port: it is refused, the port keeps its settings and
    // the monitor gate stays down.
    void openWhileOpen()
    {
        PtyPeer pty;
        WindowDriver win;
        win.ports.map(3, pty.slavePath());
        win.combo("ComboPort")->setEditText(QStringLiteral("COM3"));
        win.click("cmdOpenPort");
        QVERIFY(win.w.link().PortOpen());

        // Calls the link directly, because the open button is disabled while the port is open and
        // a click on it would do nothing.
        win.w.link().OpenPort(QStringLiteral("COM3"), 19200);
        QCOMPARE(win.messages.size(), 1);
        QVERIFY(win.messages[0].startsWith(QStringLiteral("打开串口出错\r\n串口号：COM3\r\n\r\n")));
        QVERIFY(win.w.link().PortOpen());
        // 9600 comes from the first open; had the refused one touched the line, 19200 would stand
        // here.
        QCOMPARE(pty.baudRate(), 9600u);
        // The first open had raised the gate, so the refused one closed it again although the port
        // is still open and its controls still show it as open.
        QVERIFY(!win.w.link().AllowMonitor());
        QCOMPARE(win.portControls(), OpenedPort);
    }

    // Closing the window ends the program, and the port is free for the next one.
    void closingReleasesThePort()
    {
        PtyPeer pty;
        // Held by pointer so that the window can be destroyed in the middle of the test, before
        // the last window tries the port.
        auto first = std::make_unique<WindowDriver>();
        first->ports.map(3, pty.slavePath());
        first->combo("ComboPort")->setEditText(QStringLiteral("COM3"));
        first->click("cmdOpenPort");
        QVERIFY(first->w.link().PortOpen());
        // The end of the event loop further down depends on this application setting, so it is
        // checked as a precondition.
        QVERIFY(qApp->quitOnLastWindowClosed());

        // While the first window holds it, nobody else gets the port.
        WindowDriver other;
        other.ports.map(3, pty.slavePath());
        other.combo("ComboPort")->setEditText(QStringLiteral("COM3"));
        other.click("cmdOpenPort");
        QCOMPARE(other.messages.size(), 1);
        QVERIFY(other.messages.first().startsWith(QStringLiteral("打开串口出错\r\n串口号：COM3")));
        QVERIFY(!other.w.link().PortOpen());
        // The second window has to be closed here. While it was open the first would not be the
        // last window, and closing that one would not end the loop.
        other.w.close();

        // The operator closes the window while the program runs its event loop: the loop ends.
        QSignalSpy lastClosed(qApp, &QGuiApplication::lastWindowClosed);
        // Queued, so that the window closes once exec() is running; a quit asked for before the
        // loop starts would have nothing to end.
        QTimer::singleShot(0, &first->w, &QWidget::close);
        QTimer guard;
        guard.setSingleShot(true);
        // Ends the loop with code 1 after 10 seconds, so a window that fails to end the program
        // gives a failed comparison and not a test that hangs.
        connect(&guard, &QTimer::timeout, qApp, [] { qApp->exit(1); });
        guard.start(10000);
        QCOMPARE(qApp->exec(), 0);
        QCOMPARE(lastClosed.count(), 1);
        // Destroys the first window before the next one opens the port; that open succeeds only if
        // nothing still holds the line.
        first.reset();

        WindowDriver next;
        next.ports.map(3, pty.slavePath());
        next.combo("ComboPort")->setEditText(QStringLiteral("COM3"));
        next.click("cmdOpenPort");
        QCOMPARE(next.messages, QStringList());
        QVERIFY(next.w.link().PortOpen());
    }

    // The longest texts each box shows stand whole in it: every port and rate of the lists, the
    // widest temperatures and numbers, and each monitor line on one line of the monitor.
    void longTextsFit_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("text");
        for (int n = 1; n <= 20; ++n)
            QTest::addRow("ComboPort COM%d", n) << "ComboPort" << QStringLiteral("COM%1").arg(n);
        // Covers the widest rate, a middling one and the Chinese prompt, since Latin digits and
        // Chinese characters differ in width.
        for (const char *box : {"Combt", "bt"}) {
            for (const char *rate : {"115200", "43000", "请选择"})
                QTest::addRow("%s %s", box, rate) << box << QString::fromUtf8(rate);
        }
        QTest::newRow("protocol") << "protocol" << QStringLiteral("协议2");
        for (const char *box : {"TC", "TC2", "TC3"}) {
            for (const char *value : {"-3276.8", "-204.7", " 错误", "当前温度"})
                QTest::addRow("%s %s", box, value) << box << QString::fromUtf8(value);
        }
        QTest::newRow("fhGPRSaddr") << "fhGPRSaddr" << QStringLiteral("65535");
        QTest::newRow("zhsj") << "zhsj" << QStringLiteral("65535");
        QTest::newRow("SNEDTIME") << "SNEDTIME" << QStringLiteral("255");
        QTest::newRow("addr") << "addr" << QStringLiteral("255");
        QTest::newRow("send line")
            << "txtMonitor" << QStringLiteral("发送:\tFF\t06\t00\t05\t00\tFF\tDD\tDD\t\r\n");
        QTest::newRow("probe reply") << "txtMonitor" << ProbeReplyLine;
        QTest::newRow("search line")
            << "txtMonitor" << QStringLiteral("使用115200波特率连接\t\r\n");
    }

    void longTextsFit()
    {
        QFETCH(QString, control);
        QFETCH(QString, text);
        WindowDriver win;
        QVERIFY(QTest::qWaitForWindowExposed(&win.w));
        QWidget *widget = win.get<QWidget>(control.toLatin1().constData());
        // The monitor is judged by wrapping. It is cleared first so that the line under test is
        // the first block of the document.
        if (auto *monitor = qobject_cast<QPlainTextEdit *>(widget)) {
            win.w.clearMonitor();
            win.w.appendMonitorLine(text);
            QTextBlock line = monitor->document()->firstBlock();
            // The layout of a block may not exist right after the append, so this waits until it
            // has at least one line. The next check wants exactly one, which means no wrapping.
            QTRY_VERIFY(line.layout() && line.layout()->lineCount() > 0);
            QCOMPARE(line.layout()->lineCount(), 1);
            return;
        }
        // Null for a plain line edit, in which case the widget itself is the edit to measure.
        auto *box = qobject_cast<QComboBox *>(widget);
        QLineEdit *edit = box ? box->lineEdit() : qobject_cast<QLineEdit *>(widget);
        QVERIFY(edit);
        // Compares the width in the edit's own font without putting the text into the box, so no
        // choice or change is set off. A text exactly as wide as the room passes.
        QVERIFY2(edit->fontMetrics().horizontalAdvance(text) <= textRoom(edit),
                 qPrintable(QStringLiteral("%1 px of text in %2 px")
                                .arg(edit->fontMetrics().horizontalAdvance(text))
                                .arg(textRoom(edit))));
    }

    // The real box: modal, the window's caption as its title, the text as given, no icon, and
    // one OK button without a picture of its own; OK closes it.
    void messageBox()
    {
        WindowDriver win;
        // An empty sink makes showMessage() put up a real box, which the test needs in order to
        // look at it.
        win.w.setMessageSink({});
        const QString text =
            QStringLiteral("打开串口出错\r\n串口号：COM9\r\n\r\n/dev/ttyS8: 没有这个设备");
        QString seen;
        // Has to be queued before showMessage(), which does not return until the box is closed.
        // The function runs in the box's own event loop, so it may refer to the locals here.
        QTimer::singleShot(0, &win.w, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            QStringList buttons;
            for (QAbstractButton *button : box->buttons())
                buttons << button->text() + (button->icon().isNull() ? "" : " with icon");
            // Gathers the findings into one string, since a failed check inside this function
            // would not stop the test. A differing part shows by its place, and if no box was
            // found the string stays empty.
            seen = QStringLiteral("%1|%2|%3|%4|%5")
                       .arg(box->windowTitle() == win.w.windowTitle() ? "caption" : "other title")
                       .arg(box->isModal() ? "modal" : "modeless")
                       .arg(box->icon() == QMessageBox::NoIcon ? "no icon" : "icon")
                       .arg(buttons.join(QLatin1Char(',')))
                       .arg(box->text() == text ? "text" : box->text());
            // Comes last, because the click closes the box and lets showMessage() return; the
            // properties have to be read before that.
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        });
        win.w.showMessage(text);
        QCOMPARE(seen, QStringLiteral("caption|modal|no icon|OK|text"));
    }

    // After a search has found the transmitter the monitor shows the whole attempt: its send
    // line, the reply and the search line; after many lines the newest is in view.
    void monitorShowsTheNewestLines()
    {
        WindowDriver win;
        QVERIFY(QTest::qWaitForWindowExposed(&win.w));
        auto *box = win.get<QPlainTextEdit>("txtMonitor");
        LinkView &view = win.w;
        // The cursor rectangle at the start of the block has to lie wholly inside the viewport, so
        // a line that is cut off at the edge does not count as in view.
        auto inView = [box](int line) {
            QTextCursor at(box->document()->findBlockByNumber(line));
            return box->viewport()->rect().contains(box->cursorRect(at));
        };
        // Clears the notes shown at the start, so that the three lines that follow are numbers 0,
        // 1 and 2.
        view.clearMonitor();
        view.appendMonitorLine(ProbeLine);
        view.appendMonitorLine(ProbeReplyLine);
        view.appendMonitorLine(QStringLiteral("使用9600波特率连接\t\r\n"));
        QTRY_VERIFY(inView(2));
        QVERIFY(inView(0));
        QVERIFY(inView(1));

        for (int i = 0; i < 10; ++i)
            view.appendMonitorLine(QStringLiteral("使用9600波特率连接\t\r\n"));
        QTRY_VERIFY(inView(12));
        QVERIFY(!inView(0));
    }

    // A box that comes up while a search runs (here the operator's own, a hang-up's alike) holds
    // the search: no rate is tried beneath it and no second box piles on; after OK it goes on.
    void searchWaitsWhileABoxIsUp()
    {
        PtyPeer pty;
        WindowDriver win;
        win.ports.map(3, pty.slavePath());
        // The search is held by a box that is really up, so the recorded messages of the driver
        // would not do here.
        win.w.setMessageSink({});
        win.combo("ComboPort")->setEditText(QStringLiteral("COM3"));
        win.click("Command1");
        QCOMPARE(win.w.search.SearchIndex, quint8(0));

        // Stays at -1 until the inner function has run, which tells "not looked yet" from the
        // index 0 that is expected.
        int indexUnderTheBox = -1;
        int boxesUp = 0;
        // The inner timer is set before the click, because the click blocks until its box is
        // closed. The inner function then runs in the box's event loop, reads the state and
        // presses OK. Its 1000 ms are more than three periods of the 300 ms search timer, enough
        // for an unheld search to move on.
        QTimer::singleShot(0, &win.w, [&] {
            // "设置" of the update interval with no number in its box.
            QTimer::singleShot(1000, &win.w, [&] {
                auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                indexUnderTheBox = win.w.search.SearchIndex;
                // Counts the boxes below the window, so a second one piled on the first would give
                // 2.
                boxesUp = int(win.w.findChildren<QMessageBox *>().size());
                if (box)
                    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
            });
            win.get<QLineEdit>("zhsj")->setText(QStringLiteral("abc"));
            win.click("Command16");
        });
        QTRY_VERIFY(indexUnderTheBox >= 0);
        QCOMPARE(indexUnderTheBox, 0);
        QCOMPARE(boxesUp, 1);
        // The index moves on after OK, so the search was held and not ended by the box.
        QTRY_VERIFY(win.w.search.SearchIndex > 0);
        // Stops the search, so that it is not still running when the window and the port's far end
        // go away.
        win.click("Command4");
    }

    // Clicks that come faster than the waits end start their requests inside the waits of those
    // before them; every one goes out. Each click sets the next on a precise timer before it
    // clicks, so the next comes inside the wait that this one starts, as a hand's clicks do.
    void clicksFasterThanTheWaitsEnd_data()
    {
        QTest::addColumn<int>("clicks");
        QTest::addColumn<int>("spacingMs");
        QTest::addColumn<int>("answerAfterMs"); // 0: nothing answers
        QTest::newRow("5 clicks 80 ms apart, nothing answers") << 5 << 80 << 0;
        QTest::newRow("30 clicks 30 ms apart, answers after 150 ms") << 30 << 30 << 150;
    }
    void clicksFasterThanTheWaitsEnd()
    {
        QFETCH(int, clicks);
        QFETCH(int, spacingMs);
        QFETCH(int, answerAfterMs);
        PtyPeer pty;
        SimProcess sim;
        WindowDriver win;
        // Sets the address, which is the first byte, 01, of the request compared below.
        win.setText("addr", QStringLiteral("1"));
        if (answerAfterMs == 0) {
            QVERIFY(win.open(pty.slavePath()));
        } else {
            // The simulator and the window have to run at the same rate. The delay keeps each
            // request waiting long enough for further clicks to fall inside it.
            QVERIFY(sim.start({QStringLiteral("--baud"), QStringLiteral("115200"),
                               QStringLiteral("--delay"), QString::number(answerAfterMs)}));
            QVERIFY(win.open(sim.slavePath(), 115200));
        }
        QList<int> depths;
        int returned = 0;
        // Calls itself through the timer. With 5 clicks the sizes 0 to 3 set another timer and
        // size 4 does not, so exactly 5 run. The click returns only after its request is done, so
        // later clicks run nested inside earlier ones.
        std::function<void()> click = [&] {
            if (depths.size() + 1 < clicks)
                QTimer::singleShot(spacingMs, Qt::PreciseTimer, &win.w, click);
            // Taken before the click, so it is the number of waits already running and not the one
            // that this click starts.
            depths << SerialLink::waitDepth();
            win.clickOnScreen(QStringLiteral("Command8"));
            ++returned;
        };
        QTimer::singleShot(0, &win.w, click);
        // Counts the clicks that have returned, not those that have started, so the nested waits
        // have unwound before the results are checked.
        QTRY_COMPARE_WITH_TIMEOUT(returned, clicks, 30000);
        qInfo() << "wait depth at each click:" << depths;
        // If no click fell inside a wait, the test would have shown nothing, so at least one depth
        // has to be above 0.
        QVERIFY(*std::max_element(depths.begin(), depths.end()) > 0);
        if (answerAfterMs == 0) {
            QByteArray heard;
            // A read takes the bytes off the line, so they are added up over the retries. A
            // request is 8 bytes long, so 5 clicks make 40.
            QTRY_COMPARE((heard += pty.readAvailable()).size(), clicks * 8);
            QCOMPARE(heard, QByteArray::fromHex("01030028000385C3").repeated(clicks));
        } else {
            // Waits for the replies first, as they come last; the requests can then be compared
            // without a wait, and a repeated one would show as a surplus.
            QTRY_COMPARE(sim.stat("replies"), qint64(clicks));
            QCOMPARE(sim.stat("requests"), qint64(clicks));
        }
        QVERIFY(win.messages.isEmpty());
    }

    // Deep in nested waits, the innermost drops only the presses that would send: a request
    // button's and "自动查找". Typing, choosing, "停止" and the port buttons work there as ever.
    void inputInTheDeepestWait()
    {
        PtyPeer pty; // nothing answers
        WindowDriver win;
        win.ports.map(3, pty.slavePath());
        win.setText("addr", QStringLiteral("1"));
        win.combo("ComboPort")->setEditText(QStringLiteral("COM3"));
        auto *zhsj = win.get<QLineEdit>("zhsj");
        QByteArray heard;
        int deepest = 0;
        bool acted = false;
        bool closedThere = false;
        // Clicks on "读取" of the live temperatures, each inside the wait of the one before,
        // until the waits are at their deepest; there the operator does the rest.
        std::function<void()> click = [&] {
            // Collects what has arrived at each click, so the comparison at the end has the bytes
            // in the order in which they were sent.
            heard += pty.readAvailable();
            const int depth = SerialLink::waitDepth();
            deepest = qMax(deepest, depth);
            if (depth < SerialLink::MostNestedWaits) {
                // Set before the click, so that it fires inside the wait which that click starts.
                // In this way each round is one wait deeper until the limit is reached.
                QTimer::singleShot(0, Qt::PreciseTimer, &win.w, click);
                win.clickOnScreen(QStringLiteral("Command8"));
                return;
            }
            acted = true;
            // The two clicks here and the Return and Space on Command20 are the presses that must
            // be dropped; none of them may add a byte to the line.
            win.clickOnScreen(QStringLiteral("Command12"));
            win.clickOnScreen(QStringLiteral("Command1"));
            win.button(QStringLiteral("Command20"))->setFocus();
            QTest::keyClick(win.w.windowHandle(), Qt::Key_Return);
            QTest::keyClick(win.w.windowHandle(), Qt::Key_Space);
            zhsj->setFocus();
            // Selects the old text, so the three digits replace it and the box ends with 234, not
            // with the digits added to 10.
            zhsj->selectAll();
            for (char key : {'2', '3', '4'})
                QTest::keyClick(win.w.windowHandle(), key);
            win.pick(win.combo(QStringLiteral("protocol")), 1);
            win.clickOnScreen(QStringLiteral("Command4"));
            win.clickOnScreen(QStringLiteral("cmdClosePort"));
            // Noted at once, because the next click opens the port again and the end state alone
            // could not show that it had been closed.
            closedThere = !win.w.link().PortOpen();
            win.clickOnScreen(QStringLiteral("cmdOpenPort"));
        };
        // The storm runs inside the search's first probe.
        QTimer::singleShot(0, Qt::PreciseTimer, &win.w, click);
        // The first click of the storm is already queued, so it runs inside the wait of this
        // search's probe and finds a depth above 0.
        win.clickOnScreen(QStringLiteral("Command1"));
        // Both conditions are needed: the depth is also 0 before anything has started, and the
        // operator's actions happen while the waits are still running.
        QTRY_VERIFY_WITH_TIMEOUT(acted && SerialLink::waitDepth() == 0, 30000);
        heard += pty.readAvailable();
        QCOMPARE(deepest, SerialLink::MostNestedWaits);
        QCOMPARE(zhsj->text(), QStringLiteral("234"));
        QCOMPARE(win.combo("protocol")->currentIndex(), 1);
        QVERIFY(!win.w.search.Timer2.isActive());
        QVERIFY(closedThere);
        QVERIFY(win.w.link().PortOpen());
        QCOMPARE(win.portControls(), OpenedPort);
        QVERIFY(win.messages.isEmpty());
        // One probe, one request a click below the deepest wait, and nothing from the presses
        // in it.
        const QByteArray probe = QByteArray::fromHex("0003000000058418");
        const QByteArray temperatures = QByteArray::fromHex("01030028000385C3");
        // With a limit of 4, for example, the probe goes out at depth 0 and the clicks at depths
        // 1, 2 and 3 send one request each, which makes 4. The click that finds depth 4 sends
        // nothing.
        QCOMPARE(heard.size() / 8, qsizetype(SerialLink::MostNestedWaits));
        QCOMPARE(heard, probe + temperatures.repeated(SerialLink::MostNestedWaits - 1));
    }

    // The monitor is read and written with CR LF line ends; an append adds exactly the line.
    void monitor()
    {
        WindowDriver win;
        LinkView &view = win.w;
        const QString send = QStringLiteral("发送:\t01\t03\t00\t28\t00\t03\t85\tC3\t\r\n");
        view.appendMonitorLine(send);
        QCOMPARE(win.w.monitorText(), Notes + send);

        view.clearMonitor();
        QCOMPARE(win.w.monitorText(), QString());

        auto *box = win.get<QPlainTextEdit>("txtMonitor");
        // Typed text without a line end: the next append has to join straight on to it, with no
        // line break put in between. The same line twice shows that repeated lines are kept.
        QTest::keyClicks(box, QStringLiteral("abc"));
        const QString search = QStringLiteral("使用9600波特率连接\t\r\n");
        view.appendMonitorLine(search);
        view.appendMonitorLine(search);
        QCOMPARE(win.w.monitorText(), QStringLiteral("abc") + search + search);
    }
};

// Supplies main() with the application object that widgets need and runs the slots. The moc file
// is included after it because the class with Q_OBJECT is declared in a source file and not in a
// header.
QTEST_MAIN(TestWindow)
#include "tst_window.moc"
