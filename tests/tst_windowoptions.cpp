/*
 * Tests the COM port listing twice over: in-process, by passing device lists to portListing and
 * portListingJson, and from outside, by starting the real program and comparing its exit code and
 * output. Both routes find the ports directory through the environment variable TAVEN9_PORTS_DIR,
 * which stays set for the whole process and is inherited by the programs started here, so a test
 * that depends on the entries sets it before asking for a listing. TAVEN9_APP has to hold the path
 * of the program to run. Directories and devices are temporary links and plain files, so no serial
 * hardware is needed.
 */
#include "portlisting.h"
#include "programrun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>

namespace {

// A ports directory with every kind of entry, and stand-ins for the devices they lead to.
struct PortsFixture
{
    // Deletes the whole tree when the fixture goes out of scope, so the fixture has to live until
    // the last listing or program run that reads it.
    QTemporaryDir root;

    // Directories come first, because the files and links are created inside them. The set covers
    // a direct link, a link through a second link, a dangling link, a number above 20 and two
    // names that are not accepted.
    PortsFixture()
    {
        for (const char *dir : {"ports", "dev", "by-id"})
            QDir(root.path()).mkdir(QString::fromLatin1(dir));
        // Plain empty files are enough, since the listing is checked for whether a path exists.
        // ttyGONE is left out on purpose, so com4 dangles.
        for (const char *device : {"ttyFAKE0", "ttyFAKE1", "ttyFAKE2", "ttyFAKE8", "ttyFAKE9"}) {
            QFile file(path("dev/") + QString::fromLatin1(device));
            file.open(QIODevice::WriteOnly);
        }
        // Goes straight to a device that devices() does not report: an entry counts as mapped
        // whether or not the system knows its device.
        link("dev/ttyFAKE0", "ports/com2");
        // com3 -> by-id name -> device, as a USB adapter is mapped
        QFile::link(QStringLiteral("../dev/ttyFAKE1"),
                    path("by-id/usb-Maker_Adapter_A1-if00-port0"));
        // The by-id link holds a relative target, which resolves against by-id and not against
        // ports. Reaching ttyFAKE1 from com3 therefore takes two steps, each read from its own
        // directory.
        link("by-id/usb-Maker_Adapter_A1-if00-port0", "ports/com3");
        link("dev/ttyGONE", "ports/com4");
        // Lies beyond the 20 ports that are listed even without an entry, so COM25 appears because
        // of this link alone.
        link("dev/ttyFAKE2", "ports/com25");
        // Upper case here and a leading zero in the next entry: both resemble a port number, yet
        // neither is written exactly as comN, so they are expected under "Not used" and COM7 keeps
        // its default.
        link("dev/ttyFAKE0", "ports/COM7");
        link("dev/ttyFAKE0", "ports/com07");
        QFile::link(QStringLiteral("../dev/ttyFAKE9"), path("by-id/usb-Maker_Other_B2-if00-port0"));
        // Set last, once the tree is complete. The variable outlives the fixture, so a later test
        // that cares about the directory has to set its own.
        qputenv("TAVEN9_PORTS_DIR", path("ports").toLocal8Bit());
    }
    QString path(const char *relative) const
    {
        return root.path() + QLatin1Char('/') + QString::fromLatin1(relative);
    }
    // Both arguments are relative to the root, target first, but the link stores an absolute
    // target. That is why the listing is expected to show full paths after the arrow.
    void link(const char *target, const char *entry) const
    {
        QFile::link(path(target), path(entry));
    }
    // What the system would report: the adapter behind com3, the device behind com25, and two
    // devices that no COM port maps to.
    QList<SerialDevice> devices() const
    {
        // The fields are device path, description, maker, serial number and by-id link. ttyFAKE1
        // is reported by its device path while com3 names the by-id link, so the listing must
        // follow links to see that the two are the same device.
        return {{path("dev/ttyFAKE1"), QStringLiteral("USB Serial"), QStringLiteral("Maker"),
                 QStringLiteral("A1"), path("by-id/usb-Maker_Adapter_A1-if00-port0")},
                {path("dev/ttyFAKE2"), {}, {}, {}, {}},
                {path("dev/ttyFAKE8"), {}, {}, {}, {}},
                {path("dev/ttyFAKE9"), QStringLiteral("USB Serial"), QStringLiteral("Maker"),
                 QStringLiteral("B2"), path("by-id/usb-Maker_Other_B2-if00-port0")}};
    }
};

// Trims each line and shrinks runs of blanks to one, so tests using it do not depend on column
// widths. Empty lines are kept, which keeps indexes stable and turns a final newline into one
// empty last string.
QStringList simplifiedLines(const QString &text)
{
    QStringList lines;
    for (const QString &line : text.split(QLatin1Char('\n')))
        lines << line.simplified();
    return lines;
}

// The real program, without a display: creating a window here would abort.
ProgramRun runProgram(const QStringList &arguments)
{
    // Copied at each call, so the program sees the TAVEN9_PORTS_DIR that the running test has just
    // set.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // Overrides an inherited value such as offscreen, under which a window could open without any
    // error.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Calls the three-argument overload, not itself.
    return runProgram(qEnvironmentVariable("TAVEN9_APP"), arguments, environment);
}

} // namespace

