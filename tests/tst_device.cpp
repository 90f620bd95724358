#include "bytes.h"
#include "commands.h"
#include "language.h"
#include "linkview.h"
#include "pty.h"
#include "readings.h"
#include "replykind.h"
#include "seriallink.h"
#include "showreading.h"

#include <QTest>
#include <QTimer>
#include <map>

namespace {

// Stands in for the window's controls, keeping the contract of DeviceView: a selection from
// code runs the bt box's 43000 rule, an index outside the list selects nothing and shows the
// number. Every write is logged, so a test sees what changed and in which order.
class FakeWindow : public DeviceView
{
public:
    // at() throws for a field the map doesn't hold, so a command that reads a field without a
    // starting text fails loudly instead of getting an empty string.
    QString text(TextField field) const override { return texts.at(field); }
    // The entry has the form name=value, as in "TC=25"; a blanked field shows as "TC= " with the
    // space it was given.
    void setText(TextField field, const QString &value) override
    {
        log << name(field) + QLatin1Char('=') + value;
        texts[field] = value;
    }
    int selectedIndex(ChoiceField field) const override { return choices.at(field).index; }
    // Logs before it acts, and the 43000 rule calls it again. So select(bt, 8) leaves two entries,
    // "bt=8" and then "bt=5", and ends at index 5, which is 9600.
    void select(ChoiceField field, int index) override
    {
        log << name(field) + QLatin1Char('=') + QString::number(index);
        Choice &choice = choices[field];
        // Covers negative numbers as well as those past the end. With two protocol entries, index
        // 2 gives index -1 and the text "2"; returning here keeps the list from being read out of
        // range.
        if (index < 0 || index >= choice.entries.size()) {
            choice.index = -1;
            choice.text = QString::number(index);
            return;
        }
        choice.index = index;
        choice.text = choice.entries[index];
        // The second call ends there, because 5 is not 8. The protocol list has no such rule.
        if (field == ChoiceField::bt && index == 8)
            select(field, 5);
    }
    void setLampColor(quint32 bgr) override
    {
        // Padded to six hex digits so that colours compare as text: 0xFF is logged as
        // "lamp=0000ff". In BGR order the low byte is red.
        log << QStringLiteral("lamp=%1").arg(bgr, 6, 16, QLatin1Char('0'));
        lamp = bgr;
    }
    // Messages are kept out of the log, so a test can demand one message and at the same time an
    // untouched window.
    void showMessage(const QString &text) override { messages << text; }

    static QString name(TextField field) { return QLatin1String(fieldNames(field).designerName); }
    static QString name(ChoiceField field) { return QLatin1String(fieldNames(field).designerName); }

    // Starts as a box in which nothing has been picked: index -1 and the prompt as its text. A
    // test that needs a selection has to make it.
    struct Choice
    {
        QStringList entries;
        int index = -1;
        QString text = QStringLiteral("请选择");
    };

    // The texts a window shows before anything is typed or read. A test that changes one writes to
    // this map directly, which adds nothing to the log.
    std::map<TextField, QString> texts = {
        {TextField::addr, QStringLiteral("0")},       {TextField::fhGPRSaddr, QStringLiteral("1")},
        {TextField::zhsj, QStringLiteral("10")},      {TextField::SNEDTIME, QStringLiteral("10")},
        {TextField::TC, QStringLiteral("当前温度")},  {TextField::TC2, QStringLiteral("当前温度")},
        {TextField::TC3, QStringLiteral("当前温度")},
    };
    // The position in the bt list is the baud-rate code itself: 5 is 9600, 8 is 43000 and 11, the
    // last, is 115200. Adding or moving an entry would shift the codes that the tests below
    // expect.
    std::map<ChoiceField, Choice> choices = {
        {ChoiceField::bt,
         {QStringLiteral("300,600,1200,2400,4800,9600,19200,38400,43000,56000,57600,115200")
              .split(QLatin1Char(','))}},
        {ChoiceField::protocol, {{QStringLiteral("协议1"), QStringLiteral("协议2")}}},
    };
    quint32 lamp = 0x404040;
    QStringList messages;
    QStringList log;
};

// Drops what the link shows except its messages, because those tell Line::open that something went
// wrong.
class QuietLinkView : public LinkView
{
public:
    void SetButtonState() override {}
    void clearMonitor() override {}
    void appendMonitorLine(const QString &) override {}
    void showMessage(const QString &text) override { messages << text; }

    QStringList messages;
};

// The reference is good whenever this returns: an unknown name ends the whole run in qFatal, so a
// mistyped button in a data table cannot pass unnoticed.
const CommandRow &command(const QString &button)
{
    const CommandRow *row = findCommand(button);
    if (!row)
        qFatal("no button %s", qPrintable(button));
    return *row;
}

// The value field a button reads, if any.
bool sourceField(const CommandRow &row, TextField &field)
{
    // Written even when the result is false, so a caller may use the field only after a true
    // result.
    field = row.text;
    return row.source == ValueSource::Word || row.source == ValueSource::Byte;
}

} // namespace

// Qt Test runs the private slots in order of declaration, initTestCase before the rest, and calls
// a slot once for each row of the _data slot that bears its name.
class TestDevice : public QObject
{
    Q_OBJECT

private:
    // The commands on COM3 with the far end played by the test.
    struct Line
    {
        PortsDirectory ports;
        PtyPeer peer;
        // Has to stand before link, which is given it on construction. Members are built in this
        // order and destroyed in reverse, so the view also outlasts the link.
        QuietLinkView linkView;
        SerialLink link{linkView};
        FakeWindow window;
        float ReplyValue = 0;

