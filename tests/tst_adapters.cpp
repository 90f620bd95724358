#include "adaptermap.h"
#include "anotheruser.h"
#include "portlisting.h"
#include "portlock.h"
#include "programrun.h"
#include "pty.h"
#include "simprocess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A serial directory of the test's own, with by-id/ and by-path/ names for adapters that are
// pseudo-terminals, and a ports directory beside it: the programs run as they would with real
// USB adapters plugged in.
struct FakeAdapters
{
    QTemporaryDir dir;
    QString serial() const { return dir.path() + QStringLiteral("/serial"); }
    QString ports() const { return dir.path() + QStringLiteral("/ports"); }
    // The system's own serial ports, ttyS0 and on: none unless a test makes them.
    QString devices() const { return dir.path() + QStringLiteral("/dev"); }

    FakeAdapters()
    {
        // Another user may look in, as in /dev.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                              QFile::ReadOther | QFile::ExeOther);
        QDir().mkpath(serial() + QStringLiteral("/by-id"));
        QDir().mkpath(serial() + QStringLiteral("/by-path"));
        QDir().mkpath(devices());
    }
    // Names `device` as the system names a plugged adapter; an empty `byId` gives it a by-path
    // name only, as an adapter without a serial number has.
    QString plug(const QString &device, const QString &byId, const QString &byPath)
    {
        QString name;
        if (!byPath.isEmpty()) {
            name = serial() + QStringLiteral("/by-path/") + byPath;
            QFile::remove(name);
            QFile::link(device, name);
        }
        if (!byId.isEmpty()) {
            name = serial() + QStringLiteral("/by-id/") + byId;
            QFile::remove(name);
            QFile::link(device, name);
        }
        return name;
    }
    void unplug(const QString &byId, const QString &byPath)
    {
        QFile::remove(serial() + QStringLiteral("/by-id/") + byId);
        QFile::remove(serial() + QStringLiteral("/by-path/") + byPath);
    }
    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TAVEN9_SERIAL_DIR"), serial());
        environment.insert(QStringLiteral("TAVEN9_PORTS_DIR"), ports());
        return environment;
    }
    // The same, with the system's own serial ports (COMn without an entry) the test's own.
    QProcessEnvironment withDevices() const
    {
        QProcessEnvironment environment = this->environment();
        environment.insert(QStringLiteral("TAVEN9_DEV_DIR"), devices());
        return environment;
    }
    // One start of the command line's port listing.
    QJsonObject start() const
    {
        const ProgramRun run =
            runProgram(qEnvironmentVariable("TAVEN9_CLI"),
                       {QStringLiteral("ports"), QStringLiteral("--json")}, environment());
        if (run.status != 0)
            qWarning("%s", qPrintable(run.err));
        return QJsonDocument::fromJson(run.out.toUtf8()).object();
    }
    // Where each comN entry links to, as "comN -> target".
    QStringList entries() const
    {
        QStringList all;
        for (const QFileInfo &entry :
             QDir(ports()).entryInfoList(QDir::System | QDir::AllEntries | QDir::NoDotAndDotDot))
            all << entry.fileName() + QStringLiteral(" -> ") +
                       QFile::decodeName(QFile::encodeName(entry.symLinkTarget()));
        return all;
    }
};

QStringList mappedNow(const QJsonObject &listing)
{
    QStringList made;
    for (const QJsonValue &entry : listing.value(QStringLiteral("mappedNow")).toArray())
        made << entry[QStringLiteral("port")].toString();
    return made;
}

QString deviceOf(const QJsonObject &listing, const QString &port)
{
    for (const QJsonValue &line : listing.value(QStringLiteral("ports")).toArray())
        if (line[QStringLiteral("port")].toString() == port)
            return line[QStringLiteral("device")].toString();
    return {};
}

} // namespace