// Each private slot is one test. A slot ending in _data fills the table for the slot of the same
// name, which then runs once per row.
class TestWindowOptions : public QObject
{
    Q_OBJECT

private slots:
    void listsEveryKindOfEntry()
    {
        const PortsFixture ports;
        const QString d = ports.root.path();
        const QStringList lines = simplifiedLines(portListing(ports.devices()));

        QCOMPARE(lines.value(0), QStringLiteral("Ports directory: %1/ports").arg(d));
        // Depends on the machine running the test, so the expected word is worked out here instead
        // of being fixed.
        const QString ttyS0 = QFileInfo::exists(QStringLiteral("/dev/ttyS0"))
                                  ? QStringLiteral("exists")
                                  : QStringLiteral("missing");
        QCOMPARE(lines.value(1), QStringLiteral("COM1 /dev/ttyS0 %1 default").arg(ttyS0));
        QCOMPARE(
            lines.value(2),
            QStringLiteral("COM2 %1/dev/ttyFAKE0 exists entry com2 -> %1/dev/ttyFAKE0").arg(d));
        QCOMPARE(lines.value(3), QStringLiteral("COM3 %1/dev/ttyFAKE1 exists entry com3 -> "
                                                "%1/by-id/usb-Maker_Adapter_A1-if00-port0")
                                     .arg(d));
        QCOMPARE(lines.value(4),
                 QStringLiteral("COM4 %1/dev/ttyGONE missing entry com4 -> %1/dev/ttyGONE").arg(d));
        // Without an entry, COMn falls back to /dev/ttyS(n-1): COM5 gives ttyS4, and COM20 below
        // gives ttyS19.
        QCOMPARE(lines.value(5), QStringLiteral("COM5 /dev/ttyS4 %1 default")
                                     .arg(QFileInfo::exists(QStringLiteral("/dev/ttyS4"))
                                              ? QStringLiteral("exists")
                                              : QStringLiteral("missing")));
        QVERIFY(lines.value(20).startsWith(QStringLiteral("COM20 /dev/ttyS19 ")));
        // Index 21 follows the heading and COM1 to COM20, and it is already COM25: numbers 21 to
        // 24 have no entry and get no line. In the proposals ttyFAKE8 takes com1; com2, com3 and
        // com4 have entries, the dangling one included, so ttyFAKE9 gets com5. Its command links
        // the by-id name, while ttyFAKE8 has none and uses the device path.
        const QStringList rest{
            QStringLiteral("COM25 %1/dev/ttyFAKE2 exists entry com25 -> %1/dev/ttyFAKE2").arg(d),
            QStringLiteral("Not used: COM7 (entries are named com1, com2, ... up to com32767)"),
            QStringLiteral("Not used: com07 (entries are named com1, com2, ... up to com32767)"),
            QString(),
            QStringLiteral("Serial devices that no COM port maps to, each with the command that "
                           "maps it:"),
            // COM1's own device is not one the system reports, so it is the first free number
            QStringLiteral("%1/dev/ttyFAKE8").arg(d),
            QStringLiteral("ln -s %1/dev/ttyFAKE8 %1/ports/com1").arg(d),
            QStringLiteral("%1/dev/ttyFAKE9, description \"USB Serial\", maker \"Maker\", serial "
                           "number \"B2\", %1/by-id/usb-Maker_Other_B2-if00-port0")
                .arg(d),
            QStringLiteral("ln -s %1/by-id/usb-Maker_Other_B2-if00-port0 %1/ports/com5").arg(d),
            QString()};
        // Comparing the whole tail also proves that ttyFAKE1 and ttyFAKE2, already mapped, are not
        // offered again.
        QCOMPARE(lines.mid(21), rest);
    }