        Line()
        {
            // Puts the pseudo-terminal behind port number 3, so that opening "COM3" by name
            // reaches the peer.
            ports.map(3, peer.slavePath());
            // The handler captures this Line by its address, so a Line must stay where it was
            // built; the tests keep it as a local variable and neither copy nor move it.
            registerReadings(
                link, [this](const Reading &reading) { showReading(reading, window, ReplyValue); });
        }
        // Asks for both an open port and no message, because a test that went on after a failed
        // opening would wait for bytes that never come. Tests of a closed port leave this call
        // out.
        bool open()
        {
            link.OpenPort(QStringLiteral("COM3"), 9600);
            return link.PortOpen() && linkView.messages.isEmpty();
        }
        // Takes the path of a real click: the row is looked up by the button's name, and the
        // command reads its values from the window at that moment.
        void click(const QString &button) { runCommand(command(button), link, window); }
    };

    static const QByteArray &autoSendOn() // Command19's frame at station 1
    {
        // Serves as a marker after a refused click. The test then sends Command19 and reads eight
        // bytes; had the refused click sent anything, those bytes would come first and the
        // comparison would fail. It needs "1" in addr.
        static const QByteArray frame = hex("01060004000109CB");
        return frame;
    }

private slots:
    // The device speaks the window's language here: its texts are checked in Chinese.
    void initTestCase() { Language::useChinese(); }

    // Each button of the window has one row, and each request the program names is the button
    // the window's frames give it.
    void everyButtonHasOneRow()
    {
        QSet<QString> buttons;
        for (const CommandRow &row : deviceCommands()) {
            // Has to come before the insertion, or each row would find its own name in the set.
            QVERIFY2(!buttons.contains(QLatin1String(row.button)), row.button);
            buttons << QLatin1String(row.button);
        }
        QCOMPARE(commandRow(Request::Probe).button, "Command5");
        // Entry i belongs to Request(i), so the order is that of the enumeration and 8 goes with
        // value 0. The last value has no entry here; it must be Probe, which is checked on its own
        // above, since 5 is not in the list.
        const int named[] = {8, 20, 21, 12, 16, 7, 6, 23, 19, 22, 26, 27, 24, 25};
        // A request added without its button number stops the build here, before the loop could
        // read past the array.
        static_assert(std::size(named) + 1 == RequestCount);
        for (std::size_t i = 0; i + 1 < RequestCount; ++i)
            QCOMPARE(QLatin1String(commandRow(Request(i)).button),
                     QStringLiteral("Command%1").arg(named[i]));
        // The other direction: the first loop finds names that occur twice, this one finds buttons
        // that have no row. Command5 of the probe is not asked for.
        for (int n : {6, 7, 8, 12, 16, 19, 20, 21, 22, 23, 24, 25, 26, 27})
            QVERIFY2(buttons.contains(QStringLiteral("Command%1").arg(n)),
                     qPrintable(QString::number(n)));
    }

    // The frames as the far end receives them; CRCs from an independent calculation.
    // A request from a row and a value: a fixed row keeps its own value, the probe goes to
    // station 0, a byte-wide value or a code keeps its low byte.
    void requestFromValues_data()
    {
        QTest::addColumn<int>("request");
        QTest::addColumn<int>("station");
        QTest::addColumn<int>("value");
        QTest::addColumn<QByteArray>("frame");
        const auto row = [](const char *name, Request request, int station, int value,
                            const char *frame) {
            // The request travels as an int and is cast back in the test, so the column needs no
            // type of its own.
            QTest::newRow(name) << int(request) << station << value << hex(frame);
        };
        // Station, function, register, then count or value, high byte first. The last two bytes
        // stay zero because buildRequest only leaves room for the CRC; frameOnTheLine sees it
        // filled in. The 99 passed here must not show: the row asks for its own 3 registers from
        // 0x0028.
        row("temperatures", Request::ReadTemperatures, 1, 99, "01 03 00 28 00 03 00 00");
        // Station 7 goes in and 00 comes out, with five registers asked for from register 0.
        row("probe", Request::Probe, 7, 0, "00 03 00 00 00 05 00 00");
        row("address 65535", Request::WriteStationAddress, 255, 65535, "FF 06 00 01 FF FF 00 00");
        // 300 is 0x012C and goes out as 01 2C, so this value is a full word and not a byte.
        row("interval 300", Request::WriteUpdateInterval, 0, 300, "00 06 00 02 01 2C 00 00");
        row("baud code 11", Request::WriteBaudRate, 1, 11, "01 06 00 03 00 0B 00 00");
        row("send interval 255", Request::WriteSendInterval, 1, 255, "01 06 00 05 00 FF 00 00");
        // The value passed is the opposite of the one in the frame, here and in the next row: 0
        // goes in and 1 comes out, then 1 and 0. A row that let the passed value through would
        // fail in both.
        row("automatic send on", Request::AutoSendOn, 1, 0, "01 06 00 04 00 01 00 00");
        row("automatic send off", Request::AutoSendOff, 1, 1, "01 06 00 04 00 00 00 00");
        row("protocol code 1", Request::WriteProtocol, 1, 1, "01 06 00 06 00 01 00 00");
    }
    void requestFromValues()
    {
        QFETCH(int, request);
        QFETCH(int, station);
        QFETCH(int, value);
        QFETCH(QByteArray, frame);
        QCOMPARE(buildRequest(commandRow(Request(request)), quint8(station), quint16(value)),
                 frame);
    }

    void frameOnTheLine_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("addr");
        QTest::addColumn<QString>("value"); // text of the value field, or the selected index
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<ReplyKind>("kind");