class TestAdapters : public QObject
{
    Q_OBJECT

private slots:
    // The first start maps a new adapter at the lowest free number from 3, by its by-id name
    // rather than its by-path name, a second adapter (by-path only) at the next; a later start
    // makes nothing; a replug under a new node keeps the number; a number whose adapter is away
    // is not given to another.
    void adaptersGetNumbersOfTheirOwn()
    {
        FakeAdapters fake;
        PtyPeer first;
        PtyPeer second;
        const QString firstId = fake.plug(first.slavePath(), QStringLiteral("usb-Maker_A1-if00"),
                                          QStringLiteral("pci-0000:00:14.0-usb-0:1:1.0"));
        QJsonObject listing = fake.start();
        QCOMPARE(listing.value(QStringLiteral("mappingRefused")), QJsonValue());
        QCOMPARE(mappedNow(listing), QStringList{QStringLiteral("COM3")});

        const QString secondPath =
            fake.plug(second.slavePath(), {}, QStringLiteral("pci-0000:00:14.0-usb-0:2:1.0"));
        listing = fake.start();
        QCOMPARE(mappedNow(listing), QStringList{QStringLiteral("COM4")});
        QCOMPARE(fake.entries(), (QStringList{QStringLiteral("com3 -> ") + firstId,
                                              QStringLiteral("com4 -> ") + secondPath}));
        QCOMPARE(deviceOf(listing, QStringLiteral("COM3")), first.slavePath());
        QCOMPARE(deviceOf(listing, QStringLiteral("COM4")), second.slavePath());
        QCOMPARE(listing.value(QStringLiteral("unmapped")).toArray().size(), 0);

        listing = fake.start();
        QCOMPARE(mappedNow(listing), QStringList());

        // Plugged again, it comes up under another node; its by-id name is the same.
        fake.unplug(QStringLiteral("usb-Maker_A1-if00"),
                    QStringLiteral("pci-0000:00:14.0-usb-0:1:1.0"));
        PtyPeer again;
        fake.plug(again.slavePath(), QStringLiteral("usb-Maker_A1-if00"),
                  QStringLiteral("pci-0000:00:14.0-usb-0:3:1.0"));
        listing = fake.start();
        QCOMPARE(mappedNow(listing), QStringList());
        QCOMPARE(deviceOf(listing, QStringLiteral("COM3")), again.slavePath());

        // With the first adapter away, a new one gets COM5, not its COM3.
        fake.unplug(QStringLiteral("usb-Maker_A1-if00"),
                    QStringLiteral("pci-0000:00:14.0-usb-0:3:1.0"));
        PtyPeer third;
        fake.plug(third.slavePath(), QStringLiteral("usb-Maker_B2-if00"), {});
        listing = fake.start();
        QCOMPARE(mappedNow(listing), QStringList{QStringLiteral("COM5")});
        QCOMPARE(fake.entries().size(), 3);
        QCOMPARE(fake.entries()[0], QStringLiteral("com3 -> ") + firstId);

        // The window program's listing maps at its start too, and says so.
        PtyPeer fourth;
        fake.plug(fourth.slavePath(), QStringLiteral("usb-Maker_C3-if00"), {});
        QProcessEnvironment environment = fake.environment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // The listing's texts are checked in English.
        environment.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en"));
        const ProgramRun window = runProgram(qEnvironmentVariable("TAVEN9_APP"),
                                             {QStringLiteral("--ports")}, environment);
        QCOMPARE(window.status, 0);
        QVERIFY2(window.out.contains(QStringLiteral("Mapped at this start: COM6 -> ") +
                                     fake.serial() + QStringLiteral("/by-id/usb-Maker_C3-if00\n")),
                 qPrintable(window.out));
    }

    // A ports directory that cannot be written: nothing is mapped, the listing says why and
    // still offers the command that maps the adapter.
    void unwritablePortsDirectoryMapsNothing()
    {
        FakeAdapters fake;
        PtyPeer adapter;
        fake.plug(adapter.slavePath(), QStringLiteral("usb-Maker_A1-if00"), {});
        QVERIFY(QDir().mkpath(fake.ports()));
        QVERIFY(QFile::setPermissions(fake.ports(), QFile::ReadOwner | QFile::ExeOwner |
                                                        QFile::ReadOther | QFile::ExeOther));
        qputenv("TAVEN9_SERIAL_DIR", QFile::encodeName(fake.serial()));
        qputenv("TAVEN9_PORTS_DIR", QFile::encodeName(fake.ports()));
        AdapterMapping mapping;
        {
            AsAnotherUser nobody;
            QVERIFY(nobody.ok());
            mapping = mapNewAdapters();
        }
        QVERIFY(mapping.made.isEmpty());
        // The system's words are in the locale's language.
        QCOMPARE(mapping.refusal,
                 QStringLiteral("the ports directory %1 cannot be written (%2)")
                     .arg(fake.ports(), QString::fromLocal8Bit(std::strerror(EACCES))));
        QCOMPARE(fake.entries(), QStringList());
        const QString text = portListing(systemSerialDevices(), mapping);
        QVERIFY2(text.contains(QStringLiteral("Adapters not mapped at this start: ") +
                               mapping.refusal + QLatin1Char('\n')),
                 qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("ln -s ") + fake.serial() +
                               QStringLiteral("/by-id/usb-Maker_A1-if00 ") + fake.ports() +
                               QStringLiteral("/com")),
                 qPrintable(text));