    void proposesOnlyFreeNumbers()
    {
        // No ports directory yet: the listing says how to make it. COM1's device is the system's
        // own serial port, so the adapter goes to COM2.
        QTemporaryDir root;
        // The blank in the name forces quotes around the directory in both commands, while the
        // device path beside it stays bare.
        const QString dir = root.path() + QStringLiteral("/no such/ports");
        qputenv("TAVEN9_PORTS_DIR", dir.toLocal8Bit());
        const QString text =
            portListing({{QStringLiteral("/dev/ttyS0"), {}, {}, {}, {}},
                         {root.path() + QStringLiteral("/ttyUSB0"), {}, {}, {}, {}}});
        // Checked on the raw text, so the indentation of the commands counts too. The heading is
        // followed directly by mkdir and a single device, which shows that ttyS0 is not listed as
        // unmapped.
        QVERIFY2(text.endsWith(QStringLiteral("\n\nSerial devices that no COM port maps to, each "
                                              "with the command that maps it:\n  mkdir -p '%1'\n"
                                              "%2/ttyUSB0\n  ln -s %2/ttyUSB0 '%1/com2'\n")
                                   .arg(dir, root.path())),
                 qPrintable(text));
        QVERIFY(text.startsWith(
            QStringLiteral("Ports directory: %1 (not there: no entries)\n").arg(dir)));
    }

