#include "anotheruser.h"
#include "clirun.h"
#include "scratchnodes.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/resource.h>

namespace {

using Run = ProgramRun;

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Set up in the program's process: the files it writes may not grow beyond `bytes`, as on a disk
// that is full from there on (a write fails with EFBIG rather than ENOSPC).
std::function<void()> filesUpTo(rlim_t bytes)
{
    return [bytes] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, RLIM_INFINITY};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    };
}

const QString EveryStation = QStringLiteral(
    "taven9-cli: 警告：没有给出 --address，请求发往站地址 0，线路上的每一台变送器都会被修改\n");

// The field names the man page gives a backup: its "Backup files" part of FILES, one `.B` line
// after each `.TP`.
QSet<QString> documentedFields()
{
    const QString page = QString::fromUtf8(readAll(QStringLiteral(TAVEN9_CLI_MAN_PAGE)));
    const qsizetype start = page.indexOf(QLatin1String("\n.SS Backup files\n"));
    const qsizetype end = page.indexOf(QLatin1String("\n.S"), start + 1);
    static const QRegularExpression field(QStringLiteral("^\\.TP\\n\\.B (\\S+)$"),
                                          QRegularExpression::MultilineOption);
    QSet<QString> fields;
    auto it = field.globalMatch(page.mid(start, end - start));
    while (it.hasNext())
        fields << it.next().captured(1).replace(QLatin1String("\\-"), QLatin1String("-"));
    return fields;
}

} // namespace

class TestCliSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(QFile::exists(cliPath())); }

    // Mistakes with the new commands and their options: named, and nothing sent.
    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        const auto row = [](const char *line, const char *message) {
            QTest::newRow(line) << args(line) << QString::fromUtf8(message);
        };
        row("restore", "restore 缺少文件名");
        row("backup a.json b.json", "backup 不带更多参数：“b.json”");
        row("--dry-run set interval 5", "--dry-run 只用于 restore");
        row("--no-follow read address", "--no-follow 只用于 set 或 restore");
        row("--once restore a.json", "--once 只用于 commission");
        row("--report r.csv read temps", "--report 只用于 commission");
        row("commission --addresses 11-13", "commission 需要 --profile");
        row("commission --profile p.json", "commission 需要 --addresses");
        row("commission --profile p.json --addresses 13-11",
            "--addresses 取 站地址范围 A-B（1 到 247，A 不大于 B），不是“13-11”");
        row("commission --profile p.json --addresses 0-3",
            "--addresses 取 站地址范围 A-B（1 到 247，A 不大于 B），不是“0-3”");
        row("commission --profile p.json --addresses 240-248",
            "--addresses 取 站地址范围 A-B（1 到 247，A 不大于 B），不是“240-248”");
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
        QCOMPARE(run.status, 2);
        QCOMPARE(sim.stat("requests"), 0);
    }

    // After the echo, set reads the transmitter back where it should now answer: the new
    // station, the new rate, or as before. A transmitter that ignores the write still answers as
    // before; one that falls silent after it answers nowhere.
    void setFollowsTheTransmitter_data()
    {
        QTest::addColumn<QStringList>("simArguments");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::addColumn<QStringList>("readBack"); // where the transmitter now answers
        QTest::addColumn<QString>("readOut");
        const auto row = [](const char *name, const char *sim, const char *set, int status,
                            const char *out, const char *err, const char *readBack,
                            const char *readOut) {
            QTest::newRow(name) << args(sim) << args(set) << status << QString::fromUtf8(out)
                                << QString::fromUtf8(err) << args(readBack)
                                << QString::fromUtf8(readOut);
        };
        row("address", "", "--address 1 set address 7", 0, "address 7\nstatus applied\n", "",
            "--address 7 read address", "address 7\n");
        row("rate", "", "--address 1 --json set baud 19200", 0,
            "{\"baud\":19200,\"status\":\"applied\"}\n", "", "--baud 19200 --address 1 read baud",
            "baud 19200\n");
        row("interval", "", "--address 1 set interval 30", 0, "interval 30\nstatus applied\n", "",
            "--address 1 read interval", "interval 30\n");
        row("address through station 0", "", "--address 0 set address 9", 0,
            "address 9\nstatus applied\n", "", "--address 9 read address", "address 9\n");
        row("address ignored", "--ignore-writes", "--address 1 set address 7", 4,
            "address 7\nstatus not applied\n",
            "taven9-cli: set address 7：未生效，变送器仍以站地址 1、9600 波特应答\n",
            "--address 1 read address", "address 1\n");
        row("rate ignored", "--ignore-writes", "--address 1 --json set baud 19200", 4,
            "{\"baud\":19200,\"status\":\"not applied\"}\n",
            "taven9-cli: set baud 19200：未生效，变送器仍以站地址 1、9600 波特应答\n",
            "--address 1 read baud", "baud 9600\n");
        row("interval ignored", "--ignore-writes", "--address 1 set interval 30", 4,
            "interval 30\nstatus not applied\n",
            "taven9-cli: set interval 30：未生效，变送器读回 10\n", "--address 1 read interval",
            "interval 10\n");
        row("address, then silence", "--silent-after-write", "--address 1 --json set address 7", 5,
            "{\"address\":7,\"status\":\"applied, not answering\"}\n",
            "taven9-cli: set address 7：已回显，之后以新旧设置都无应答\n", "", "");
        row("rate, then silence", "--silent-after-write", "--address 1 set baud 19200", 5,
            "baud 19200\nstatus applied, not answering\n",
            "taven9-cli: set baud 19200：已回显，之后以新旧设置都无应答\n", "", "");
        row("interval, then silence", "--silent-after-write", "--address 1 set interval 30", 5,
            "interval 30\nstatus applied, not answering\n",
            "taven9-cli: set interval 30：已回显，之后以新旧设置都无应答\n", "", "");
    }
    void setFollowsTheTransmitter()
    {
        QFETCH(QStringList, simArguments);
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QFETCH(QStringList, readBack);
        QFETCH(QString, readOut);
        SimProcess sim;
        QVERIFY(sim.start(simArguments));
        const Run set =
            onSim(sim, QStringList{QStringLiteral("--timeout"), QStringLiteral("60")} + arguments);
        QCOMPARE(set.err, err);
        QCOMPARE(set.out, out);
        QCOMPARE(set.status, status);
        if (!readBack.isEmpty()) {
            const Run read = onSim(sim, readBack);
            QCOMPARE(read.out, readOut);
        }
    }

    // Without --address a write goes to station 0, which every transmitter on the line takes:
    // said before it goes. --no-follow sends the write alone.
    void everyStationIsWarnedOf()
    {
        SimProcess sim;
        QVERIFY(sim.start({}));
        const Run broadcast = onSim(sim, args("set interval 30"));
        QCOMPARE(broadcast.err, EveryStation);
        QCOMPARE(broadcast.out, QStringLiteral("interval 30\nstatus applied\n"));
        QCOMPARE(sim.stat("requests"), 2);
        const Run unfollowed = onSim(sim, args("--address 0 --no-follow set interval 40"));
        QCOMPARE(unfollowed.err, QString());
        QCOMPARE(unfollowed.out, QStringLiteral("interval 40\n"));
        QCOMPARE(unfollowed.status, 0);
        QCOMPARE(sim.stat("requests"), 3);
    }

    // A backup holds every setting with the fields the man page gives it; after two settings
    // change, the dry run lists those two and sends only reads, and the restore writes exactly
    // those two, the rate last, and leaves the transmitter as it was.
    void backupThenRestore()
    {
        SimProcess sim;
        QVERIFY(sim.start({}));
        const QString path = QDir(sim.dirPath()).filePath(QStringLiteral("unit.json"));
        const Run backup = onSim(sim, args("--address 1 backup") << path);
        QCOMPARE(backup.err, QString());
        QCOMPARE(backup.out, QString());
        QCOMPARE(backup.status, 0);
        const Run toOut = onSim(sim, args("--address 1 backup"));
        QCOMPARE(toOut.status, 0);
        // "-" and /dev/stdout are standard output too, whatever it is (here a pipe).
        const Run toDash = onSim(sim, args("--address 1 backup -"));
        const Run toDevStdout = onSim(sim, args("--address 1 backup /dev/stdout"));
        QCOMPARE(toDash.status, 0);
        QCOMPARE(toDevStdout.status, 0);
        QCOMPARE(toDevStdout.err, QString());

        for (const QByteArray &bytes :
             {readAll(path), toOut.out.toUtf8(), toDash.out.toUtf8(), toDevStdout.out.toUtf8()}) {
            QJsonParseError error{};
            const QJsonObject document = QJsonDocument::fromJson(bytes, &error).object();
            QCOMPARE(error.error, QJsonParseError::NoError);
            QSet<QString> fields;
            for (const QString &key : document.keys())
                fields << key;
            const QJsonObject settings = document.value(QLatin1String("settings")).toObject();
            QCOMPARE(settings.keys(),
                     args("address autosend baud interval protocol send-interval"));
            for (const QString &name : settings.keys())
                for (const QString &key : settings.value(name).toObject().keys())
                    fields << QStringLiteral("settings.NAME.") + key;
            QCOMPARE(fields, documentedFields());
            QCOMPARE(document.value(QLatin1String("format")).toString(),
                     QStringLiteral("taven9-backup"));
            QCOMPARE(document.value(QLatin1String("version")).toInt(), 1);
            QCOMPARE(document.value(QLatin1String("tool")).toString(),
                     QStringLiteral("taven9-cli " TAVEN9_VERSION));
            QVERIFY(
                QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$"))
                    .match(document.value(QLatin1String("time")).toString())
                    .hasMatch());
            QCOMPARE(document.value(QLatin1String("station")).toInt(), 1);
            QCOMPARE(document.value(QLatin1String("rate")).toInt(), 9600);
            const QJsonObject baud = settings.value(QLatin1String("baud")).toObject();
            QCOMPARE(baud,
                     (QJsonObject{{"register", 3}, {"unit", "Bd"}, {"raw", 5}, {"value", 9600}}));
            const QJsonObject autosend = settings.value(QLatin1String("autosend")).toObject();
            QCOMPARE(autosend,
                     (QJsonObject{
                         {"register", 4}, {"unit", QJsonValue()}, {"raw", 0}, {"value", false}}));
        }

        QCOMPARE(onSim(sim, args("--address 1 set interval 30")).status, 0);
        QCOMPARE(onSim(sim, args("--address 1 set baud 19200")).status, 0);
        const qint64 writes = sim.stat("writes");
        const qint64 requests = sim.stat("requests");

        const Run dryRun = onSim(sim, args("--address 1 --baud 19200 restore --dry-run") << path);
        QCOMPARE(dryRun.err, QString());
        QCOMPARE(dryRun.out, QStringLiteral("interval 30 -> 10\nbaud 19200 -> 9600\n"));
        QCOMPARE(dryRun.status, 0);
        QCOMPARE(sim.stat("writes"), writes);
        QCOMPARE(sim.stat("requests"), requests + 6);

        const Run restore = onSim(sim, args("--address 1 --baud 19200 --monitor restore") << path);
        QCOMPARE(restore.out, QStringLiteral("interval 30 -> 10\nbaud 19200 -> 9600\n"
                                             "interval applied\nbaud applied\n"));
        QCOMPARE(restore.status, 0);
        QCOMPARE(sim.stat("writes"), writes + 2);
        static const QRegularExpression write(QStringLiteral("发送:\\t01\\t06\\t00\\t(0.)"));
        QStringList written;
        for (auto it = write.globalMatch(restore.err); it.hasNext();)
            written << it.next().captured(1);
        QCOMPARE(written, args("02 03")); // the interval, then the rate

        const Run again = onSim(sim, args("--address 1 --json restore") << path);
        QCOMPARE(again.out, QStringLiteral("{\"changes\":[],\"dry-run\":false}\n"));
        QCOMPARE(sim.stat("writes"), writes + 2);
    }

    // A backup whose reads fail is not written: a file of that name keeps what it held, and
    // nothing is left beside it.
    void failedBackupWritesNothing()
    {
        SimProcess sim;
        QVERIFY(sim.start(args("--silent")));
        const QString path = QDir(sim.dirPath()).filePath(QStringLiteral("unit.json"));
        writeFile(path, "an older backup\n");
        const QStringList before = QDir(sim.dirPath()).entryList(QDir::Files);
        const Run run = onSim(sim, args("--address 1 --timeout 40 --retries 0 backup") << path);
        QCOMPARE(run.status, 1);
        QCOMPARE(run.err,
                 QStringLiteral("taven9-cli: read address：无有效应答（等待 40 毫秒无应答）\n"
                                "taven9-cli: %1：未写入备份\n")
                     .arg(path));
        QCOMPARE(readAll(path), QByteArray("an older backup\n"));
        QCOMPARE(QDir(sim.dirPath()).entryList(QDir::Files), before);

        // A place where no file can be written is refused before anything is sent.
        const QString nowhere = QDir(sim.dirPath()).filePath(QStringLiteral("none/unit.json"));
        const Run refused = onSim(sim, args("--address 1 backup") << nowhere);
        QCOMPARE(refused.status, 2);
        QVERIFY2(refused.err.startsWith(QStringLiteral("taven9-cli: %1：").arg(nowhere)),
                 qPrintable(refused.err));
        QCOMPARE(sim.stat("ignored_bytes"), 8);
    }

    // A backup goes to a regular file or to standard output only: a device node, a FIFO, or a
    // link that another user planted in a shared folder (to lead root's backup onto a file of
    // the system) is refused before anything is sent, and everything is left as it was.
    void backupGoesToARegularFileOnly_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("said");
        QTest::newRow("a scratch node of /dev/null")
            << "char" << QStringLiteral("是字符设备；备份只写到普通文件或标准输出");
        QTest::newRow("a FIFO") << "fifo"
                                << QStringLiteral("是命名管道；备份只写到普通文件或标准输出");
        QTest::newRow("a link planted in a sticky folder")
            << "planted"
            << QStringLiteral("是用户 nobody 在人人可写的粘滞文件夹中的符号链接；不跟随这样的链接");
    }
    void backupGoesToARegularFileOnly()
    {
        QFETCH(QString, kind);
        QFETCH(QString, said);
        const ScratchName scratch(kind);
        const QString &path = scratch.path;
        if (path.isEmpty())
            QSKIP("only root makes device nodes and links of another user");
        const Entry before = entryAt(path);
        const QStringList beside = entriesOf(QFileInfo(path).path());

        SimProcess sim;
        QVERIFY(sim.start({}));
        const Run run = onSim(sim, args("--address 1 backup") << path);
        QCOMPARE(run.err, QStringLiteral("taven9-cli: %1：%2\n").arg(path, said));
        QCOMPARE(run.status, 2);
        QCOMPARE(sim.stat("requests"), 0);
        QVERIFY(entryAt(path) == before);
        QCOMPARE(entriesOf(QFileInfo(path).path()), beside);
        QVERIFY(scratch.targetKept());
    }

    // A user who owns a backup in a folder they may not write still rewrites it, in place, as a
    // shell's > would.
    void backupInAFolderTheUserCannotWrite()
    {
        if (::geteuid() != 0)
            QSKIP("the program runs as another user, which needs root");
        SimProcess sim;
        QVERIFY(sim.start({}));
        // The test's own terminal, for the other user.
        QCOMPARE(::chmod(QFile::encodeName(sim.slavePath()).constData(), 0666), 0);
        QTemporaryDir dir;
        QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        const QString path = dir.filePath(QStringLiteral("unit.json"));
        writeFile(path, "an older backup\n");
        QCOMPARE(::chown(QFile::encodeName(path).constData(), nobody(), gid_t(-1)), 0);

        const ReachableCopy program(cliPath());
        const Run run = runProgram(QStringLiteral("setpriv"),
                                   QStringList{QStringLiteral("--reuid=%1").arg(nobody()),
                                               QStringLiteral("--regid=%1").arg(nobody()),
                                               QStringLiteral("--clear-groups"), program.path(),
                                               QStringLiteral("--port"), sim.slavePath()} +
                                           args("--address 1 backup")
                                       << path);
        QCOMPARE(run.err, QString());
        QCOMPARE(run.status, 0);
        QCOMPARE(QJsonDocument::fromJson(readAll(path)).object().value("format").toString(),
                 QStringLiteral("taven9-backup"));
        QCOMPARE(entriesOf(dir.path()), QStringList{QStringLiteral("unit.json")});
        QCOMPARE(QFileInfo(path).ownerId(), nobody());
    }

    // restore and --profile read a regular file, or standard input for "-": a FIFO is refused at
    // once rather than waited on for a writer.
    void settingsFilesReadWithoutWaiting()
    {
        SimProcess sim;
        QVERIFY(sim.start({}));
        QTemporaryDir scratch;
        const QString fifo = scratch.filePath(QStringLiteral("fifo"));
        QVERIFY(makeNode(QStringLiteral("fifo"), fifo));
        const QString refused =
            QStringLiteral("taven9-cli: %1：是命名管道；参数只从普通文件或标准输入（-）读取\n")
                .arg(fifo);
        const Run restore = onSim(sim, args("--address 1 restore") << fifo);
        QCOMPARE(restore.err, refused);
        QCOMPARE(restore.status, 2);
        const Run profile =
            onSim(sim, args("--address 1 commission --once --addresses 11-11 --profile") << fifo);
        QCOMPARE(profile.err, refused);
        QCOMPARE(profile.status, 2);
        QCOMPARE(sim.stat("requests"), 0);

        const Run backup = onSim(sim, args("--address 1 backup"));
        const Run fromInput =
            runProgram(cliPath(),
                       QStringList{QStringLiteral("--port"), sim.slavePath()} +
                           args("--address 1 restore --dry-run -"),
                       QProcessEnvironment::systemEnvironment(), {}, backup.out.toUtf8());
        QCOMPARE(fromInput.err, QStringLiteral("taven9-cli: 变送器与文件相同，不写入\n"));
        QCOMPARE(fromInput.status, 0);
    }

    // A file that is not a backup, or one with a value that cannot be written, is refused with
    // the field named, and nothing reaches the line.
    void damagedBackupsRefused_data()
    {
        QTest::addColumn<QByteArray>("edit"); // "from|to|…" in a good backup, or the whole file
        QTest::addColumn<QString>("message");
        QTest::newRow("cut short") << QByteArray("CUT") << "不是备份文件（JSON 错误，第 ";
        QTest::newRow("not an object") << QByteArray("[1]") << "不是备份文件（不是 JSON 对象）";
        QTest::newRow("another program's file") << QByteArray("\"taven9-backup\"|\"other\"")
                                                << "format 应为“taven9-backup”（不是备份文件）";
        QTest::newRow("a later version")
            << QByteArray("\"version\": 1|\"version\": 2") << "version 取 1，不是“2”";
        QTest::newRow("a register value out of range")
            << QByteArray("\"raw\": 10,\n            \"register\": 2|\"raw\": 70000,\n            "
                          "\"register\": 2")
            << "settings.interval.raw 取 0 到 65535 之间的整数，不是“70000”";
        QTest::newRow("a fraction")
            << QByteArray("\"raw\": 10,\n            \"register\": 5|\"raw\": 1.5,\n            "
                          "\"register\": 5")
            << "settings.send-interval.raw 取 0 到 65535 之间的整数，不是“1.5”";
        QTest::newRow("43000")
            << QByteArray("\"raw\": 5,|\"raw\": 8,|\"value\": 9600|\"value\": 43000")
            << "settings.baud 取 300、600、1200、2400、4800、9600、19200、38400、56000、57600 或 "
               "115200（不支持 43000），不是“43000”";
        QTest::newRow("raw and value of the rate disagree")
            << QByteArray("\"raw\": 5,|\"raw\": 6,")
            << "settings.baud 的 raw（6）与 value（9600）不符";
        QTest::newRow("raw and value disagree")
            << QByteArray("\"value\": false|\"value\": true")
            << "settings.autosend 的 raw（0）与 value（true）不符";
        QTest::newRow("a value of the wrong kind")
            << QByteArray("\"value\": false|\"value\": \"off\"")
            << "settings.autosend.value 取 true 或 false，不是“off”";
        QTest::newRow("a measurement")
            << QByteArray("\"settings\": {|\"settings\": {\"temps\": 25,")
            << "settings.temps 不是变送器保存的参数（address、interval、baud、autosend、"
               "send-interval 或 protocol）";
        // Checked whole: what QJsonDocument would pass over in silence, and every number.
        QTest::newRow("a key given twice")
            << QByteArray("\"raw\": 5,|\"raw\": 5,\n            \"raw\": 6,")
            << "settings.baud.raw 出现了两次";
        QTest::newRow("a key given twice, once escaped")
            << QByteArray("\"raw\": 5,|\"raw\": 5,\n            \"\\u0072aw\": 5,")
            << "settings.baud.raw 出现了两次";
        QTest::newRow("a setting given twice")
            << QByteArray("\"settings\": {|\"settings\": {\n        \"interval\": 30,")
            << "settings.interval 出现了两次";
        QTest::newRow("the station given twice")
            << QByteArray("\"station\": 1,|\"station\": 1,\n    \"station\": 2,")
            << "station 出现了两次";
        QTest::newRow("another setting's register") << QByteArray("\"register\": 3|\"register\": 4")
                                                    << "settings.baud.register 取 3，不是“4”";
        QTest::newRow("a register as text")
            << QByteArray("\"register\": 3|\"register\": \"3\"")
            << "settings.baud.register 取 3，不是“3”（写时不加引号）";
        QTest::newRow("another unit") << QByteArray("\"unit\": \"Bd\"|\"unit\": \"baud\"")
                                      << "settings.baud.unit 应为 \"Bd\"";
        QTest::newRow("a station of 1e30") << QByteArray("\"station\": 1,|\"station\": 1e30,")
                                           << "station 取 0 到 255 之间的整数，不是“1e+30”";
        QTest::newRow("a station with a fraction")
            << QByteArray("\"station\": 1,|\"station\": 1.5,")
            << "station 取 0 到 255 之间的整数，不是“1.5”";
        QTest::newRow("a rate the port does not open at")
            << QByteArray("\"rate\": 9600|\"rate\": 9601")
            << "rate 取 300、600、1200、2400、4800、9600、19200、38400、43000、56000、57600 或 "
               "115200，不是“9601”";
        QTest::newRow("a station address no standard master reaches")
            << QByteArray("\"raw\": 1,\n            \"register\": 1,\n            \"unit\": null,\n"
                          "            \"value\": 1|\"raw\": 250,\n            \"register\": 1,\n"
                          "            \"unit\": null,\n            \"value\": 250")
            << "settings.address 取 1 到 247 之间的整数，不是“250”（248 到 255 为保留地址";
        // A value edited by hand and its register value left behind: both named, and which to
        // change.
        QTest::newRow("a value edited, its raw left")
            << QByteArray(
                   "\"raw\": 10,\n            \"register\": 2,\n            \"unit\": \"s\",\n"
                   "            \"value\": 10|\"raw\": 10,\n            \"register\": 2,\n"
                   "            \"unit\": \"s\",\n            \"value\": 30")
            << "settings.interval 的 raw（10）与 value（30）不符：恢复时写入的是 value，请把 raw "
               "改为 30 "
               "或删去 raw\n";
        QTest::newRow("a setting missing")
            << QByteArray(
                   R"({"format": "taven9-backup", "version": 1, "settings": {"address": 1}})")
            << "settings.interval 缺少";
    }
    void damagedBackupsRefused()
    {
        QFETCH(QByteArray, edit);
        QFETCH(QString, message);
        SimProcess sim;
        QVERIFY(sim.start({}));
        const QString path = QDir(sim.dirPath()).filePath(QStringLiteral("unit.json"));
        QCOMPARE(onSim(sim, args("--address 1 backup") << path).status, 0);
        QByteArray bytes = readAll(path);
        if (edit == "CUT")
            bytes.truncate(120);
        else if (!edit.contains('|'))
            bytes = edit;
        else {
            const QList<QByteArray> parts = edit.split('|');
            for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
                QVERIFY2(bytes.contains(parts[i]), parts[i].constData());
                bytes.replace(parts[i], parts[i + 1]);
            }
        }
        writeFile(path, bytes);
        const qint64 requests = sim.stat("requests");
        const Run run = onSim(sim, args("--address 1 restore") << path);
        QVERIFY2(run.err.startsWith(QStringLiteral("taven9-cli: %1：%2").arg(path, message)),
                 qPrintable(run.err));
        QCOMPARE(run.out, QString());
        QCOMPARE(run.status, 2);
        QCOMPARE(sim.stat("requests"), requests);
        QCOMPARE(sim.stat("discarded_bytes"), 0);
    }

    // A backup edited by hand: its values alone, without the register values, are what is
    // restored, and fields of its own beside them stay aside.
    void handEditedBackupRestores()
    {
        SimProcess sim;
        QVERIFY(sim.start({}));
        const QString path = QDir(sim.dirPath()).filePath(QStringLiteral("unit.json"));
        QCOMPARE(onSim(sim, args("--address 1 backup") << path).status, 0);
        QJsonObject document = QJsonDocument::fromJson(readAll(path)).object();
        QJsonObject settings = document.value(QLatin1String("settings")).toObject();
        for (const QString &name : settings.keys()) {
            QJsonObject entry = settings.value(name).toObject();
            entry.remove(QLatin1String("raw"));
            if (name == QLatin1String("interval"))
                entry.insert(QLatin1String("value"), 30);
            if (name == QLatin1String("baud"))
                entry.insert(QLatin1String("value"), 19200);
            settings.insert(name, entry);
        }
        document.insert(QLatin1String("settings"), settings);
        // One key in two objects is no repeat, nor a key inside a text.
        document.insert(QLatin1String("notes"),
                        QJsonArray{QJsonObject{{"by", "a"}}, QJsonObject{{"by", "b\\\"}"}}});
        document.insert(QLatin1String("tool"),
                        QStringLiteral("taven9-cli \"tool\": {\"raw\": [1]}"));
        writeFile(path, QJsonDocument(document).toJson());
        const Run restore = onSim(sim, args("--address 1 restore") << path);
        QCOMPARE(restore.err, QString());
        QCOMPARE(restore.out, QStringLiteral("interval 10 -> 30\nbaud 9600 -> 19200\n"
                                             "interval applied\nbaud applied\n"));
        QCOMPARE(restore.status, 0);
        QCOMPARE(onSim(sim, args("--address 1 --baud 19200 read interval")).out,
                 QStringLiteral("interval 30\n"));
    }

    // The test plays the operator: each time the program asks for the next unit, it takes the
    // simulator's unit off the line and puts a fresh one at the factory settings on it. Three
    // units get 11, 12 and 13, each verified; a second run skips the addresses the report holds,
    // and Ctrl-C leaves the report whole.
    void commissionABatch()
    {
        SimProcess sim;
        QVERIFY(sim.start({}));
        const QDir dir(sim.dirPath());
        const QString profile = dir.filePath(QStringLiteral("profile.json"));
        const QString report = dir.filePath(QStringLiteral("report.csv"));
        writeFile(profile, R"({"settings": {"interval": 30, "protocol": 2, "address": 99}})");
        // One swap at a time: a second signal sent before the first is taken would be lost.
        const auto swapUnit = [&sim] {
            const qint64 swaps = sim.stat("unit_swaps");
            ::kill(pid_t(sim.process().processId()), SIGUSR2);
            QTRY_COMPARE_WITH_TIMEOUT(sim.stat("unit_swaps"), swaps + 1, 10000);
        };

        QProcess cli;
        cli.start(cliPath(), QStringList{QStringLiteral("--port"), sim.slavePath()} +
                                 args("--address 1 commission --addresses 11-13 --profile") +
                                 QStringList{profile, QStringLiteral("--report"), report});
        QString err;
        const auto said = [&cli, &err](const QString &text) {
            err += QString::fromUtf8(cli.readAllStandardError());
            return err.count(text);
        };
        const QString next = QStringLiteral("请取下这台变送器，接上下一台");
        const QString gone = QStringLiteral("变送器已取下");
        for (int unit = 1; unit <= 2; ++unit) {
            QTRY_COMPARE_WITH_TIMEOUT(said(next), unit, 20000);
            swapUnit(); // off the line
            QTRY_COMPARE_WITH_TIMEOUT(said(gone), unit, 20000);
            swapUnit(); // the next one on it
        }
        QVERIFY(cli.waitForFinished(20000));
        QCOMPARE(cli.exitCode(), 0);
        err += QString::fromUtf8(cli.readAllStandardError());
        QVERIFY2(err.endsWith(QStringLiteral("taven9-cli: 站地址 11-13 已全部用完\n")),
                 qPrintable(err));

        const QString header =
            QStringLiteral("time,assigned,address,interval,baud,autosend,send-interval,protocol,"
                           "verdict\n");
        const QString rows = QString::fromUtf8(readAll(report));
        QVERIFY(rows.startsWith(header));
        static const QRegularExpression row(
            QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ,(.*)$"),
            QRegularExpression::MultilineOption);
        QStringList units;
        for (auto it = row.globalMatch(rows); it.hasNext();)
            units << it.next().captured(1);
        QCOMPARE(units, QStringList({QStringLiteral("11,11,30,9600,off,10,2,ok"),
                                     QStringLiteral("12,12,30,9600,off,10,2,ok"),
                                     QStringLiteral("13,13,30,9600,off,10,2,ok")}));
        QCOMPARE(QString::fromUtf8(cli.readAllStandardOutput()), rows);

        // The unit now on the line is 13: a fresh one comes for the next run.
        swapUnit();
        swapUnit();
        const Run once = onSim(sim, args("--address 1 --json commission --once --addresses 11-14 "
                                         "--profile") +
                                        QStringList{profile, QStringLiteral("--report"), report});
        QCOMPARE(once.status, 0);
        QVERIFY2(once.out.contains(QStringLiteral("\"assigned\":14")), qPrintable(once.out));
        QVERIFY2(once.out.contains(QStringLiteral("\"verdict\":\"ok\"")), qPrintable(once.out));

        const Run used = onSim(sim, args("--address 1 commission --addresses 12-14 --profile") +
                                        QStringList{profile, QStringLiteral("--report"), report});
        QCOMPARE(used.status, 2);
        QCOMPARE(used.err, QStringLiteral("taven9-cli: %1：站地址 12-14 都已用过\n").arg(report));

        // Interrupted while it waits for a unit: the report keeps its whole rows.
        const QByteArray before = readAll(report);
        swapUnit();
        QProcess waiting;
        waiting.start(cliPath(), QStringList{QStringLiteral("--port"), sim.slavePath()} +
                                     args("--address 1 commission --addresses 20-29 --profile") +
                                     QStringList{profile, QStringLiteral("--report"), report});
        QByteArray waited;
        QTRY_VERIFY2_WITH_TIMEOUT(
            (waited += waiting.readAllStandardError()).contains("等待出厂设置"), waited.constData(),
            20000);
        ::kill(pid_t(waiting.processId()), SIGINT);
        QVERIFY(waiting.waitForFinished(20000));
        QCOMPARE(waiting.exitCode(), 128 + SIGINT);
        QCOMPARE(readAll(report), before);
        QCOMPARE(before.count('\n'), 5);
    }

    // The report is read a line at a time and takes whole rows only: a scratch node of /dev/zero
    // is refused at once; a report saved by Excel on Windows gives its addresses; a last row
    // without its line end gets one before the next row; a report that takes no more rows stops
    // the line with status 6, the unit's row on standard output.
    void commissionReportTakesWholeRows()
    {
        SimProcess sim;
        QVERIFY(sim.start({}));
        const QDir dir(sim.dirPath());
        const QString profile = dir.filePath(QStringLiteral("profile.json"));
        writeFile(profile, R"({"settings": {"interval": 30}})");
        const QStringList commission = args("--address 1 commission --once --addresses 11-13 "
                                            "--profile")
                                       << profile << QStringLiteral("--report");

        const QString zero = dir.filePath(QStringLiteral("zero"));
        if (makeNode(QStringLiteral("zero"), zero)) {
            const Run run = onSim(sim, QStringList(commission) << zero);
            QCOMPARE(run.err, QStringLiteral(
                                  "taven9-cli: %1：是字符设备；各行只写到普通文件或标准输出（-）\n")
                                  .arg(zero));
            QCOMPARE(run.status, 2);
            QCOMPARE(sim.stat("requests"), 0);
        }

        const QString report = dir.filePath(QStringLiteral("report.csv"));
        const QByteArray header =
            "time,assigned,address,interval,baud,autosend,send-interval,protocol,verdict\n";
        // As Excel on Windows saves it: a byte-order mark first and CRLF line ends.
        writeFile(report, "\xEF\xBB\xBF" + header.chopped(1) + "\r\n" +
                              "2026-12-31T17:15:23Z,11,11,30,9600,off,10,1,ok");
        const Run once = onSim(sim, QStringList(commission) << report);
        QCOMPARE(once.status, 0);
        const QList<QByteArray> lines = readAll(report).split('\n');
        QCOMPARE(lines.size(), 4);
        QVERIFY(lines[3].isEmpty());
        QVERIFY2(lines[2].contains(",12,12,30,"), lines[2].constData());
        for (const QByteArray &line : lines.mid(0, 3))
            QCOMPARE(line.count(','), 8);

        // A fresh unit at the factory settings, and a report that takes nothing more.
        for (int swap = 0; swap < 2; ++swap) {
            const qint64 swaps = sim.stat("unit_swaps");
            ::kill(pid_t(sim.process().processId()), SIGUSR2);
            QTRY_COMPARE_WITH_TIMEOUT(sim.stat("unit_swaps"), swaps + 1, 10000);
        }
        const QByteArray before = readAll(report);
        const Run full = runProgram(
            cliPath(),
            QStringList{QStringLiteral("--port"), sim.slavePath()} + commission << report,
            QProcessEnvironment::systemEnvironment(), filesUpTo(rlim_t(before.size())));
        QVERIFY2(
            full.err.contains(QStringLiteral("taven9-cli: %1：%2；站地址 13 "
                                             "的这一行没有写进报告（在标准输出上），停止批量调试\n")
                                  .arg(report, qt_error_string(EFBIG))),
            qPrintable(full.err));
        QCOMPARE(full.status, 6);
        QVERIFY2(full.out.contains(QStringLiteral(",13,13,30,")), qPrintable(full.out));
        QCOMPARE(readAll(report), before);
    }

    // Where the port's lock file cannot be written (a full disk, here a file size limit of 0), no
    // other program holds the port, and the message says what does stop it; nothing is sent.
    void lockThatCannotBeWrittenIsNoBusyPort()
    {
        SimProcess sim;
        QVERIFY(sim.start({}));
        const Run run = runProgram(cliPath(),
                                   QStringList{QStringLiteral("--port"), sim.slavePath()} +
                                       args("--address 1 read temps"),
                                   QProcessEnvironment::systemEnvironment(), filesUpTo(0));
        QCOMPARE(run.status, 3);
        QVERIFY2(run.err.contains(QStringLiteral("%1: 串口的锁文件无法在 ").arg(sim.slavePath())) &&
                     run.err.contains(QStringLiteral(" 中创建（%1）").arg(qt_error_string(EFBIG))),
                 qPrintable(run.err));
        QVERIFY2(!run.err.contains(QStringLiteral("被其他程序占用")), qPrintable(run.err));
        QCOMPARE(sim.stat("requests"), 0);
    }

    // Without a station or a rate to wait at, the search finds the unit at its own rate.
    void commissionFindsTheUnitBySearch()
    {
        SimProcess sim;
        QVERIFY(sim.start(args("--baud 19200 --line-timing")));
        const QString profile = QDir(sim.dirPath()).filePath(QStringLiteral("profile.json"));
        writeFile(profile, R"({"settings": {"send-interval": {"raw": 5}}})");
        const Run run =
            onSim(sim, args("--json commission --once --addresses 30-30 --profile") << profile);
        QCOMPARE(run.status, 0);
        QVERIFY(run.out.endsWith(QLatin1Char('\n')));
        QJsonObject row = QJsonDocument::fromJson(run.out.toUtf8()).object();
        QVERIFY(row.take(QLatin1String("time")).isString());
        QCOMPARE(row, (QJsonObject{{"assigned", 30},
                                   {"address", 30},
                                   {"interval", 10},
                                   {"baud", 19200},
                                   {"autosend", false},
                                   {"send-interval", 5},
                                   {"protocol", 1},
                                   {"verdict", "ok"}}));
        QVERIFY2(
            run.err.contains(QStringLiteral("找到变送器（站地址 1，19200 波特），设为站地址 30")),
            qPrintable(run.err));
    }
};

QTEST_GUILESS_MAIN(TestCliSettings)
#include "tst_cli_settings.moc"