        // A ports directory whose place holds a file cannot be made.
        QFile blocker(fake.dir.path() + QStringLiteral("/file"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        qputenv("TAVEN9_PORTS_DIR", QFile::encodeName(blocker.fileName() + "/ports"));
        mapping = mapNewAdapters();
        QVERIFY(mapping.made.isEmpty());
        QVERIFY2(mapping.refusal.contains(QStringLiteral("cannot be made")),
                 qPrintable(mapping.refusal));
        qunsetenv("TAVEN9_SERIAL_DIR");
        qunsetenv("TAVEN9_PORTS_DIR");
    }

    // Nothing answers: on a COM port without an entry the message adds that the system's own
    // ttyS device was used, in every command that opens one; on a mapped port it does not. The
    // system's ttyS0 here is a silent terminal of the test's own.
    void noReplyOnADefaultPortSaysSo_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<bool>("noted");
        const QStringList read{QStringLiteral("read"), QStringLiteral("address")};
        const QStringList scan{QStringLiteral("scan"), QStringLiteral("--to"), QStringLiteral("2"),
                               QStringLiteral("--window"), QStringLiteral("20")};
        QTest::newRow("read, COM1, no entry") << QStringLiteral("COM1") << read << true;
        QTest::newRow("read, COM3, mapped") << QStringLiteral("COM3") << read << false;
        QTest::newRow("scan, COM1, no entry") << QStringLiteral("COM1") << scan << true;
        QTest::newRow("scan, COM3, mapped") << QStringLiteral("COM3") << scan << false;
        QTest::newRow("watch, COM1, no entry")
            << QStringLiteral("COM1")
            << QStringList{QStringLiteral("--count"), QStringLiteral("1"), QStringLiteral("watch")}
            << true;
        QTest::newRow("watch with a log, COM1, no entry")
            << QStringLiteral("COM1")
            << QStringList{QStringLiteral("--count"), QStringLiteral("1"), QStringLiteral("watch"),
                           QStringLiteral("--csv"), QStringLiteral("@/log.csv")}
            << true;
    }
    void noReplyOnADefaultPortSaysSo()
    {
        QFETCH(QString, port);
        QFETCH(QStringList, command);
        QFETCH(bool, noted);
        FakeAdapters fake;
        PtyPeer system;
        PtyPeer silent;
        QVERIFY(QFile::link(system.slavePath(), fake.devices() + QStringLiteral("/ttyS0")));
        QVERIFY(QDir().mkpath(fake.ports()));
        QVERIFY(QFile::link(silent.slavePath(), fake.ports() + QStringLiteral("/com3")));
        command.replaceInStrings(QStringLiteral("@"), fake.dir.path());
        const ProgramRun run = runProgram(
            qEnvironmentVariable("TAVEN9_CLI"),
            QStringList{QStringLiteral("--port"), port, QStringLiteral("--retries"),
                        QStringLiteral("0"), QStringLiteral("--timeout"), QStringLiteral("20")} +
                command,
            fake.withDevices());
        QVERIFY2(run.status == 1, qPrintable(run.err));
        const QString note =
            QStringLiteral("taven9-cli: COM1 没有映射项，用的是系统默认的 %1/ttyS0；"
                           "USB 串口适配器的串口号请用 taven9 --ports 查看\n")
                .arg(fake.devices());
        QCOMPARE(run.err.count(note), noted ? 1 : 0);
        // The requests went to the device that the port names.
        QCOMPARE(system.readAvailable().isEmpty(), !noted);
        QCOMPARE(silent.readAvailable().isEmpty(), noted);
    }