        const auto row = [](const char *button, const char *addr, const char *value,
                            const char *frame, ReplyKind kind) {
            // Button, address, value and frame all go into the row's name, because many rows share
            // a button and the name is what a failure reports.
            QTest::addRow("%s addr %s value %s -> %s", button, addr, value, frame)
                << QString::fromUtf8(button) << QString::fromUtf8(addr) << QString::fromUtf8(value)
                << hex(frame) << kind;
        };
        // A read leaves its own kind in force, so that the reply can be decoded. A write leaves
        // None, because its reply is an echo with nothing to show.
        row("Command8", "1", "", "01 03 00 28 00 03 85 C3", ReplyKind::LiveTemperatures);
        row("Command20", "1", "", "01 03 00 01 00 01 D5 CA", ReplyKind::StationAddress);
        row("Command21", "1", "256", "01 06 00 01 01 00 D9 9A", ReplyKind::None);
        row("Command21", "1", "65535", "01 06 00 01 FF FF D9 BA", ReplyKind::None);
        row("Command12", "1", "", "01 03 00 02 00 01 25 CA", ReplyKind::UpdateInterval);
        row("Command16", "0", "10", "00 06 00 02 00 0A A9 DC", ReplyKind::None);
        row("Command16", "1", "300", "01 06 00 02 01 2C 28 47", ReplyKind::None);
        // 255.5 is rounded to 256, sent as 01 00, and fits this field's limit of 65535. In a field
        // that ends at 255 the same text is refused, as badNumberSendsNothingAndChangesNothing
        // shows.
        row("Command16", "1", "255.5", "01 06 00 02 01 00 29 9A", ReplyKind::None);
        row("Command7", "1", "", "01 03 00 03 00 01 74 0A", ReplyKind::BaudRateCode);
        row("Command6", "1", "11", "01 06 00 03 00 0B 38 0D", ReplyKind::None);
        row("Command23", "1", "", "01 03 00 04 00 01 C5 CB", ReplyKind::AutoSendState);
        row("Command19", "1", "", "01 06 00 04 00 01 09 CB", ReplyKind::None);
        row("Command22", "1", "", "01 06 00 04 00 00 C8 0B", ReplyKind::None);
        row("Command26", "1", "", "01 03 00 05 00 01 94 0B", ReplyKind::AutoSendInterval);
        row("Command27", "1", "255", "01 06 00 05 00 FF D9 8B", ReplyKind::None);
        // A half goes to the even neighbour: 2.5 becomes 2 here, and 3.5 becomes 4 in the next
        // row. Rounding halves up would send 3 here.
        row("Command27", "1", "2.5", "01 06 00 05 00 02 18 0A", ReplyKind::None);
        row("Command27", "1", "3.5", "01 06 00 05 00 04 98 08", ReplyKind::None);
        row("Command24", "1", "", "01 03 00 06 00 01 64 0B", ReplyKind::ProtocolCode);
        row("Command25", "1", "1", "01 06 00 06 00 01 A8 0B", ReplyKind::None);
        row("Command20", "0", "", "00 03 00 01 00 01 D4 1B", ReplyKind::StationAddress);
        row("Command20", "2.5", "", "02 03 00 01 00 01 D5 F9", ReplyKind::StationAddress);
        row("Command20", "3.5", "", "04 03 00 01 00 01 D5 9F", ReplyKind::StationAddress);
        // Spaces around the number, a plus sign and a decimal part of zero are all accepted and
        // give station 7.
        row("Command20", " +7.0 ", "", "07 03 00 01 00 01 D5 AC", ReplyKind::StationAddress);
        // Rounds to 0 and is accepted, while -0.6 would round to -1 and is refused: the range
        // applies to the rounded number, not to the text as typed.
        row("Command20", "-0.4", "", "00 03 00 01 00 01 D4 1B", ReplyKind::StationAddress);
        row("Command20", "255", "", "FF 03 00 01 00 01 C0 14", ReplyKind::StationAddress);
    }
    void frameOnTheLine()
    {
        QFETCH(QString, button);
        QFETCH(QString, addr);
        QFETCH(QString, value);
        QFETCH(QByteArray, frame);
        QFETCH(ReplyKind, kind);

        Line line;
        QVERIFY(line.open());
        const CommandRow &row = command(button);
        line.window.texts[TextField::addr] = addr;
        TextField field;
        // A row whose value is fixed or comes from a selection has no text to fill in, and the
        // value column is then empty or holds an index.
        if (sourceField(row, field))
            line.window.texts[field] = value;
        // Goes through select and not straight into the map, so the index and the text of the box
        // agree as they would after a choice in the window.
        if (row.source == ValueSource::Selection)
            line.window.select(row.choice, value.toInt());
        // The selection above has been logged; what is compared below must come from the click
        // alone.
        line.window.log.clear();
        // Without it, a click that forgot to set the kind could pass in the rows that expect None.
        line.link.setRequestKind(99); // a byte that no request sets

        line.click(button);
        QCOMPARE(line.peer.readBytes(8), frame);
        QCOMPARE(replyKindInForce(line.link), kind);
        QVERIFY(line.window.messages.isEmpty());
        // Reading the temperatures first replaces the old ones with a space, so that stale values
        // don't stand while the reply is awaited. No reply comes in this test, so the blanks are
        // all that is logged, and for the other buttons the log stays empty.
        const QStringList blanked = {QStringLiteral("TC= "), QStringLiteral("TC2= "),
                                     QStringLiteral("TC3= ")};
        QCOMPARE(line.window.log, button == QLatin1String("Command8") ? blanked : QStringList());
        // The eight bytes above are the whole request; anything left over would be a second frame
        // or a trailing byte.
        QVERIFY(line.peer.readAvailable().isEmpty());
    }

    void noSelectionRefuses_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("addr");
        QTest::newRow("Command6") << QStringLiteral("Command6") << QStringLiteral("1");
        QTest::newRow("Command25") << QStringLiteral("Command25") << QStringLiteral("1");
        // the missing choice is what the operator is told first
        QTest::newRow("Command6, addr bad too")
            << QStringLiteral("Command6") << QStringLiteral("x");
    }
    void noSelectionRefuses()
    {
        QFETCH(QString, button);
        QFETCH(QString, addr);
        Line line;
        QVERIFY(line.open());
        line.window.texts[TextField::addr] = addr;
        // The protocol box needs no such step for Command25: it starts with index -1.
        line.window.select(ChoiceField::bt, 42); // typed text, no entry: as good as none
        line.window.log.clear();
        // Any kind other than None will do, as long as the refused click can be shown to have left
        // it alone.
        setRequestKind(line.link, ReplyKind::AutoSendInterval);

        line.click(button);
        // Exactly one message, even in the row where addr holds "x": the selection is checked
        // before the number is read, and the click ends there.
        QCOMPARE(line.window.messages, QStringList{QStringLiteral("请先选择\r\n")});
        QCOMPARE(replyKindInForce(line.link), ReplyKind::AutoSendInterval);
        QVERIFY(line.window.log.isEmpty());
        // Puts right the "x" of the last row, since Command19 reads addr too and would be refused
        // as well.
        line.window.texts[TextField::addr] = QStringLiteral("1");
        line.click(QStringLiteral("Command19"));
        QCOMPARE(line.peer.readBytes(8), autoSendOn()); // and nothing went before it
    }

    void portClosedStillSetsKindAndBlanks_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<ReplyKind>("kind");
        QTest::addColumn<QStringList>("log");
        QTest::newRow("Command8") << QStringLiteral("Command8") << ReplyKind::LiveTemperatures
                                  << QStringList{QStringLiteral("TC= "), QStringLiteral("TC2= "),
                                                 QStringLiteral("TC3= ")};
        QTest::newRow("Command16")
            << QStringLiteral("Command16") << ReplyKind::None << QStringList();
    }
    // The port is never opened here. Setting the kind and blanking the temperatures don't depend
    // on it, and neither the window nor the link's view gets a message.
    void portClosedStillSetsKindAndBlanks()
    {
        QFETCH(QString, button);
        QFETCH(ReplyKind, kind);
        QFETCH(QStringList, log);
        Line line;
        line.link.setRequestKind(7); // a byte that no request sets
        line.click(button);
        QCOMPARE(replyKindInForce(line.link), kind);
        QCOMPARE(line.window.log, log);
        QVERIFY(line.window.messages.isEmpty());
        QVERIFY(line.linkView.messages.isEmpty());
        // The peer exists even though the port is closed, so a frame sent by mistake would be
        // found here.
        QVERIFY(line.peer.readAvailable().isEmpty());
    }

    // The message names the field by its caption, says what is wrong with the text (cut short
    // where it is long) and what the field takes.
    void badNumberSendsNothingAndChangesNothing_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");

        struct Field
        {
            TextField field;
            const char *caption;
            qint64 max;
        };
        // The captions are compared character by character, so the brackets count: that of zhsj
        // opens half-width and closes full-width, that of SNEDTIME is full-width on both sides.
        const Field fields[] = {{TextField::addr, "站地址", 255},
                                {TextField::fhGPRSaddr, "站地址设置", 65535},
                                {TextField::zhsj, "温度更新时间(秒）", 65535},
                                {TextField::SNEDTIME, "自动发送时间间隔（S）", 255}};
        const QString empty = QStringLiteral("未填写");
        const auto notANumber = [](const char *shown) {
            return QStringLiteral("“%1”不是数字").arg(QString::fromUtf8(shown));
        };
        const auto outOfRange = [](const QString &shown) {
            return QStringLiteral("“%1”超出范围").arg(shown);
        };
        // Too large even for a double, yet it has to be reported as out of range and not as
        // something that isn't a number. The message shows the first 31 digits and an ellipsis.
        const QString manyNines(400, QLatin1Char('9'));
        for (const Field &f : fields) {
            // The smallest whole number past the limit, so a comparison that is off by one shows.
            const QString over = f.max == 255 ? QStringLiteral("256") : QStringLiteral("65536");
            // Just past the limit before rounding and one past it afterwards: 255.5 becomes 256.
            const QString roundsOver =
                f.max == 255 ? QStringLiteral("255.5") : QStringLiteral("65535.5");
            // Three groups: nothing filled in, text that is no plain decimal number, and numbers
            // outside the range. C's strtod would take "1e3" and "0x10", and a locale with digit
            // grouping "1,000"; the fields take none of them.
            const QList<QPair<QString, QString>> cases = {
                {QString(), empty},
                {QStringLiteral("   "), empty},
                {QStringLiteral("abc"), notANumber("abc")},
                {QStringLiteral("12abc"), notANumber("12abc")},
                {QStringLiteral("1e3"), notANumber("1e3")},
                {QStringLiteral("0x10"), notANumber("0x10")},
                {QStringLiteral("1,000"), notANumber("1,000")},
                {QStringLiteral("1 0"), notANumber("1 0")},
                {QStringLiteral("."), notANumber(".")},
                {QStringLiteral("+"), notANumber("+")},
                {QStringLiteral("１２"), notANumber("１２")},     // full-width digits
                {QStringLiteral("\u0663"), notANumber("\u0663")}, // Arabic-Indic three
                {QStringLiteral("-1"), outOfRange(QStringLiteral("-1"))},
                {QStringLiteral("-0.6"), outOfRange(QStringLiteral("-0.6"))},
                {over, outOfRange(over)},
                {roundsOver, outOfRange(roundsOver)},
                {manyNines, outOfRange(manyNines.left(31) + QStringLiteral("…"))},
            };
            // The row's name holds at most twelve characters of the text, which keeps the 400
            // nines out of it. The message is the caption with the reason, then a second line with
            // the range, such as 0 to 255 for addr.
            for (const auto &c : cases)
                QTest::addRow("%s \"%s\"", qPrintable(FakeWindow::name(f.field)),
                              qPrintable(c.first.left(12)))
                    << int(f.field) << c.first
                    << QString::fromUtf8(f.caption) + QStringLiteral("输入有误：") + c.second +
                           QStringLiteral("\r\n请输入 0 到 %1 之间的十进制数").arg(f.max);
        }
    }
    void badNumberSendsNothingAndChangesNothing()
    {
        QFETCH(int, field);
        QFETCH(QString, text);
        QFETCH(QString, message);
        const TextField bad = TextField(field);
        // addr is read by every button; Command8 shows that the temperatures are kept
        const QString button = bad == TextField::addr         ? QStringLiteral("Command8")
                               : bad == TextField::fhGPRSaddr ? QStringLiteral("Command21")
                               : bad == TextField::zhsj       ? QStringLiteral("Command16")
                                                              : QStringLiteral("Command27");
        const qint64 max = bad == TextField::fhGPRSaddr || bad == TextField::zhsj ? 65535 : 255;

        Line line;
        QVERIFY(line.open());
        // Has to come before the next line. When addr itself is the bad field, its text is
        // overwritten there; otherwise addr must be good, or it would be refused in place of the
        // field under test.
        line.window.texts[TextField::addr] = QStringLiteral("1");
        line.window.texts[bad] = text;
        setRequestKind(line.link, ReplyKind::AutoSendInterval);

        line.click(button);
        QCOMPARE(line.window.messages, QStringList{message});
        // Ties the message to the program's own caption, where the comparison above uses the one
        // written out in the table.
        QVERIFY(line.window.messages.first().contains(fieldCaption(bad)));
        QVERIFY(line.window.messages.first().contains(QStringLiteral("0 到 %1").arg(max)));
        QVERIFY(line.window.messages.first().size() < 120); // a pasted screenful is cut short
        QCOMPARE(replyKindInForce(line.link), ReplyKind::AutoSendInterval);
        QVERIFY(line.window.log.isEmpty());
        // Command8 would blank this field, but only once addr has been read, so a bad address
        // leaves the old temperature standing.
        QCOMPARE(line.window.texts[TextField::TC], QStringLiteral("当前温度"));

        // The marker click reads addr as well, and in the rows for addr it still holds the bad
        // text.
        line.window.texts[TextField::addr] = QStringLiteral("1");
        line.click(QStringLiteral("Command19"));
        QCOMPARE(line.peer.readBytes(8), autoSendOn()); // and nothing went before it
    }

    // The expected captions are Chinese because initTestCase has switched the language for the
    // whole class.
    void fieldCaptionsAreTheWindows()
    {
        QCOMPARE(fieldCaption(TextField::addr), QStringLiteral("站地址"));
        QCOMPARE(fieldCaption(TextField::fhGPRSaddr), QStringLiteral("站地址设置"));
        QCOMPARE(fieldCaption(TextField::zhsj), QStringLiteral("温度更新时间(秒）"));
        QCOMPARE(fieldCaption(TextField::SNEDTIME), QStringLiteral("自动发送时间间隔（S）"));
    }

    void byteToInteger_data()
    {
        QTest::addColumn<int>("high");
        QTest::addColumn<int>("low");
        QTest::addColumn<float>("value");
        QTest::newRow("00 00") << 0x00 << 0x00 << 0.0f;
        QTest::newRow("00 FA") << 0x00 << 0xFA << 250.0f;
        QTest::newRow("7F FF") << 0x7F << 0xFF << 32767.0f;
        // The two bytes form a signed 16-bit number, high byte first: 0x8000 is 32768 unsigned and
        // 32768 - 65536 = -32768 signed.
        QTest::newRow("80 00") << 0x80 << 0x00 << -32768.0f;
        QTest::newRow("FF FF") << 0xFF << 0xFF << -1.0f;
        // At this level -2048 is a number like any other; it is temperatureText that turns it into
        // the error text.
        QTest::newRow("F8 00") << 0xF8 << 0x00 << -2048.0f;
    }
    void byteToInteger()
    {
        QFETCH(int, high);
        QFETCH(int, low);
        QFETCH(float, value);
        // A start value that no row expects, so a function that left it alone or added to it would
        // fail.
        float Nums = 12345.0f;
        byte_to_Integer(Nums, quint8(high), quint8(low));
        QCOMPARE(Nums, value);
    }

    void temperatureText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        // The register counts tenths: 0x00FA is 250 and prints as "25" without a trailing ".0",
        // while 251 in the next row prints as "25.1".
        QTest::newRow("00 FA") << hex("00FA") << QStringLiteral("25");
        QTest::newRow("00 FB") << hex("00FB") << QStringLiteral("25.1");
        QTest::newRow("00 05") << hex("0005") << QStringLiteral("0.5");
        QTest::newRow("FF FB") << hex("FFFB") << QStringLiteral("-0.5");
        QTest::newRow("FF F6") << hex("FFF6") << QStringLiteral("-1");
        QTest::newRow("00 00") << hex("0000") << QStringLiteral("0");
        QTest::newRow("7F FF") << hex("7FFF") << QStringLiteral("3276.7");
        QTest::newRow("80 00") << hex("8000") << QStringLiteral("-3276.8");
        // The direct neighbour of the error value: 0xF801 is -2047 and still a temperature, so the
        // test for the error has to be exact.
        QTest::newRow("F8 01") << hex("F801") << QStringLiteral("-204.7");
        QTest::newRow("F8 00") << hex("F800") << QStringLiteral("错误");
    }
    void temperatureText()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        float ReplyValue = 0;
        // The leading colons are needed because this slot has the same name and would hide the
        // free function.
        QCOMPARE(::temperatureText(quint8(bytes[0]), quint8(bytes[1]), QStringLiteral("错误"),
                                   ReplyValue),
                 text);
        float expected = 0;
        // ReplyValue takes the register's number before the division by ten, for the error value
        // too: F8 00 leaves -2048 there although the text says error.
        byte_to_Integer(expected, quint8(bytes[0]), quint8(bytes[1]));
        QCOMPARE(ReplyValue, expected);
    }

    // Over every register value: the text is the value over ten, figured in single precision
    // and printed with seven significant digits, the error value apart.
    void temperatureTextOfEveryValue()
    {
        // The leading space makes this differ from the text used above, so it shows that the
        // caller's string comes back unchanged.
        const QString error = QStringLiteral(" 错误");
        // The counter is an int because a 16-bit one could never get past 32767 and end the loop.
        for (int v = -32768; v <= 32767; ++v) {
            // The conversion wraps modulo 65536, so -1 becomes 0xFFFF, the register's own bit
            // pattern.
            const quint16 bits = quint16(v);
            float ReplyValue = 0;
            const QString text =
                ::temperatureText(quint8(bits >> 8), quint8(bits & 0xFF), error, ReplyValue);
            // The division has to be done in float and widened only afterwards. 251 / 10.0f is
            // slightly more than 25.1, and seven significant digits round that back to "25.1".
            const QString expected =
                v == -2048 ? error : QString::number(double(float(v) / 10.0f), 'g', 7);
            if (text != expected)
                QFAIL(qPrintable(QStringLiteral("%1: %2, not %3").arg(v).arg(text, expected)));
        }
    }

    // What the registers of each read mean; every member is shown, so a value in the wrong one
    // shows.
    void readings_data()
    {
        QTest::addColumn<ReplyKind>("kind");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("reading");
        const auto row = [](const char *name, ReplyKind kind, const char *reply,
                            const char *reading) {
            // The rows give replies without a CRC, and withCrc appends the matching one, so a row
            // can be changed without working it out again.
            QTest::newRow(name) << kind << withCrc(hex(reply)) << QString::fromLatin1(reading);
        };
        using K = ReplyKind;
        // 0x00FA is 250, 0xFFFB is -5 and 0xF800 is the error value, written E. The figures are
        // still tenths, since the division by ten belongs to the display.
        row("temperatures, the error value marked", K::LiveTemperatures,
            "01 03 06 00 FA FF FB F8 00", "t=250,-5,E a=0 i=0 b=0 s=0 p=0 n=0");
        row("temperature extremes", K::LiveTemperatures, "01 03 06 7F FF 80 00 F8 01",
            "t=32767,-32768,-2047 a=0 i=0 b=0 s=0 p=0 n=0");
        row("station address, unsigned", K::StationAddress, "01 03 02 FF FF",
            "t=0,0,0 a=65535 i=0 b=0 s=0 p=0 n=0");
        row("update interval", K::UpdateInterval, "01 03 02 01 2C",
            "t=0,0,0 a=0 i=300 b=0 s=0 p=0 n=0");
        // The high byte FF is dropped and code 5 remains. Where the whole word counts, as for the
        // address above, FF FF gives 65535.
        row("baud-rate code, low byte", K::BaudRateCode, "01 03 02 FF 05",
            "t=0,0,0 a=0 i=0 b=5 s=0 p=0 n=0");
        row("baud-rate code 43000 as it came", K::BaudRateCode, "01 03 02 00 08",
            "t=0,0,0 a=0 i=0 b=8 s=0 p=0 n=0");
        row("baud-rate code outside the list", K::BaudRateCode, "01 03 02 00 0C",
            "t=0,0,0 a=0 i=0 b=12 s=0 p=0 n=0");
        row("automatic send, unknown code", K::AutoSendState, "01 03 02 01 02",
            "t=0,0,0 a=0 i=0 b=0 s=2 p=0 n=0");
        row("protocol code", K::ProtocolCode, "01 03 02 00 01", "t=0,0,0 a=0 i=0 b=0 s=0 p=1 n=0");
        row("automatic-send interval, low byte", K::AutoSendInterval, "01 03 02 01 05",
            "t=0,0,0 a=0 i=0 b=0 s=0 p=0 n=5");
        // The registers stand in the order temperature, station address, update interval,
        // baud-rate code and automatic send: 250, 1, 10, 5 and 1. The other two temperatures stay
        // 0.
        row("probe: its five registers", K::Probe, "00 03 0A 00 FA 00 01 00 0A 00 05 00 01",
            "t=250,0,0 a=1 i=10 b=5 s=1 p=0 n=0");
        // The reply names station 7 although the probe is sent to station 0; readReply is given no
        // station to compare it with. 01 08 gives code 8 and 02 03 gives 3.
        row("probe: codes from the low bytes", K::Probe, "07 03 0A F8 00 01 2C FF FF 01 08 02 03",
            "t=E,0,0 a=300 i=65535 b=8 s=3 p=0 n=0");
    }
    void readings()
    {
        QFETCH(ReplyKind, kind);
        QFETCH(QByteArray, reply);
        QFETCH(QString, reading);
        const std::optional<Reading> r = readReply(kind, reply);
        QVERIFY(r);
        QCOMPARE(r->kind, kind);
        QStringList temperatures;
        for (const Temperature t : r->temperatures)
            temperatures << (t.isError() ? QStringLiteral("E") : QString::number(t.tenths));
        // A value that the reply doesn't carry has to read as 0, so this one string also shows
        // that nothing landed in a neighbour's place.
        QCOMPARE(QStringLiteral("t=%1 a=%2 i=%3 b=%4 s=%5 p=%6 n=%7")
                     .arg(temperatures.join(QLatin1Char(',')))
                     .arg(r->value(ReplyKind::StationAddress))
                     .arg(r->value(ReplyKind::UpdateInterval))
                     .arg(r->value(ReplyKind::BaudRateCode))
                     .arg(r->value(ReplyKind::AutoSendState))
                     .arg(r->value(ReplyKind::ProtocolCode))
                     .arg(r->value(ReplyKind::AutoSendInterval)),
                 reading);
    }

    void decoders_data()
    {
        QTest::addColumn<ReplyKind>("kind");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QStringList>("log");

        const auto row = [](ReplyKind kind, const char *reply, QStringList log) {
            QTest::addRow("kind %d: %s", int(kind), reply) << kind << hex(reply) << log;
        };
        using K = ReplyKind;
        row(K::LiveTemperatures, "01 03 06 00 FA FF FB F8 00 FB 44",
            {QStringLiteral("TC=25"), QStringLiteral("TC2=-0.5"), QStringLiteral("TC3=错误")});
        row(K::UpdateInterval, "01 03 02 00 0A 38 43", {QStringLiteral("zhsj=10")});
        row(K::UpdateInterval, "01 03 02 FF FF B9 F4", {QStringLiteral("zhsj=65535")});
        row(K::StationAddress, "01 03 02 01 2C B8 09", {QStringLiteral("fhGPRSaddr=300")});
        row(K::StationAddress, "01 03 02 FF FF B9 F4", {QStringLiteral("fhGPRSaddr=65535")});
        row(K::AutoSendInterval, "01 03 02 01 05 79 D7", {QStringLiteral("SNEDTIME=5")});
        row(K::AutoSendInterval, "01 03 02 00 FF F8 04", {QStringLiteral("SNEDTIME=255")});
        // The colour is the code times 255: 1 gives 0x0000FF, which is red in BGR order, and 0
        // gives black.
        row(K::AutoSendState, "01 03 02 00 01 79 84", {QStringLiteral("lamp=0000ff")});
        row(K::AutoSendState, "01 03 02 00 00 B8 44", {QStringLiteral("lamp=000000")});
        // Codes other than 0 and 1 go through the same product: 2 * 255 = 510 = 0x0001FE, and 255
        // * 255 = 65025 = 0x00FE01 in the next row.
        row(K::AutoSendState, "01 03 02 00 02 39 85", {QStringLiteral("lamp=0001fe")});
        row(K::AutoSendState, "01 03 02 00 FF F8 04", {QStringLiteral("lamp=00fe01")});
        row(K::BaudRateCode, "01 03 02 00 0B F9 83", {QStringLiteral("bt=11")});
        row(K::BaudRateCode, "01 03 02 FF 05 39 B7", {QStringLiteral("bt=5")}); // high byte ignored
        // One call from the decoder makes both entries; the second comes from the 43000 rule in
        // FakeWindow::select.
        row(K::BaudRateCode, "01 03 02 00 08 B9 82",
            {QStringLiteral("bt=8"), QStringLiteral("bt=5")});
        // A code past the end of the list is passed on as it came, and the window turns it into a
        // text without a selection.
        row(K::BaudRateCode, "01 03 02 00 0C B8 41", {QStringLiteral("bt=12")});
        row(K::ProtocolCode, "01 03 02 00 01 79 84", {QStringLiteral("protocol=1")});
        row(K::ProtocolCode, "01 03 02 00 02 39 85", {QStringLiteral("protocol=2")});
        // a write's echo, and kinds that have no decoder here
        row(K::None, "01 06 00 04 00 01 09 CB", {});
        row(K::Probe, "01 03 02 00 0A 38 43", {});
        row(K(4), "01 03 02 00 0A 38 43", {});
        // a reply that does not fit the read in force: a late answer to another read, more or
        // fewer registers than asked for, another function, too short for its byte count
        // the live temperatures' reply under the update interval's kind
        row(K::UpdateInterval, "01 03 06 00 FA 00 FB 00 FC 00 00", {});
        row(K::AutoSendInterval, "01 03 06 00 FA 00 FB 00 FC 00 00", {});
        row(K::LiveTemperatures, "01 03 02 00 FA 38 07", {});
        // Complete, but with a byte count of 10, so five registers where the read asked for three;
        // more than enough data is refused just like too little.
        row(K::LiveTemperatures, "01 03 0A 00 FA 00 FB 00 FC 00 01 00 02 94 C8", {});
        row(K::UpdateInterval, "01 04 02 00 0A 38 43", {});
        row(K::LiveTemperatures, "01 03 06 00 FA 00 FB 00 C1 49",
            {}); // one byte short of the third value
        // The register's two bytes are there but the CRC is missing, so the reply is not yet
        // whole.
        row(K::UpdateInterval, "01 03 02 00 0A", {});
        // In Modbus an exception reply returns the function with its top bit set, 0x03 as 0x83,
        // and an exception code in place of the byte count. The rows below try it with other reads
        // of one register.
        row(K::UpdateInterval, "01 83 02 C0 F1", {}); // an exception reply
        row(K::StationAddress, "01 83 02 C0 F1", {});
        row(K::BaudRateCode, "01 83 02 C0 F1", {});
        row(K::AutoSendState, "01 83 02 C0 F1", {});
        row(K::ProtocolCode, "01 83 02 C0 F1", {});
        row(K::AutoSendInterval, "01 83 02 C0 F1", {});
        // Taken as a reply, its third byte announces 64 bytes of registers, of which none follow.
        row(K::AutoSendInterval, "01 03 40 21", {});
        row(K::UpdateInterval, "01 7E 80", {});
    }
    void decoders()
    {
        QFETCH(ReplyKind, kind);
        QFETCH(QByteArray, reply);
        QFETCH(QStringList, log);
        FakeWindow window;
        float ReplyValue = 0;
        // A reply that doesn't fit gives no reading, so showReading isn't called and the log stays
        // empty, as those rows expect.
        if (const std::optional<Reading> reading = readReply(kind, reply))
            showReading(*reading, window, ReplyValue);
        QCOMPARE(window.log, log);
        QVERIFY(window.messages.isEmpty());
    }

    void codesOutsideTheListsShowAsText_data()
    {
        QTest::addColumn<ReplyKind>("kind");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("choice");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        QTest::newRow("bt 11") << ReplyKind::BaudRateCode << hex("010302000BF983")
                               << int(ChoiceField::bt) << 11 << QStringLiteral("115200");
        QTest::newRow("bt 8 ends at 9600") << ReplyKind::BaudRateCode << hex("0103020008B982")
                                           << int(ChoiceField::bt) << 5 << QStringLiteral("9600");
        QTest::newRow("bt 12") << ReplyKind::BaudRateCode << hex("010302000CB841")
                               << int(ChoiceField::bt) << -1 << QStringLiteral("12");
        QTest::newRow("protocol 0") << ReplyKind::ProtocolCode << hex("0103020000B844")
                                    << int(ChoiceField::protocol) << 0 << QStringLiteral("协议1");
        QTest::newRow("protocol 2") << ReplyKind::ProtocolCode << hex("01030200023985")
                                    << int(ChoiceField::protocol) << -1 << QStringLiteral("2");
    }
    void codesOutsideTheListsShowAsText()
    {
        QFETCH(ReplyKind, kind);
        QFETCH(QByteArray, reply);
        QFETCH(int, choice);
        QFETCH(int, index);
        QFETCH(QString, text);
        FakeWindow window;
        // Index 1 exists in both lists and no row expects it, so a selection left standing would
        // be noticed.
        window.select(ChoiceField(choice), 1); // a stale selection must not survive
        float ReplyValue = 0;
        // value() throws if the reply gives no reading, so a wrong row cannot pass by showing
        // nothing.
        showReading(readReply(kind, reply).value(), window, ReplyValue);
        QCOMPARE(window.selectedIndex(ChoiceField(choice)), index);
        QCOMPARE(window.choices[ChoiceField(choice)].text, text);
    }

    // Every prefix of the reply that fits each read, and the same reply with a byte behind it:
    // read once the register bytes and the CRC are all there, never before.
    void shortRepliesReadNothing()
    {
        for (const CommandRow &row : deviceCommands()) {
            // Writes have no reply to decode, and their value is not a register count.
            if (!row.isRead())
                continue;
            const int registers = registersRead(row.kind);
            // The count the decoder expects and the count the request asks for are held in two
            // places; if they drifted apart, every good reply to that read would be refused.
            QCOMPARE(registers, int(row.value));
            QByteArray full = hex("01 03");
            // The byte count is two for each register. Three registers give 6, and a whole reply
            // of 3 + 6 + 2 = 11 bytes.
            full.append(char(2 * registers));
            for (int r = 0; r < registers; ++r)
                full.append(hex("00 FA"));
            full = withCrc(full);
            // Runs one past the full size, which is why a zero byte is appended to the source
            // below; without it the longest copy would read beyond the data.
            for (int length = 0; length <= full.size() + 1; ++length) {
                // built on the heap at its exact size, so a read past it is a fault to a sanitizer
                const QByteArray reply((full + hex("00")).constData(), length);
                // With three registers, lengths 0 to 10 give nothing, while 11 and 12 give a
                // reading: a byte behind the CRC does no harm.
                QCOMPARE(readReply(row.kind, reply).has_value(), length >= full.size());
            }
        }
    }

    void decodersRunFromTheLine_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::addColumn<QStringList>("log");
        // The three blanks come from the click and the three values from the reply, so the list
        // also fixes their order.
        const QStringList temperatures = {QStringLiteral("TC= "),     QStringLiteral("TC2= "),
                                          QStringLiteral("TC3= "),    QStringLiteral("TC=25"),
                                          QStringLiteral("TC2=-0.5"), QStringLiteral("TC3=错误")};
        QTest::newRow("Command8, whole")
            << QStringLiteral("Command8") << QList<QByteArray>{hex("01030600FAFFFBF800FB44")}
            << temperatures;
        // The same eleven bytes cut into 3, 4, 3 and 1. The last piece completes the CRC, so the
        // values may appear only then, and only once.
        QTest::newRow("Command8, in pieces")
            << QStringLiteral("Command8")
            << QList<QByteArray>{hex("010306"), hex("00FAFFFB"), hex("F800FB"), hex("44")}
            << temperatures;
        QTest::newRow("Command12")
            << QStringLiteral("Command12") << QList<QByteArray>{hex("010302000A3843")}
            << QStringList{QStringLiteral("zhsj=10")};
        // The echo counts as a reply received but shows nothing, because the write left the kind
        // at None.
        QTest::newRow("Command16 echo")
            << QStringLiteral("Command16") << QList<QByteArray>{hex("01060002000AA80D")}
            << QStringList();
    }
    void decodersRunFromTheLine()
    {
        QFETCH(QString, button);
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(QStringList, log);
        Line line;
        QVERIFY(line.open());
        line.window.texts[TextField::addr] = QStringLiteral("1");
        for (int i = 0; i < pieces.size(); ++i) {
            const QByteArray piece = pieces[i];
            // The pieces are timed before the click, 10, 15, 20 and 25 ms ahead, and leave once
            // events are processed. Each lambda holds its own copy of the piece because the loop's
            // variable is gone by then; with the link as context, a timer still pending dies with
            // it.
            QTimer::singleShot(10 + 5 * i, &line.link, [&line, piece] { line.peer.write(piece); });
        }
        line.click(button);
        // Keeps the event loop running, which both the timers and the link need, until the reply
        // is in or the wait times out. Comparing the log earlier would find the blanks at most.
        QTRY_VERIFY(line.link.ReplyReceived());
        QCOMPARE(line.window.log, log);
    }
};

// Gives the tests a QCoreApplication, which is enough for timers and the serial line, so they run
// without a display.
QTEST_GUILESS_MAIN(TestDevice)
#include "tst_device.moc"
