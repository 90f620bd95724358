#include "bytes.h"
#include "clirun.h"
#include "expected.h"
#include "language.h"
#include "monitorlines.h"
#include "portlisting.h"
#include "portlock.h"
#include "programrun.h"
#include "pty.h"
#include "quotedtext.h"
#include "simprocess.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QTest>
#include <csignal>

namespace {

using Run = ProgramRun;

// The virtual transmitter's values at start: station 1, update interval 10, 9600 baud, automatic
// send off every 10 s, protocol 1; with FixedTemps, 25.1, -0.5 and the error value.
const QString AllText = QStringLiteral("temps 25.1 -0.5 错误\n"
                                       "address 1\n"
                                       "interval 10\n"
                                       "baud 9600\n"
                                       "autosend off\n"
                                       "protocol 1\n"
                                       "send-interval 10\n");
const QString AllJson = QStringLiteral(R"({"temps":[25.1,-0.5,null],"address":1,"interval":10,)"
                                       R"("baud":9600,"autosend":false,"protocol":1,)"
                                       R"("send-interval":10})"
                                       "\n");

} // namespace

class TestCli : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(QFile::exists(cliPath()));
        // The listing made here is in the language of the program run (the suite's locale).
        Language::useLocale();
    }

    // Every setting read, in text and as JSON; the port once by its path, once as a COM number
    // through the port map.
    void reads_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("json");
        const QStringList texts = AllText.split(QLatin1Char('\n'));
        const QString members = AllJson.mid(1, AllJson.size() - 3);
        const QStringList names = {QStringLiteral("temps"),        QStringLiteral("address"),
                                   QStringLiteral("interval"),     QStringLiteral("baud"),
                                   QStringLiteral("autosend"),     QStringLiteral("protocol"),
                                   QStringLiteral("send-interval")};
        // The JSON members in the same order: temps holds a comma of its own.
        const QStringList json = {QStringLiteral(R"("temps":[25.1,-0.5,null])"),
                                  QStringLiteral(R"("address":1)"),
                                  QStringLiteral(R"("interval":10)"),
                                  QStringLiteral(R"("baud":9600)"),
                                  QStringLiteral(R"("autosend":false)"),
                                  QStringLiteral(R"("protocol":1)"),
                                  QStringLiteral(R"("send-interval":10)")};
        QCOMPARE(json.join(QLatin1Char(',')), members);
        for (int i = 0; i < names.size(); ++i)
            QTest::newRow(qPrintable(names[i]))
                << QStringList{names[i]} << texts[i] + QLatin1Char('\n')
                << QLatin1Char('{') + json[i] + QStringLiteral("}\n");
        QTest::newRow("all") << QStringList{QStringLiteral("all")} << AllText << AllJson;
        QTest::newRow("each once, in the order asked")
            << args("address temps address")
            << texts[1] + QLatin1Char('\n') + texts[0] + QLatin1Char('\n')
            << QLatin1Char('{') + json[1] + QLatin1Char(',') + json[0] + QStringLiteral("}\n");
    }
    void reads()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, text);
        QFETCH(QString, json);
        SimProcess sim;
        QVERIFY(sim.start(FixedTemps));
        const Run asText = onSim(sim, QStringList{QStringLiteral("read")} + names);
        QCOMPARE(asText.err, QString());
        QCOMPARE(asText.out, text);
        QCOMPARE(asText.status, 0);

        PortsDirectory ports;
        ports.map(3, sim.slavePath());
        const Run asJson = runCli(args("--port COM3 --json read") + names);
        QCOMPARE(asJson.err, QString());
        QCOMPARE(asJson.out, json);
        QCOMPARE(asJson.status, 0);
    }

    // Every set, in text and as JSON, then read back as the transmitter now holds it: the read
    // prints what the set did.
    void sets_data()
    {
        QTest::addColumn<QStringList>("set");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("json");
        QTest::addColumn<QStringList>("readBack");
        const auto row = [](const char *name, const char *set, const char *text, const char *json,
                            const char *readBack) {
            QTest::newRow(name) << args(set) << QString::fromUtf8(text) << QString::fromUtf8(json)
                                << args(readBack);
        };
        row("address", "set address 7", "address 7\n", "{\"address\":7}\n",
            "--address 7 read address");
        row("interval", "set interval 300", "interval 300\n", "{\"interval\":300}\n",
            "read interval");
        // The transmitter takes the new rate after the echo, which comes at the old one.
        row("baud", "set baud 19200", "baud 19200\n", "{\"baud\":19200}\n",
            "--baud 19200 read baud");
        row("baud 56000", "set baud 56000", "baud 56000\n", "{\"baud\":56000}\n",
            "--baud 56000 read baud");
        row("autosend on", "set autosend on", "autosend on\n", "{\"autosend\":true}\n",
            "read autosend");
        row("autosend off", "set autosend off", "autosend off\n", "{\"autosend\":false}\n",
            "read autosend");
        row("protocol", "set protocol 2", "protocol 2\n", "{\"protocol\":2}\n", "read protocol");
        row("send-interval", "set send-interval 255", "send-interval 255\n",
            "{\"send-interval\":255}\n", "read send-interval");
    }
    void sets()
    {
        QFETCH(QStringList, set);
        QFETCH(QString, text);
        QFETCH(QString, json);
        QFETCH(QStringList, readBack);
        for (bool asJson : {false, true}) {
            SimProcess sim;
            QVERIFY(sim.start({}));
            // The set reads the transmitter back where it now answers.
            const QStringList station = {QStringLiteral("--address"), QStringLiteral("1")};
            const Run written =
                onSim(sim, station + (asJson ? QStringList{QStringLiteral("--json")} + set : set));
            QCOMPARE(written.err, QString());
            QCOMPARE(written.out,
                     asJson ? json.chopped(2) + QStringLiteral(",\"status\":\"applied\"}\n")
                            : text + QStringLiteral("status applied\n"));
            QCOMPARE(written.status, 0);
            QCOMPARE(sim.stat("writes"), 1);
            const Run read = onSim(sim, readBack);
            QCOMPARE(read.err, QString());
            QCOMPARE(read.out, text);
        }
    }

    // A mistake on the command line names the argument and what it takes, and nothing reaches
    // the line: the port is not even opened.
    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        // Row names show what the line holds, control characters and all.
        const auto tag = [](const char *line) {
            return escapedText(QString::fromUtf8(line)).toUtf8();
        };
        const auto row = [tag](const char *line, const char *message) {
            QTest::newRow(tag(line).constData()) << args(line) << QString::fromUtf8(message);
        };
        row("", "缺少命令：read、set、watch、search、scan、ports、backup、restore、commission 或 "
                "doctor");
        row("frobnicate",
            "命令 取 read、set、watch、search、scan、ports、backup、restore、commission 或 doctor，"
            "不是“frobnicate”");
        row("--speed 9600 read temps", "未知选项“--speed”");
        row("--json=yes read temps", "--json 不带值");
        row("read temps --baud",
            "--baud 缺少值：取 300、600、1200、2400、4800、9600、19200、38400、43000、56000、"
            "57600 或 115200");
        row("--baud 12345 read temps", "--baud 取 300、600、1200、2400、4800、9600、19200、"
                                       "38400、43000、56000、57600 或 115200，不是“12345”");
        // A station is 1 to 247; 0 reaches every transmitter, 248 to 255 a unit set there.
        const char *station = "--address 取 1 到 247 之间的站地址（0 同时发给每一台变送器；248 到 "
                              "255 为保留地址，但仍能访问设在那里的变送器），不是";
        const auto stationRow = [station, tag](const char *line, const char *shown) {
            QTest::newRow(tag(line).constData())
                << args(line)
                << QString::fromUtf8(station) +
                       QStringLiteral("“%1”").arg(QString::fromUtf8(shown));
        };
        stationRow("--address 256 read temps", "256");
        stationRow("--address 2.5 read temps", "2.5");
        stationRow("--address -0 read temps", "-0");
        // Several stations are for watch alone, each named once, station 0 never among them.
        row("--address 1,2 read temps", "--address 的多个站地址 只用于 watch");
        row("--address 1,2,1 watch", "--address 两次给出站地址 1：“1,2,1”");
        row("--address 7,0 watch",
            "--address：站地址 0 同时发给每一台变送器，不能与其他站地址一起使用：“7,0”");
        row("--address 1,300 watch",
            "--address 取 以逗号分隔的 1 到 247 之间的站地址，如 1,2,7（248 到 255 为保留地址，但仍"
            "能访问设在那里的变送器；0 同时发给每一台变送器，只能单独使用），不是“1,300”");
        const char *port = "--port 取 COMn（n 为 1 到 32767，如 COM3）、以 / 开头的设备路径，或 "
                           "rfc2217://主机:端口、socket://主机:端口、modbus-tcp://主机:端口，不是";
        const auto portRow = [port, tag](const char *line, const char *shown) {
            QTest::newRow(tag(line).constData())
                << args(line)
                << QString::fromUtf8(port) + QStringLiteral("“%1”").arg(QString::fromUtf8(shown));
        };
        portRow("--port ttyUSB0 read temps", "ttyUSB0");
        // A network line needs a host and a port, and one of the three kinds.
        portRow("--port socket://127.0.0.1 read temps", "socket://127.0.0.1");
        portRow("--port telnet://127.0.0.1:23 read temps", "telnet://127.0.0.1:23");
        // Port numbers that map to no device are mistakes too, found before any port is tried.
        portRow("--port COM0 read temps", "COM0");
        portRow("--port COM32768 read temps", "COM32768");
        portRow("--port COM-1 read temps", "COM-1");
        // What a pattern's $ would let through before a final line end, and hostile text, shown
        // escaped and cut short.
        portRow("--port COM1\n read temps", "COM1\\n");
        portRow("--port COM\x1b[2J\a read temps", "COM\\e[2J\\a");
        row("watch --every 1\n", "--every 取 0 到 86400 之间的秒数（最多三位小数），不是“1\\n”");
        row("set address -0", "set address 取 1 到 247 之间的整数，不是“-0”");
        QTest::newRow("a value of 131,000 characters")
            << QStringList{QStringLiteral("--address"), QString(131000, QLatin1Char('9')),
                           QStringLiteral("read"), QStringLiteral("temps")}
            << QString::fromUtf8(station) +
                   QStringLiteral("“%1…（共 131000 个字符）”").arg(QString(64, QLatin1Char('9')));
        row("--frob\u202e read temps", "未知选项“--frob\\u{202e}”");
        row("--timeout 0 read temps", "--timeout 取 1 到 32767 之间的毫秒数，不是“0”");
        row("--retries=-1 read temps", "--retries 取 0 到 100 之间的整数，不是“-1”");
        row("read", "read 缺少参数名：temps、address、interval、baud、autosend、protocol、"
                    "send-interval 或 all");
        row("read temps speed", "read 的参数名 取 temps、address、interval、baud、autosend、"
                                "protocol、send-interval 或 all，不是“speed”");
        row("set", "set 缺少参数名：address、interval、baud、autosend、protocol 或 send-interval");
        row("set address", "set address 缺少值：取 1 到 247 之间的整数");
        row("set temps 25", "set 的参数名 取 address、interval、baud、autosend、protocol 或 "
                            "send-interval，不是“temps”");
        row("set address 65536", "set address 取 1 到 247 之间的整数，不是“65536”");
        // A unit's station address is 1 to 247: the others are refused with the reason.
        row("set address 0", "set address 取 1 到 247 之间的整数，不是“0”（0 是广播地址，线路上的"
                             "每一台变送器都会接受）");
        row("set address 248", "set address 取 1 到 247 之间的整数，不是“248”（248 到 255 为保留"
                               "地址：标准主站访问不到设在这里的变送器）");
        row("set address 300", "set address 取 1 到 247 之间的整数，不是“300”（请求中的站地址只占"
                               "一个字节：设为 300 的变送器，任何请求都访问不到）");
        row("set interval -5", "set interval 取 0 到 65535 之间的整数，不是“-5”");
        row("set send-interval 256", "set send-interval 取 0 到 255 之间的整数，不是“256”");
        row("set baud 43000", "set baud 取 300、600、1200、2400、4800、9600、19200、38400、"
                              "56000、57600 或 115200（不支持 43000），不是“43000”");
        row("set baud 9601", "set baud 取 300、600、1200、2400、4800、9600、19200、38400、"
                             "56000、57600 或 115200（不支持 43000），不是“9601”");
        row("set autosend yes", "set autosend 取 on 或 off，不是“yes”");
        row("set protocol 0", "set protocol 取 1 或 2，不是“0”");
        row("set address 7 8", "set address 不带更多参数：“8”");
        row("watch --count 0", "--count 取 1 到 2147483647 之间的整数，不是“0”");
        row("watch --every 1,5", "--every 取 0 到 86400 之间的秒数（最多三位小数），不是“1,5”");
        row("read temps --count 3", "--count 只用于 watch");
        row("search now", "search 不带更多参数：“now”");
        const char *const rates = "--rates 取 300、600、1200、2400、4800、9600、19200、38400、"
                                  "56000、57600、115200 中的一种或几种，以逗号分隔，每种一次，";
        QTest::newRow("--rates 43000") << args("--rates 43000 search")
                                       << QString::fromUtf8(rates) + QStringLiteral("不是“43000”");
        QTest::newRow("--rates twice")
            << args("--rates 9600,9600 search")
            << QString::fromUtf8(rates) + QStringLiteral("不是“9600,9600”");
        QTest::newRow("--rates empty") << args("search --rates 9600,")
                                       << QString::fromUtf8(rates) + QStringLiteral("不是“9600,”");
        QTest::newRow("--rates with a sign")
            << args("search --rates +9600")
            << QString::fromUtf8(rates) + QStringLiteral("不是“+9600”");
        row("--rates 9600 read temps", "--rates 只用于 search 或 scan");
    }
    void usageErrors()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        SimProcess sim;
        QVERIFY(sim.start({}));
        const Run run = onSim(sim, arguments);
        QCOMPARE(run.err,
                 QStringLiteral("taven9-cli: %1\n用法见 taven9-cli --help\n").arg(message));
        QCOMPARE(run.out, QString());
        QCOMPARE(run.status, 2);
        QCOMPARE(sim.stat("requests"), 0);
        QCOMPARE(sim.stat("discarded_bytes"), 0);
    }

    // No valid reply after the retries (1) and a port that cannot be opened (3), each with what
    // went wrong; the retries go out as asked, a refusal is not asked again.
    void failures_data()
    {
        QTest::addColumn<QStringList>("simArguments");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("frames"); // that reached the transmitter, heard or not
        QTest::newRow("no answer")
            << args("--silent") << args("--timeout 50 read address") << 1
            << "read address：共发送 3 次，均无有效应答（最后一次：等待 50 毫秒无应答）" << 3;
        QTest::newRow("no answer, no retries")
            << args("--silent") << args("--timeout 50 --retries 0 --address 0 set interval 5") << 1
            << "set interval 5：无有效应答（等待 50 毫秒无应答）" << 1;
        QTest::newRow("damaged replies")
            << args("--bad-crc 1") << args("--retries 1 read address") << 1
            << "read address：共发送 2 次，均无有效应答（最后一次：收到的字节未通过 CRC "
               "校验：01 03 02 00 01 79 7B）"
            << 2;
        QTest::newRow("refused") << QStringList() << args("--address 0 set interval 0") << 1
                                 << "set interval 0：变送器拒绝了请求（异常应答 01 86 03 02 61，"
                                    "异常码 03：非法数据值）"
                                 << 1;
        QTest::newRow("no such device")
            << QStringList() << args("--port /dev/taven9-none read temps") << 3
            << "打开串口出错\n串口号：/dev/taven9-none\n\n/dev/taven9-none: 没有这个串口设备" << 0;
        // A path is the user's to choose, but cannot forge a line or drive the terminal.
        QTest::newRow("a path with control characters")
            << QStringList() << args("--port /dev/taven9-\x1b[2J\nx read temps") << 3
            << "打开串口出错\n串口号：/dev/taven9-\\e[2J\\nx\n\n/dev/taven9-\\e[2J\\nx: "
               "没有这个串口设备"
            << 0;
    }
    void failures()
    {
        QFETCH(QStringList, simArguments);
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(int, frames);
        SimProcess sim;
        QVERIFY(sim.start(simArguments));
        const Run run = onSim(sim, arguments);
        QCOMPARE(run.err, QStringLiteral("taven9-cli: %1\n").arg(message));
        QCOMPARE(run.out, QString());
        QCOMPARE(run.status, status);
        // A silent transmitter hears nothing of the 8-byte requests, but they reach it.
        QCOMPARE(sim.stat("requests") + sim.stat("ignored_bytes") / 8, frames);
    }

    // A transmitter played by the test: the reply it gives to every request decides.
    void scriptedReplies_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        const QByteArray ownStation = withCrc(hex("01 06 00 02 00 1E"));
        QTest::newRow("echo under the transmitter's own station")
            << args("--no-follow --address 0 set interval 30") << ownStation << 0 << "interval 30\n"
            << QString();
        const QByteArray otherValue = withCrc(hex("00 06 00 02 00 1F"));
        QTest::newRow("no echo") << args("--retries 1 --address 0 set interval 30") << otherValue
                                 << 1 << QString()
                                 << "taven9-cli: set interval 30：共发送 2 次，均无有效应答"
                                    "（最后一次：应答不是请求的回显：00 06 00 02 00 1F 68 13）\n";
        // Values as the window reads them: codes from the register's low byte, the error value.
        const auto register1 = [](const char *bytes) {
            return withCrc(hex("01 03 02") + hex(bytes));
        };
        QTest::newRow("the code of 43000")
            << args("read baud") << register1("00 08") << 0 << "baud 43000\n"
            << QString();
        QTest::newRow("a rate code outside the list")
            << args("--json read baud") << register1("00 0C") << 0 << "{\"baud-code\":12}\n"
            << QString();
        QTest::newRow("an automatic-send state outside on and off")
            << args("read autosend") << register1("00 02") << 0 << "autosend-code 2\n"
            << QString();
        QTest::newRow("a protocol code outside the list")
            << args("--json read protocol") << register1("00 02") << 0 << "{\"protocol-code\":2}\n"
            << QString();
        QTest::newRow("the low byte alone")
            << args("read send-interval") << register1("01 05") << 0 << "send-interval 5\n"
            << QString();
        QTest::newRow("temperatures at the ends of the range")
            << args("--json read temps") << withCrc(hex("01 03 06 80 00 7F FF F8 01")) << 0
            << "{\"temps\":[-3276.8,3276.7,-204.7]}\n"
            << QString();
        QTest::newRow("the reply to another read")
            << args("--retries 0 read temps") << withCrc(hex("01 03 02 00 0A")) << 1 << QString()
            << "taven9-cli: read temps：无有效应答（应答与读取的寄存器不符：01 03 02 00 0A 38 "
               "43）\n";
    }
    void scriptedReplies()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, reply);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        PtyPeer peer;
        QProcess cli;
        cli.start(cliPath(), QStringList{QStringLiteral("--port"), peer.slavePath()} + arguments);
        QDeadlineTimer deadline(20000);
        while (cli.state() != QProcess::NotRunning && !deadline.hasExpired())
            if (peer.readBytes(8, 100).size() == 8)
                peer.write(reply);
        QCOMPARE(cli.state(), QProcess::NotRunning);
        QCOMPARE(QString::fromUtf8(cli.readAllStandardError()), err);
        QCOMPARE(QString::fromUtf8(cli.readAllStandardOutput()), out);
        QCOMPARE(cli.exitCode(), status);
    }

    // A reply later than the time-out arrives while the retry waits, and counts for it: the same
    // question. The retry's own reply follows, and would fit the next read of one register as
    // well; it must not be taken for that one's, in this program or in the next one on the line.
    void lateRepliesCountForNoOtherRead()
    {
        SimProcess sim;
        QVERIFY(sim.start(args("--delay 150")));
        for (int run = 0; run < 2; ++run) {
            const Run late = onSim(sim, args("--timeout 100 --retries 4 read interval address"));
            QCOMPARE(late.out, QStringLiteral("interval 10\naddress 1\n"));
            QCOMPARE(late.status, 0);
        }
    }

    // Before the next request, and before the program ends, replies still owed are let come: the
    // wait ends once the line has been quiet for twice the time-out (counted from the last byte
    // heard or the last request's end), not at its longer cap, which is two time-outs more. Told
    // from the requests the transmitter side sees, in units of their spacing (one time-out
    // after a damaged reply or none), so a loaded machine stretches both alike.
    void settleEndsWhenTheLineIsQuiet_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QList<QByteArray>>("replies"); // none: a silent line
        QTest::addColumn<int>("from");                  // the request the time is counted from
        QTest::addColumn<int>("to");                    // the request it ends at; -1: the end
        QTest::addColumn<int>("rule");                  // ms
        QTest::addColumn<int>("status");
        const QByteArray interval = withCrc(hex("01 03 02 00 0A"));
        const QByteArray address = withCrc(hex("01 03 02 00 01"));
        const QByteArray temps = withCrc(hex("01 03 06 00 FB FF FB F8 00"));
        QByteArray damaged = interval;
        damaged[damaged.size() - 1] = char(damaged.back() ^ 0x5A);
        QTest::newRow("silent: the last time-out and the quiet time, then the end")
            << args("--timeout 150 --retries 2 read interval") << QList<QByteArray>() << 2 << -1
            << 3 * 150 << 1;
        QTest::newRow("damaged, then answered: the next read after the quiet time")
            << args("--timeout 150 --retries 2 read interval address")
            << QList<QByteArray>{damaged, interval, address} << 1 << 2 << 2 * 150 << 0;
        QTest::newRow("damaged in a watch: the pause counts as quiet")
            << args("--timeout 150 --retries 2 watch --every 0.5 --count 2")
            << QList<QByteArray>{damaged, temps, temps} << 0 << 2 << 500 << 0;
    }
    void settleEndsWhenTheLineIsQuiet()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QList<QByteArray>, replies);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, rule);
        QFETCH(int, status);
        PtyPeer peer;
        QElapsedTimer clock;
        clock.start();
        qint64 ended = -1;
        QProcess cli;
        connect(&cli, &QProcess::finished, [&] { ended = clock.elapsed(); });
        cli.start(cliPath(), QStringList{QStringLiteral("--port"), peer.slavePath()} + arguments);
        QList<qint64> requests;
        QDeadlineTimer deadline(20000);
        while (ended < 0 && !deadline.hasExpired()) {
            if (peer.readBytes(8, 20).size() != 8)
                continue;
            requests << clock.elapsed();
            if (requests.size() <= replies.size())
                peer.write(replies[requests.size() - 1]);
        }
        QVERIFY(ended >= 0);
        QCOMPARE(requests.size(), 3);
        QCOMPARE(cli.exitCode(), status);
        const qint64 spacing =
            replies.isEmpty() ? (requests[2] - requests[0]) / 2 : requests[1] - requests[0];
        QVERIFY2(spacing >= 145, qPrintable(QString::number(spacing)));
        const qint64 took = (to < 0 ? ended : requests[to]) - requests[from];
        const QString figures = QStringLiteral("%1 ms, spacing %2 ms").arg(took).arg(spacing);
        QVERIFY2(took >= rule - 10, qPrintable(figures));
        QVERIFY2(took < rule + spacing, qPrintable(figures));
    }

    void watchPrintsALineEachTime()
    {
        SimProcess sim;
        QVERIFY(sim.start(FixedTemps));
        const Run text = onSim(sim, args("watch --count 3 --every 0.05"));
        QCOMPARE(text.out, QStringLiteral("temps 25.1 -0.5 错误\n").repeated(3));
        QCOMPARE(text.status, 0);
        const Run json = onSim(sim, args("--json watch --count 2 --every 0"));
        QCOMPARE(json.out, QStringLiteral("{\"temps\":[25.1,-0.5,null]}\n").repeated(2));
        QCOMPARE(sim.stat("requests"), 5);
    }

    // Back to back, each reading late for its period: the pause before the next one is never
    // negative, which the event loop would take for a wait without end. Thousands of readings
    // give a tick of the clock inside the computation many chances to fall.
    void watchWithoutPauseNeverStalls()
    {
        SimProcess sim;
        QVERIFY(sim.start(FixedTemps));
        constexpr int Readings = 100000;
        const Run run = onSim(sim, args("watch --every 0 --count 100000"));
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out.count(QLatin1Char('\n')), Readings);
        QCOMPARE(run.err, QString());
    }

    // The window's lines on standard error, byte for byte: a read and its reply, a write and
    // its echo.
    void monitorLinesAreTheWindows()
    {
        SimProcess sim;
        QVERIFY(sim.start({}));
        const Run read = onSim(sim, args("--monitor --address 1 read address"));
        QCOMPARE(read.err, QStringLiteral("发送:\t01\t03\t00\t01\t00\t01\tD5\tCA\t\r\n"
                                          "接收: 01 03 02 00 01 79 84 \r\n"));
        QCOMPARE(read.out, QStringLiteral("address 1\n"));
        const QByteArray write = withCrc(hex("01 06 00 02 01 2C"));
        const Run set = onSim(sim, args("--monitor --address 1 --no-follow set interval 300"));
        QCOMPARE(set.err, sendLineText(write, 8) + receiveLineText(write));
    }

    // With --line-timing the transmitter answers the probe only at its own rate: 19200, the
    // seventh tried. Its reply: 25.0, station 1, interval 10, code 6, no automatic send.
    void searchFindsTheRate()
    {
        SimProcess sim;
        QVERIFY(sim.start(args("--baud 19200 --line-timing") + FixedTemps));
        const Run text = onSim(sim, args("--monitor search"));
        QCOMPARE(text.out, QStringLiteral("baud 19200\naddress 1\ntemp 25\n"));
        QCOMPARE(text.status, 0);
        QString attempts;
        for (int rate : {300, 600, 1200, 2400, 4800, 9600})
            attempts += ProbeLine + searchLineText(rate);
        const QString reply =
            receiveLineText(withCrc(hex("01 03 0A 00 FA 00 01 00 0A 00 06 00 00")));
        // A reply that completes after the probe's wait stands behind the search line.
        const QStringList found = {attempts + ProbeLine + reply + searchLineText(19200),
                                   attempts + ProbeLine + searchLineText(19200) + reply};
        QVERIFY2(found.contains(text.err), qPrintable(text.err));

        const Run json = onSim(sim, args("--json search"));
        QCOMPARE(json.out, QStringLiteral("{\"baud\":19200,\"address\":1,\"temp\":25}\n"));
    }

    // Each rate gets the time its probe and reply take on the line, so the slowest rates are
    // found as well; --rates chooses the rates and their order.
    void searchAtTheChosenRates_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<QString>("rates");
        QTest::addColumn<QList<int>>("tried");
        QTest::newRow("300, after a faster rate")
            << 300 << "--rates 9600,300" << QList<int>{9600, 300};
        QTest::newRow("600, after a slower rate")
            << 600 << "--rates 300,600" << QList<int>{300, 600};
        QTest::newRow("115200 first") << 115200 << "--rates 115200,300" << QList<int>{115200};
    }
    void searchAtTheChosenRates()
    {
        QFETCH(int, rate);
        QFETCH(QString, rates);
        QFETCH(QList<int>, tried);
        SimProcess sim;
        QVERIFY(sim.start(QStringList{QStringLiteral("--baud"), QString::number(rate),
                                      QStringLiteral("--line-timing")} +
                          FixedTemps));
        const Run run = onSim(sim, args("--monitor search") + rates.split(QLatin1Char(' ')));
        QCOMPARE(run.out, QStringLiteral("baud %1\naddress 1\ntemp 25\n").arg(rate));
        QCOMPARE(run.status, 0);
        QString attempts;
        for (int i = 0; i + 1 < tried.size(); ++i)
            attempts += ProbeLine + searchLineText(tried[i]);
        QVERIFY2(run.err.startsWith(attempts + ProbeLine + QStringLiteral("接收:")),
                 qPrintable(run.err));
        QVERIFY2(run.err.endsWith(searchLineText(rate)), qPrintable(run.err));
        QCOMPARE(sim.stat("replies"), 1);
    }

    void searchWithoutAnswer()
    {
        SimProcess sim;
        QVERIFY(sim.start(args("--silent")));
        const Run run = onSim(sim, args("search"));
        QCOMPARE(run.err, QStringLiteral("taven9-cli: 未找到\n请确定硬件连接是否正常\n"));
        QCOMPARE(run.out, QString());
        QCOMPARE(run.status, 1);
    }

    // A signal ends watch and search at once, the port closed and its lock file gone.
    void signalsEndCleanly_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("signal");
        QTest::newRow("watch, SIGINT") << args("watch") << int(SIGINT);
        QTest::newRow("watch, SIGTERM") << args("watch --every 3600") << int(SIGTERM);
        QTest::newRow("search, SIGTERM") << args("--monitor search") << int(SIGTERM);
        QTest::newRow("search, SIGINT") << args("--monitor search") << int(SIGINT);
        QTest::newRow("watch, SIGQUIT") << args("watch") << int(SIGQUIT);
    }
    void signalsEndCleanly()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, signal);
        SimProcess sim;
        // The search finds nothing, so it runs until the signal comes.
        QVERIFY(sim.start(arguments.contains(QStringLiteral("search")) ? args("--silent")
                                                                       : FixedTemps));
        const QString lock = serialLockFilePath(sim.slavePath());
        QProcess cli;
        cli.setProcessChannelMode(QProcess::MergedChannels);
        cli.start(cliPath(), QStringList{QStringLiteral("--port"), sim.slavePath()} + arguments);
        // Under way: a reading printed, or a probe sent.
        QTRY_VERIFY_WITH_TIMEOUT(cli.canReadLine(), 20000);
        QVERIFY(QFile::exists(lock));
        ::kill(pid_t(cli.processId()), signal);
        QVERIFY(cli.waitForFinished(20000));
        QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
        QCOMPARE(cli.exitCode(), 128 + signal);
        QVERIFY(!QFile::exists(lock));
    }

    // Another program's lock on the port, in any format and of any age, keeps the port its own
    // while that program runs: the open is refused, naming it, and the lock stays as it was.
    void liveLockOfAnotherProgramIsKept_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<int>("ageSeconds");
        QTest::newRow("the older programs' format") << QByteArray("%10d\n") << 0;
        QTest::newRow("another program's name")
            << QByteArray("%d\nminicom\n" + QSysInfo::machineHostName().toUtf8() + '\n') << 0;
        QTest::newRow("older than 30 s")
            << QByteArray("%d\ntaven9-cli\n" + QSysInfo::machineHostName().toUtf8() + '\n') << 60;
    }
    void liveLockOfAnotherProgramIsKept()
    {
        QFETCH(QByteArray, format);
        QFETCH(int, ageSeconds);
        SimProcess sim;
        QVERIFY(sim.start({}));
        QProcess holder;
        holder.start(QStringLiteral("sleep"), {QStringLiteral("600")});
        QVERIFY(holder.waitForStarted());
        const qint64 pid = holder.processId();
        const QString lock = serialLockFilePath(sim.slavePath());
        const QByteArray content = QString::asprintf(format.constData(), int(pid)).toUtf8();
        {
            QFile file(lock);
            if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
                QSKIP("the lock directory is not writable here");
            file.write(content);
            file.close();
            if (ageSeconds != 0)
                QVERIFY(file.open(QIODevice::ReadWrite) &&
                        file.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds),
                                         QFileDevice::FileModificationTime));
        }
        const Run run = onSim(sim, args("read address"));
        QFile file(lock);
        const bool kept = file.open(QIODevice::ReadOnly) && file.readAll() == content;
        QFile::remove(lock);
        holder.kill();
        holder.waitForFinished();
        QVERIFY(kept);
        QCOMPARE(run.status, 3);
        QCOMPARE(run.err, QStringLiteral("taven9-cli: 打开串口出错\n串口号：%1\n\n%1: "
                                         "串口已被其他程序占用（进程号 %2，程序 sleep）\n")
                              .arg(sim.slavePath())
                              .arg(pid));
        QCOMPARE(sim.stat("requests"), 0);
    }

    // A signal ends the wait for a reply at once, not at its time-out, and the status says which
    // signal it was even when it came in the last attempt. An interrupted write may have been
    // carried out: the program says so.
    void signalEndsTheWaitForAReply_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("message");
        const QString mayHave =
            QStringLiteral("taven9-cli: set interval "
                           "10：已中断。写入请求已发出，变送器可能已执行，也可能没有收到；"
                           "请用 read all 读回当前值\n");
        QTest::newRow("set, SIGINT")
            << args("--address 0 set interval 10") << int(SIGINT) << mayHave;
        QTest::newRow("read, SIGTERM") << args("read address") << int(SIGTERM) << QString();
        QTest::newRow("the last attempt, SIGHUP")
            << args("--retries 0 read address") << int(SIGHUP) << QString();
    }
    void signalEndsTheWaitForAReply()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, signal);
        QFETCH(QString, message);
        SimProcess sim;
        QVERIFY(sim.start(args("--silent")));
        const QString lock = serialLockFilePath(sim.slavePath());
        QProcess cli;
        // The longest time-out there is: only the signal can end this wait in time.
        cli.start(cliPath(), QStringList{QStringLiteral("--port"), sim.slavePath()} +
                                 args("--monitor --timeout 32767") + arguments);
        QString err;
        QTRY_VERIFY_WITH_TIMEOUT(
            (err += QString::fromUtf8(cli.readAllStandardError())).contains(QLatin1Char('\n')),
            20000);
        QVERIFY2(err.startsWith(QStringLiteral("发送:")), qPrintable(err));
        ::kill(pid_t(cli.processId()), signal);
        QVERIFY(cli.waitForFinished(20000));
        err += QString::fromUtf8(cli.readAllStandardError());
        QCOMPARE(err.section(QLatin1Char('\n'), 1), message);
        QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
        QCOMPARE(cli.exitCode(), 128 + signal);
        QVERIFY(!QFile::exists(lock));
    }

    // A program ended in the middle of an exchange on a slow line: its reply is still on the wire
    // when the next program asks, and every one-register read looks alike. The next program takes
    // no reply for its own that came before its request could have crossed the line; where the
    // lock was left behind (the program was killed), it also lets the line go quiet first. A
    // program ended by a signal lets the reply to its last request come before it goes.
    void replyOfAnEndedProgramIsNotTaken_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("delayMs"); // the transmitter's own time to answer
        QTest::newRow("SIGTERM, 300 baud") << int(SIGTERM) << 300 << 0;
        QTest::newRow("SIGKILL, 300 baud") << int(SIGKILL) << 300 << 0;
        QTest::newRow("SIGKILL, 9600 baud, a slow transmitter") << int(SIGKILL) << 9600 << 300;
        QTest::newRow("SIGTERM, 9600 baud, a slow transmitter") << int(SIGTERM) << 9600 << 300;
    }
    void replyOfAnEndedProgramIsNotTaken()
    {
        QFETCH(int, signal);
        QFETCH(int, rate);
        QFETCH(int, delayMs);
        SimProcess sim;
        const QString baud = QString::number(rate);
        QVERIFY(sim.start(QStringList{QStringLiteral("--line-timing"), QStringLiteral("--baud"),
                                      baud, QStringLiteral("--delay"), QString::number(delayMs)}));
        const QString lock = serialLockFilePath(sim.slavePath());
        // A time-out that the transmitter's answer fits in.
        QStringList line{QStringLiteral("--port"), sim.slavePath(), QStringLiteral("--baud"), baud};
        if (delayMs > 0)
            line << QStringLiteral("--timeout") << QString::number(delayMs + 500);
        for (int trial = 0; trial < 2; ++trial) {
            QProcess first;
            first.start(cliPath(), line + args("read interval"));
            // The request is with the transmitter; its reply is on its way.
            QTRY_COMPARE_WITH_TIMEOUT(sim.stat("requests"), qint64(2 * trial + 1), 20000);
            QCOMPARE(first.state(), QProcess::Running);
            ::kill(pid_t(first.processId()), signal);
            QVERIFY(first.waitForFinished(20000));
            QCOMPARE(QFile::exists(lock), signal == SIGKILL);
            const Run next = runCli(line + args("read address"));
            QCOMPARE(next.err, QString());
            QCOMPARE(next.out, QStringLiteral("address 1\n"));
            QCOMPARE(next.status, 0);
        }
    }

    // A signal ignored when the program starts (nohup, a shell's background job) stays ignored:
    // watch goes on, and still ends cleanly on the others.
    void ignoredSignalsStayIgnored_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("name");
        QTest::newRow("SIGHUP, as under nohup") << int(SIGHUP) << "HUP";
        QTest::newRow("SIGINT, as in a background job") << int(SIGINT) << "INT";
    }
    void ignoredSignalsStayIgnored()
    {
        QFETCH(int, signal);
        QFETCH(QString, name);
        SimProcess sim;
        QVERIFY(sim.start(FixedTemps));
        const QString lock = serialLockFilePath(sim.slavePath());
        QProcess cli;
        cli.start(QStringLiteral("sh"),
                  QStringList{QStringLiteral("-c"),
                              QStringLiteral("trap '' %1; exec \"$0\" \"$@\"").arg(name), cliPath(),
                              QStringLiteral("--port"), sim.slavePath()} +
                      args("watch --every 0.05"));
        QString out;
        const auto lines = [&cli, &out] {
            out += QString::fromUtf8(cli.readAllStandardOutput());
            return out.count(QLatin1Char('\n'));
        };
        QTRY_VERIFY_WITH_TIMEOUT(lines() >= 1, 20000);
        ::kill(pid_t(cli.processId()), signal);
        const int before = lines();
        QTRY_VERIFY_WITH_TIMEOUT(lines() >= before + 3, 20000);
        QCOMPARE(cli.state(), QProcess::Running);
        ::kill(pid_t(cli.processId()), SIGTERM);
        QVERIFY(cli.waitForFinished(20000));
        QCOMPARE(cli.exitCode(), 128 + SIGTERM);
        QVERIFY(!QFile::exists(lock));
    }

    // The reader of watch's output goes away (watch | head -1): the program ends as on a signal,
    // with the port closed and its lock removed.
    void readerGoneEndsWatchCleanly()
    {
        SimProcess sim;
        QVERIFY(sim.start(FixedTemps));
        const QString lock = serialLockFilePath(sim.slavePath());
        const Run run =
            runProgram(QStringLiteral("bash"),
                       QStringList{QStringLiteral("-c"),
                                   QStringLiteral("\"$0\" \"$@\" | head -n 1; exit "
                                                  "\"${PIPESTATUS[0]}\""),
                                   cliPath(), QStringLiteral("--port"), sim.slavePath()} +
                           args("watch --every 0.05"));
        QCOMPARE(run.out, QStringLiteral("temps 25.1 -0.5 错误\n"));
        QCOMPARE(run.err, QString());
        QCOMPARE(run.status, 128 + SIGPIPE);
        QVERIFY(!QFile::exists(lock));
    }

    // The line goes away (a pulled adapter; here the transmitter's terminal closes): watch says
    // so at once with the window's message, not with a reading that never comes, and waits for
    // the device to come back; a signal then ends it.
    void lostDeviceIsToldAndWaitedFor()
    {
        SimProcess sim;
        QVERIFY(sim.start(FixedTemps));
        QProcess cli;
        cli.start(cliPath(), QStringList{QStringLiteral("--port"), sim.slavePath()} +
                                 args("watch --every 0.1"));
        QTRY_VERIFY_WITH_TIMEOUT(cli.canReadLine(), 20000);
        sim.process().kill();
        QString err;
        QTRY_VERIFY_WITH_TIMEOUT((err += QString::fromUtf8(cli.readAllStandardError()),
                                  err.contains(QStringLiteral("等待设备"))),
                                 20000);
        QVERIFY2(
            err.startsWith(
                QStringLiteral("taven9-cli: 串口已断开\n串口号：%1\n\n%1: ").arg(sim.slavePath())),
            qPrintable(err));
        QCOMPARE(cli.state(), QProcess::Running);
        cli.terminate();
        QVERIFY(cli.waitForFinished(20000));
        QCOMPARE(cli.exitCode(), 128 + SIGTERM);
    }

    // Output that cannot be written is a failure, said on standard error, whether standard
    // output is full or closed; nothing that did not go out counts as done.
    void unwritableOutputFails_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<int>("requests");
        for (bool closed : {false, true}) {
            const char *how = closed ? "closed" : "/dev/full";
            // The first line that could not be written ends the reads.
            QTest::addRow("read all, %s", how) << args("read all") << closed << 1;
            QTest::addRow("--json read all, %s", how) << args("--json read all") << closed << 7;
            QTest::addRow("ports, %s", how) << args("ports") << closed << 0;
            QTest::addRow("--help, %s", how) << args("--help") << closed << 0;
        }
    }
    void unwritableOutputFails()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, closed);
        QFETCH(int, requests);
        SimProcess sim;
        QVERIFY(sim.start({}));
        QProcess cli;
        const QStringList cliArguments =
            QStringList{QStringLiteral("--port"), sim.slavePath()} + arguments;
        if (closed) {
            cli.start(QStringLiteral("sh"),
                      QStringList{QStringLiteral("-c"), QStringLiteral("exec \"$0\" \"$@\" >&-"),
                                  cliPath()} +
                          cliArguments);
        } else {
            cli.setStandardOutputFile(QStringLiteral("/dev/full"));
            cli.start(cliPath(), cliArguments);
        }
        QVERIFY(cli.waitForFinished(20000));
        QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
        const QString err = QString::fromUtf8(cli.readAllStandardError());
        QVERIFY2(err.startsWith(QStringLiteral("taven9-cli: 无法写入标准输出：")), qPrintable(err));
        QCOMPARE(err.count(QLatin1Char('\n')), 1);
        QCOMPARE(cli.exitCode(), 6);
        QCOMPARE(sim.stat("requests"), requests);
    }

    void helpAndVersion()
    {
        const Run help = runCli({QStringLiteral("--help")});
        QCOMPARE(help.status, 0);
        for (const char *word : {"--port",
                                 "--baud",
                                 "--address",
                                 "--timeout",
                                 "--retries",
                                 "--json",
                                 "--monitor",
                                 "--every",
                                 "--count",
                                 "--rates",
                                 "read",
                                 "set",
                                 "watch",
                                 "search",
                                 "ports",
                                 "send-interval",
                                 "autosend",
                                 "protocol",
                                 "默认 9600",
                                 "9600 波特时为 140",
                                 "115200 波特时为 104",
                                 "默认 2",
                                 "默认 COM1"})
            QVERIFY2(help.out.contains(QString::fromUtf8(word)), word);
        // --help wins over everything else on the line, mistakes included.
        for (const QStringList &line : {args("--frob --help"), args("read nothing -h"),
                                        args("--port COM0 set address 7 --help")}) {
            const Run asked = runCli(line);
            QCOMPARE(asked.status, 0);
            QCOMPARE(asked.out, help.out);
            QCOMPARE(asked.err, QString());
        }
        const Run version = runCli({QStringLiteral("--version")});
        QCOMPARE(version.out, QStringLiteral("taven9-cli %1\n").arg(TAVEN9_VERSION));
    }

    void portsAsTheWindowLists()
    {
        PortsDirectory ports;
        ports.map(4, QStringLiteral("/dev/null"));
        const Run run = runCli({QStringLiteral("ports")});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, portListing(systemSerialDevices()));
        const Run json = runCli({QStringLiteral("--json"), QStringLiteral("ports")});
        QCOMPARE(json.status, 0);
        QCOMPARE(json.out, portListingJson(systemSerialDevices()));
    }
};

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