    // A COM port that an entry maps keeps waiting for that entry while it is away (the
    // simulator's link goes when it stops, as a udev link goes with its adapter): the program
    // never turns to the system's own device of that number, and goes on once the entry is back.
    void comPortWaitsForItsEntry_data()
    {
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<QString>("away"); // what the program says when the port went
        QTest::newRow("watch") << QStringList{QStringLiteral("watch")}
                               << QStringLiteral("等待设备 COM1 重新接上");
        QTest::newRow("watch with a log")
            << QStringList{QStringLiteral("watch"), QStringLiteral("--csv"),
                           QStringLiteral("@/log.csv")}
            << QStringLiteral("port-lost");
    }
    void comPortWaitsForItsEntry()
    {
        QFETCH(QStringList, command);
        QFETCH(QString, away);
        FakeAdapters fake;
        PtyPeer system;
        QVERIFY(QFile::link(system.slavePath(), fake.devices() + QStringLiteral("/ttyS0")));
        QVERIFY(QDir().mkpath(fake.ports()));
        const QStringList simSetup{QStringLiteral("--link"), fake.ports() + QStringLiteral("/com1"),
                                   QStringLiteral("--temps"),
                                   QStringLiteral("21.5,25.1,-0.5,-204.8")};
        auto sim = std::make_unique<SimProcess>();
        QVERIFY(sim->start(simSetup));
        command.replaceInStrings(QStringLiteral("@"), fake.dir.path());
        QProcess watch;
        watch.setProcessEnvironment(fake.withDevices());
        watch.start(qEnvironmentVariable("TAVEN9_CLI"),
                    QStringList{QStringLiteral("--port"), QStringLiteral("COM1"),
                                QStringLiteral("--every"), QStringLiteral("0.2")} +
                        command);
        QString out;
        QString err;
        const auto collect = [&] {
            out += QString::fromUtf8(watch.readAllStandardOutput());
            err += QString::fromUtf8(watch.readAllStandardError());
            return out + err;
        };
        QTRY_VERIFY_WITH_TIMEOUT(collect().contains(QStringLiteral("temps 25.1")), 20000);
        sim.reset();
        QTRY_VERIFY_WITH_TIMEOUT(collect().contains(away), 20000);
        QTest::qWait(1500); // several looks for the device, none of them at the system's ttyS0
        QVERIFY(!QFile::exists(serialLockFilePath(system.slavePath())));
        const qsizetype before = out.size();
        SimProcess again;
        QVERIFY(again.start(simSetup));
        QTRY_VERIFY_WITH_TIMEOUT(
            (collect(), out.mid(before).contains(QStringLiteral("temps 25.1"))), 20000);
        watch.terminate();
        QVERIFY(watch.waitForFinished(20000));
        QCOMPARE(system.readAvailable(), QByteArray());
        QVERIFY2(!err.contains(fake.devices()), qPrintable(err));
    }

    // Two programs start at once and find the same five new adapters: each adapter gets one
    // number between them, whichever program made its entry.
    void twoProgramsStartingAtOnceGiveOneNumberEach()
    {
        for (int trial = 0; trial < 5; ++trial) {
            FakeAdapters fake;
            std::vector<std::unique_ptr<PtyPeer>> adapters;
            for (int n = 0; n < 5; ++n) {
                adapters.push_back(std::make_unique<PtyPeer>());
                fake.plug(adapters.back()->slavePath(), QStringLiteral("usb-Maker_A%1-if00").arg(n),
                          {});
            }
            QProcess first;
            QProcess second;
            for (QProcess *program : {&first, &second}) {
                program->setProcessEnvironment(fake.environment());
                program->start(qEnvironmentVariable("TAVEN9_CLI"), {QStringLiteral("ports")});
            }
            QVERIFY(first.waitForFinished(20000) && second.waitForFinished(20000));
            QStringList targets;
            for (const QString &entry : fake.entries())
                targets << entry.section(QStringLiteral(" -> "), 1);
            QCOMPARE(targets.size(), 5);
            targets.removeDuplicates();
            QCOMPARE(targets.size(), 5);
        }
    }