    // Entry names and link targets are the user's, and may hold anything: none can forge or
    // break a line of the listing, and a name that is not exactly comN maps nothing.
    void hostileEntriesCannotForgeLines()
    {
        QTemporaryDir root;
        const QString ports = root.path() + QStringLiteral("/ports");
        QVERIFY(QDir().mkdir(ports));
        qputenv("TAVEN9_PORTS_DIR", ports.toLocal8Bit());
        // Printed as it is, the part after the newline would pass for a genuine COM9 line.
        const QString forged = QStringLiteral("/dev/x\nCOM9   /dev/ttyUSB7  exists   entry");
        QVERIFY(QFile::link(forged, ports + QStringLiteral("/com6")));
        // A pattern ending in $ can match before a final newline and take this for com1. The check
        // that COM1 still shows its default rules that out.
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), ports + QStringLiteral("/com1\n")));
        // ESC [2J clears a terminal screen, so the listing has to show the escape character as \e
        // instead of sending it.
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), ports + QStringLiteral("/com2\x1b[2J")));
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), ports + QStringLiteral("/serial")));

        const QString text = portListing({});
        const QStringList lines = simplifiedLines(text);
        // One heading, COM1 to COM20, three unused names and three closing lines. A newline let
        // through from a name or target would raise the count.
        QCOMPARE(lines.size(), 1 + 20 + 3 + 3);
        QCOMPARE(lines.value(1), QStringLiteral("COM1 /dev/ttyS0 %1 default")
                                     .arg(QFileInfo::exists(QStringLiteral("/dev/ttyS0"))
                                              ? QStringLiteral("exists")
                                              : QStringLiteral("missing")));
        // The target is quoted, with its newline written as a backslash and n. The single blanks
        // inside the quotes come from simplifiedLines, not from the listing.
        QCOMPARE(lines.value(6), QStringLiteral("COM6 \"/dev/x\\nCOM9 /dev/ttyUSB7 exists entry\" "
                                                "missing entry com6 -> \"/dev/x\\nCOM9 "
                                                "/dev/ttyUSB7 exists entry\""));
        const QString rule = QStringLiteral(" (entries are named com1, com2, ... up to com32767)");
        QCOMPARE(lines.mid(21, 3), (QStringList{QStringLiteral("Not used: \"com1\\n\"") + rule,
                                                QStringLiteral("Not used: \"com2\\e[2J\"") + rule,
                                                QStringLiteral("Not used: serial") + rule}));

        const QJsonObject json = QJsonDocument::fromJson(portListingJson({}).toUtf8()).object();
        QCOMPARE(json.value(QStringLiteral("directory")).toString(), ports);
        // The array starts at COM1, so index 5 is COM6.
        const QJsonObject com6 = json.value(QStringLiteral("ports")).toArray().at(5).toObject();
        QCOMPARE(com6.value(QStringLiteral("port")).toString(), QStringLiteral("COM6"));
        QCOMPARE(com6.value(QStringLiteral("entry")).toString(), QStringLiteral("com6"));
        // JSON carries the target unchanged, with the real newline and the repeated blanks,
        // because its own string escaping keeps the text unambiguous.
        QCOMPARE(com6.value(QStringLiteral("target")).toString(), forged);
        QCOMPARE(com6.value(QStringLiteral("exists")).toBool(), false);
        // A default QJsonValue is null, and a missing key would give undefined, which is not equal
        // to it. So a port without an entry must still have the key, set to null.
        QCOMPARE(json.value(QStringLiteral("ports"))
                     .toArray()
                     .at(0)
                     .toObject()
                     .value(QStringLiteral("entry")),
                 QJsonValue());
        QCOMPARE(json.value(QStringLiteral("unused")).toArray().size(), 3);
        QCOMPARE(json.value(QStringLiteral("unused")).toArray().at(0).toString(),
                 QStringLiteral("com1\n"));
        // One line, for programs.
        QCOMPARE(portListingJson({}).count(QLatin1Char('\n')), 1);
    }

    void quotesForTheShell_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("plain") << "/dev/serial/by-id/usb-FTDI_A1-if00-port0"
                               << "/dev/serial/by-id/usb-FTDI_A1-if00-port0";
        QTest::newRow("blank") << "/home/a b/com1"
                               << "'/home/a b/com1'";
        // Nothing can be escaped inside single quotes, so the quote is closed, an escaped quote is
        // added and a new quote opens: it's becomes 'it'\''s'.
        QTest::newRow("quote") << "/tmp/it's"
                               << "'/tmp/it'\\''s'";
        QTest::newRow("dollar and backquote") << "/tmp/$(x)`y`"
                                              << "'/tmp/$(x)`y`'";
        // Without the quotes an empty word would vanish from the command line.
        QTest::newRow("empty") << ""
                               << "''";
        // Takes the $'...' form, where the newline can be written as \n and the command stays on
        // one line. Inside it a quote is escaped with a backslash, unlike in plain single quotes.
        QTest::newRow("line end") << "/tmp/a\nb'c"
                                  << "$'/tmp/a\\nb\\'c'";
    }
    void quotesForTheShell()
    {
        QFETCH(QString, word);
        QFETCH(QString, quoted);
        QCOMPARE(shellQuoted(word), quoted);
    }

    void programPrintsTheSameListing()
    {
        const PortsFixture ports;
        const ProgramRun run = runProgram({QStringLiteral("--ports")});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.err, QString());
        // The program looks up the devices itself, so the same lookup is made here. The two
        // outputs match only while the machine's devices stay the same between the calls.
        QCOMPARE(run.out, portListing(systemSerialDevices()));
        // Shows that the program read the fixture's directory; two equally empty listings would
        // pass the comparison above.
        QVERIFY(run.out.contains(QStringLiteral("entry com3 -> ")));
        const ProgramRun json = runProgram({QStringLiteral("--ports"), QStringLiteral("--json")});
        QCOMPARE(json.status, 0);
        QCOMPARE(json.out, portListingJson(systemSerialDevices()));
    }

    void programOptions_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        // TAVEN9_VERSION has to be a string literal, since it is joined to its neighbours at
        // compile time.
        const QString version = QStringLiteral("taven9 " TAVEN9_VERSION "\n");
        QTest::newRow("--version") << QStringList{"--version"} << 0 << version << "";
        QTest::newRow("-v") << QStringList{"-v"} << 0 << version << "";
        // a Qt option keeps its value and does not count as an argument
        QTest::newRow("-platform offscreen --version")
            << QStringList{"-platform", "offscreen", "--version"} << 0 << version << "";
        QTest::newRow("--help") << QStringList{"--help"} << 0 << "Usage: taven9 [options]\n"
                                << "";
        // --help wins over mistakes
        QTest::newRow("--frob --help")
            << QStringList{"--frob", "--help"} << 0 << "Usage: taven9 [options]\n"
            << "";
        QTest::newRow("COM3 -h") << QStringList{"COM3", "-h"} << 0 << "Usage: taven9 [options]\n"
                                 << "";
        // Close to --ports but not taken as a short form of it. Usage mistakes exit with 2 and
        // leave standard output empty.
        QTest::newRow("unknown option") << QStringList{"--port"} << 2 << ""
                                        << "taven9: Unknown option 'port'.\nTry 'taven9 --help'.\n";
        QTest::newRow("--json alone")
            << QStringList{"--json"} << 2 << ""
            << "taven9: --json goes with --ports.\nTry 'taven9 --help'.\n";
        QTest::newRow("argument") << QStringList{"COM3"} << 2 << ""
                                  << "taven9: Unexpected argument 'COM3'.\nTry 'taven9 --help'.\n";
    }
    void programOptions()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        const ProgramRun run = runProgram(arguments);
        QCOMPARE(run.status, exitCode);
        QCOMPARE(run.err, err);
        // Rows for the help text give only its first line, so the rest is checked just for the
        // main options. Other output has to match exactly.
        if (out.startsWith(QStringLiteral("Usage:"))) {
            QVERIFY2(run.out.startsWith(out), qPrintable(run.out));
            for (const char *option : {"--help", "--version", "--ports"})
                QVERIFY(run.out.contains(QString::fromLatin1(option)));
        } else {
            QCOMPARE(run.out, out);
        }
    }

    // What was asked for and could not be written is a failure, said on standard error.
    void unwritableOutputFails_data()
    {
        QTest::addColumn<QStringList>("arguments");
        for (const char *option : {"--help", "--version", "--ports"})
            QTest::newRow(option) << QStringList{QString::fromLatin1(option)};
    }
    // Uses QProcess directly, because standard output has to go to a device instead of being
    // captured.
    void unwritableOutputFails()
    {
        QFETCH(QStringList, arguments);
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        program.setProcessEnvironment(environment);
        // Opening /dev/full succeeds and writing to it fails with ENOSPC. With buffered output the
        // error may show up only at the flush, so the program has to check that as well.
        program.setStandardOutputFile(QStringLiteral("/dev/full"));
        program.start(qEnvironmentVariable("TAVEN9_APP"), arguments);
        QVERIFY(program.waitForFinished(20000));
        // Comes before the exit code, which means nothing after a crash. The expected 1 sets a
        // failed write apart from the 2 of a usage mistake.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 1);
        QCOMPARE(QString::fromLocal8Bit(program.readAllStandardError()),
                 QStringLiteral("taven9: cannot write to standard output: %1\n")
                     .arg(qt_error_string(ENOSPC)));
    }

    // runProgram sets QT_QPA_PLATFORM to xcb, so an error that names "nonexistent" shows that the
    // command line option arrived and took precedence.
    void qtOptionsReachTheApplication()
    {
        // Without options the window starts, so Qt gets -platform and refuses the unknown one.
        const ProgramRun run =
            runProgram({QStringLiteral("-platform"), QStringLiteral("nonexistent")});
        QVERIFY(run.status != 0);
        QVERIFY2(run.err.contains(QStringLiteral("\"nonexistent\"")), qPrintable(run.err));
    }
};

// Creates a QCoreApplication, so the tests themselves need no display.
QTEST_GUILESS_MAIN(TestWindowOptions)
#include "tst_windowoptions.moc"