    // Only character devices that are terminals get a COM number; the other names under the
    // serial directory (a link to a file that is no device, a directory, a named pipe, a
    // regular file, a loop of links, the master side of a pseudo-terminal) are listed once each,
    // with the reason, and mapped to nothing.
    void onlySerialDevicesGetNumbers()
    {
        FakeAdapters fake;
        PtyPeer adapter;
        fake.plug(adapter.slavePath(), QStringLiteral("usb-Maker_A1-if00"), {});
        const QString byId = fake.serial() + QStringLiteral("/by-id/");
        QVERIFY(QFile::link(QStringLiteral("/etc/passwd"), byId + QStringLiteral("usb-file-link")));
        QVERIFY(QDir().mkpath(byId + QStringLiteral("usb-folder")));
        QVERIFY(::mkfifo(QFile::encodeName(byId + QStringLiteral("usb-fifo")).constData(), 0600) ==
                0);
        QFile file(byId + QStringLiteral("usb-plain"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(
            QFile::link(byId + QStringLiteral("usb-loop-b"), byId + QStringLiteral("usb-loop-a")));
        QVERIFY(
            QFile::link(byId + QStringLiteral("usb-loop-a"), byId + QStringLiteral("usb-loop-b")));
        QVERIFY(QFile::link(QStringLiteral("/dev/ptmx"), byId + QStringLiteral("usb-ptmx")));

        const QJsonObject listing = fake.start();
        QCOMPARE(mappedNow(listing), QStringList{QStringLiteral("COM3")});
        QCOMPARE(fake.entries(), QStringList{QStringLiteral("com3 -> ") + byId +
                                             QStringLiteral("usb-Maker_A1-if00")});
        QStringList notUsed;
        for (const QJsonValue &name : listing.value(QStringLiteral("notAdapters")).toArray())
            notUsed << QStringLiteral("%1: %2").arg(
                name[QStringLiteral("name")].toString().mid(byId.size()),
                name[QStringLiteral("reason")].toString());
        QCOMPARE(
            notUsed,
            (QStringList{
                QStringLiteral("usb-fifo: 命名管道"), QStringLiteral("usb-file-link: 普通文件"),
                QStringLiteral("usb-folder: 目录"), QStringLiteral("usb-loop-a: 符号链接成环"),
                QStringLiteral("usb-loop-b: 符号链接成环"), QStringLiteral("usb-plain: 普通文件"),
                QStringLiteral("usb-ptmx: 伪终端的主设备端：后面没有串口线路")}));
        QCOMPARE(listing.value(QStringLiteral("unmapped")).toArray().size(), 0);
    }

    // The listing tells which devices this user may not open, and the fix.
    void listingTellsWhoCanOpen()
    {
        FakeAdapters fake;
        PtyPeer pty;
        QVERIFY(QDir().mkpath(fake.ports()));
        QVERIFY(QFile::link(pty.slavePath(), fake.ports() + QStringLiteral("/com3")));
        qputenv("TAVEN9_PORTS_DIR", QFile::encodeName(fake.ports()));
        QJsonObject asRoot = QJsonDocument::fromJson(portListingJson({}).toUtf8()).object();
        QString text;
        QJsonObject asNobody;
        {
            AsAnotherUser nobody;
            QVERIFY(nobody.ok());
            text = portListing({});
            asNobody = QJsonDocument::fromJson(portListingJson({}).toUtf8()).object();
        }
        qunsetenv("TAVEN9_PORTS_DIR");
        const auto com3 = [](const QJsonObject &listing) {
            return listing.value(QStringLiteral("ports")).toArray()[2].toObject();
        };
        QCOMPARE(com3(asRoot).value(QStringLiteral("canOpen")), QJsonValue(true));
        QCOMPARE(com3(asRoot).value(QStringLiteral("openFix")), QJsonValue());
        QCOMPARE(com3(asNobody).value(QStringLiteral("canOpen")), QJsonValue(false));
        const QString fix = com3(asNobody).value(QStringLiteral("openFix")).toString();
        QVERIFY2(fix.contains(QStringLiteral("udev")) || fix.contains(QStringLiteral("adduser")),
                 qPrintable(fix));
        QVERIFY2(text.contains(QStringLiteral("entry com3 -> ") + pty.slavePath() +
                               QStringLiteral("\n  this user cannot open it: ") + fix +
                               QLatin1Char('\n')),
                 qPrintable(text));
    }

    // The simulator stops and starts again on the same link, as an adapter pulled and plugged
    // again: watch says so at once, waits without spending the processor, records the gap and
    // goes on; --count counts the readings made. A signal while it waits ends it at once.
    void watchGoesOnThroughAReplug()
    {
        QTemporaryDir dir;
        const QString link = dir.path() + QStringLiteral("/adapter");
        const QStringList simSetup{
            QStringLiteral("--address"), QStringLiteral("7"),
            QStringLiteral("--temps"),   QStringLiteral("21.5,25.1,-0.5,-204.8"),
            QStringLiteral("--link"),    link};
        auto first = std::make_unique<SimProcess>();
        QVERIFY(first->start(simSetup));
        QProcess watch;
        watch.start(qEnvironmentVariable("TAVEN9_CLI"),
                    {QStringLiteral("--port"), link, QStringLiteral("--address"),
                     QStringLiteral("7"), QStringLiteral("--every"), QStringLiteral("0.2"),
                     QStringLiteral("--count"), QStringLiteral("6"), QStringLiteral("--json"),
                     QStringLiteral("watch")});
        QString out;
        QString err;
        const auto collect = [&] {
            out += QString::fromUtf8(watch.readAllStandardOutput());
            err += QString::fromUtf8(watch.readAllStandardError());
        };
        QTRY_VERIFY_WITH_TIMEOUT((collect(), out.count(QLatin1Char('\n')) >= 2), 10000);
        first.reset(); // the simulator ends, its terminal with it
        QTRY_VERIFY_WITH_TIMEOUT((collect(), err.contains(QStringLiteral("等待设备"))), 10000);
        QVERIFY(err.contains(QStringLiteral("串口已断开")));

        const auto processorMs = [&watch] {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(watch.processId()));
            if (!stat.open(QIODevice::ReadOnly))
                return -1.0;
            const QList<QByteArray> fields = stat.readAll().split(' ');
            return double(fields.value(13).toLongLong() + fields.value(14).toLongLong()) * 1000.0 /
                   double(::sysconf(_SC_CLK_TCK));
        };
        QElapsedTimer away;
        away.start();
        const double before = processorMs();
        QTest::qWait(1500); // a measured stretch, not a wait for something to happen
        const double spent = processorMs() - before;
        const qint64 awayMs = away.elapsed();
        qInfo("while the device was away: %.0f ms of processor time in %lld ms", spent, awayMs);
        QVERIFY2(spent >= 0 && spent < double(awayMs) / 10, qPrintable(QString::number(spent)));

        SimProcess second;
        QVERIFY(second.start(simSetup));
        QVERIFY(watch.waitForFinished(30000));
        collect();
        QCOMPARE(watch.exitCode(), 0);
        const QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 7);
        QCOMPARE(lines.filter(QStringLiteral("{\"temps\":[25.1,-0.5,null]}")).size(), 6);
        const QStringList gaps = lines.filter(QStringLiteral("\"gap\""));
        QCOMPARE(gaps.size(), 1);
        const double gap = QJsonDocument::fromJson(gaps[0].toUtf8())
                               .object()
                               .value(QStringLiteral("gap"))
                               .toDouble();
        QVERIFY2(gap >= 1.5, qPrintable(gaps[0]));
        QVERIFY(lines.indexOf(gaps[0]) >= 2 && lines.indexOf(gaps[0]) < 6);
    }

    void signalEndsTheWaitForTheDevice()
    {
        QTemporaryDir dir;
        const QString link = dir.path() + QStringLiteral("/adapter");
        auto sim = std::make_unique<SimProcess>();
        QVERIFY(sim->start(
            {QStringLiteral("--address"), QStringLiteral("7"), QStringLiteral("--link"), link}));
        QProcess watch;
        watch.start(qEnvironmentVariable("TAVEN9_CLI"),
                    {QStringLiteral("--port"), link, QStringLiteral("--address"),
                     QStringLiteral("7"), QStringLiteral("--every"), QStringLiteral("0.2"),
                     QStringLiteral("watch")});
        QString err;
        QTRY_VERIFY_WITH_TIMEOUT(watch.bytesAvailable() > 0, 10000);
        sim.reset();
        QTRY_VERIFY_WITH_TIMEOUT(
            (err += QString::fromUtf8(watch.readAllStandardError()), err.contains("等待设备")),
            10000);
        ::kill(pid_t(watch.processId()), SIGINT);
        QVERIFY(watch.waitForFinished(10000));
        QCOMPARE(watch.exitStatus(), QProcess::NormalExit);
        QCOMPARE(watch.exitCode(), 128 + SIGINT);
    }
};

QTEST_GUILESS_MAIN(TestAdapters)
#include "tst_adapters.moc"
