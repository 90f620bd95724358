/*
 * Examines serial ports one at a time and tells, step by step, what stands between the program and
 * an answering transmitter. For each port it first looks at the device from outside (node, lock,
 * names, driver, services), then opens it, tests the line for echo and times repeated reads. Each
 * step adds a finding to the port's report, and a bad node, a held lock or a failed open ends that
 * port's examination early. The report is then written as text or JSON, and its outcome is merged
 * into the exit status. The echo test has to come before the timed reads, because its result
 * decides how their replies are received.
 */
#include "doctor.h"

#include "adaptermap.h"
#include "climessages.h"
#include "clioptions.h"
#include "commands.h"
#include "deviceaccess.h"
#include "framecodec.h"
#include "language.h"
#include "linkview.h"
#include "networkaddress.h"
#include "output.h"
#include "portkind.h"
#include "portlisting.h"
#include "portlock.h"
#include "portmap.h"
#include "portnote.h"
#include "quotedtext.h"
#include "replyview.h"
#include "seriallink.h"
#include "settings.h"
#include "ttykind.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStandardPaths>
#include <algorithm>
#include <optional>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

// One line of the report. A finding with `ok` false does not by itself make the port unusable: a
// slow latency timer or an installed service is reported as failed, and the examination goes on.
struct Finding
{
    QString check;
    bool ok = true;
    QString text;
    QString fix; // empty where it passes
};

// The port can be used and the transmitter answered; it can be used and nothing answered; it
// cannot be used.
constexpr ExitStatus AnsweredExit = ExitStatus::Done;
constexpr ExitStatus SilentExit = ExitStatus::NoValidReply;
constexpr ExitStatus UnusableExit = ExitStatus::PortFailed;
// Round trips timed when a transmitter answers.
constexpr int TimedReads = 20;

QString shown(const QString &text)
{
    return quotedText(text, 200);
}

// The device node, its lock, its names, its driver and the services that take adapters: what
// a Unix system shows of a serial device. On Windows the port's own open says it all.
#ifdef Q_OS_UNIX
QString typeOf(mode_t mode)
{
    // The caller passes the mode from stat, which follows links, so a link is described by what it
    // points to.
    if (S_ISCHR(mode))
        return QCoreApplication::translate("Doctor", "a character device");
    if (S_ISREG(mode))
        return QCoreApplication::translate("Doctor", "a regular file");
    if (S_ISDIR(mode))
        return QCoreApplication::translate("Doctor", "a directory");
    return QCoreApplication::translate("Doctor", "another kind of file");
}

// The device node: its type, owner, group and mode, and whether this user may read and write it.
Finding deviceFinding(const QString &device, bool &present)
{
    // `present` tells the caller whether there is a node at all; without one, the lock, name and
    // driver steps are skipped. The checks below run from the most basic to the least, and the
    // first that fails supplies the fix: there is no use in advice on access rights for something
    // that is not a serial device.
    Finding finding{QStringLiteral("device"), true, {}, {}};
    struct stat info
    {
    };
    present = ::stat(QFile::encodeName(device).constData(), &info) == 0;
    if (!present) {
        finding.ok = false;
        finding.text =
            QCoreApplication::translate("Doctor", "%1: does not exist").arg(shown(device));
        finding.fix = QCoreApplication::translate(
            "Doctor", "plug in the adapter, or see the port map with taven9 --ports");
        return finding;
    }
    // The mode is printed in octal with at least four digits, so 432 appears as 0660, the way
    // chmod takes it. The sentence on owner and rights is given whether the check passes or not.
    const DeviceAccess access = deviceAccess(device);
    finding.text =
        QCoreApplication::translate(
            "Doctor", "%1: %2, owner %3, group %4, mode %5, this user %6 read and write it")
            .arg(shown(device), typeOf(info.st_mode), shown(access.owner), shown(access.group))
            .arg(access.mode, 4, 8, QLatin1Char('0'))
            .arg(access.canOpen() ? QCoreApplication::translate("Doctor", "can")
                                  : QCoreApplication::translate("Doctor", "cannot"));
    const TtyKind kind = ttyKind(device);
    if (!S_ISCHR(info.st_mode)) {
        finding.ok = false;
        finding.fix =
            QCoreApplication::translate("Doctor", "choose a serial device, such as /dev/ttyUSB0");
    } else if (!carriesSerialLine(kind)) {
        // A pty's master side opens and takes a rate, and no transmitter is ever behind it.
        finding.ok = false;
        finding.text += QCoreApplication::translate("Doctor", ", but it is %1")
                            .arg(ttyKindReason(kind, device));
        finding.fix =
            QCoreApplication::translate("Doctor", "choose a serial device, such as /dev/ttyUSB0");
    } else if (!access.canOpen()) {
        // The node is a proper serial device, but this user may not open it. The advice comes from
        // the access check itself.
        finding.ok = false;
        finding.fix = access.fix();
    }
    return finding;
}

Finding lockFinding(const QString &device)
{
    // There are three outcomes: a running holder fails the check and keeps the port from being
    // opened; a process number whose process has ended passes, with a note on the left-over lock
    // file; no process number means that nobody holds the port.
    const LockHolder holder = serialLockHolder(device);
    if (holder.running)
        return {QStringLiteral("lock"), false,
                QCoreApplication::translate("Doctor", "held by process %1%2 (lock file %3)")
                    .arg(holder.pid)
                    .arg(holder.program.isEmpty()
                             ? QString()
                             : QCoreApplication::translate("Doctor", " (program %1)")
                                   .arg(shown(holder.program)))
                    .arg(shown(holder.lockFile)),
                QCoreApplication::translate(
                    "Doctor", "close that program, or wait until it closes the port")};
    if (holder.pid > 0)
        return {
            QStringLiteral("lock"),
            true,
            QCoreApplication::translate(
                "Doctor",
                "the process %2 of lock file %1 is no longer running; opening the port replaces it")
                .arg(shown(holder.lockFile))
                .arg(holder.pid),
            {}};
    return {QStringLiteral("lock"),
            true,
            QCoreApplication::translate("Doctor", "no program holds it"),
            {}};
}

// The adapter's name under the serial directory: by-id stays with the adapter.
Finding nameFinding(const QString &device)
{
    // The comparison is on the exact device path, so `device` must already be resolved to the path
    // the adapter list uses. The first match decides. This check passes in every branch: the name
    // is information, not a condition for using the port.
    for (const SerialAdapterName &adapter : serialAdapterNames()) {
        if (adapter.device != device)
            continue;
        if (adapter.byId)
            return {QStringLiteral("name"), true, shown(adapter.name), {}};
        return {QStringLiteral("name"),
                true,
                QCoreApplication::translate("Doctor",
                                            "%1 (no serial number: its name is not unique, and its "
                                            "COM number changes in another USB socket)")
                    .arg(shown(adapter.name)),
                {}};
    }
    return {QStringLiteral("name"),
            true,
            QCoreApplication::translate("Doctor", "no name of it under %1 (not a USB adapter)")
                .arg(shown(serialDirectory())),
            {}};
}

// The driver, and for an FTDI adapter the time it holds received bytes.
QList<Finding> driverFindings(const QString &device)
{
    const PortDriver port = portDriver(device);
    // Having no driver information is not a failure, and there is then no latency timer to look at
    // either.
    if (port.driver.isEmpty())
        return {{QStringLiteral("driver"),
                 true,
                 QCoreApplication::translate("Doctor", "no driver information"),
                 {}}};
    QList<Finding> findings{{QStringLiteral("driver"), true, shown(port.driver), {}}};
    // The timer is tested in order: its file could not be read, its text is not a usable time, the
    // time is above 1 ms, or it is fine. The earlier tests have to come first, since the last two
    // dereference `ms`.
    if (const std::optional<LatencyTimer> &timer = port.latency) {
        // The value is piped to tee under sudo because with a plain redirection the file would be
        // opened by the user's own shell, without the rights to write it. The passing branch
        // leaves this text out.
        const QString fix = QStringLiteral("echo 1 | sudo tee %1").arg(shown(timer->file));
        if (!timer->text)
            findings << Finding{
                QStringLiteral("latency"), false,
                QCoreApplication::translate("Doctor", "latency_timer cannot be read (%1)")
                    .arg(shown(timer->file)),
                fix};
        else if (!timer->ms)
            findings << Finding{
                QStringLiteral("latency"), false,
                QCoreApplication::translate(
                    "Doctor", "latency_timer reads \"%1\", not a time from 1 to 255 ms")
                    .arg(quotedText(*timer->text, 16)),
                fix};
        else if (*timer->ms > 1)
            findings << Finding{
                QStringLiteral("latency"), false,
                QCoreApplication::translate(
                    "Doctor", "latency_timer is %1 ms: replies arrive up to that much later")
                    .arg(*timer->ms),
                fix};
        else
            findings << Finding{
                QStringLiteral("latency"),
                true,
                QCoreApplication::translate("Doctor", "latency_timer is %1 ms").arg(*timer->ms),
                {}};
    }
    return findings;
}

// Services that take USB serial adapters for themselves.
QList<Finding> serviceFindings()
{
    // The programs are looked for in these directories and not along PATH, which for an ordinary
    // user often lacks the sbin ones.
    const QStringList places{QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin"),
                             QStringLiteral("/sbin"), QStringLiteral("/bin")};
    struct Service
    {
        const char *program;
        QString what;
        QString fix;
    };
    const QList<Service> services{
        {"brltty",
         QCoreApplication::translate(
             "Doctor",
             "brltty is installed: it takes some USB serial adapters (such as CH340, CP210x)"),
         QCoreApplication::translate(
             "Doctor", "where no braille display is used: sudo apt-get remove brltty")},
        {"ModemManager",
         QCoreApplication::translate("Doctor", "ModemManager is installed: it probes a newly "
                                               "plugged USB serial port for a few seconds"),
         QCoreApplication::translate(
             "Doctor", "sudo systemctl disable --now ModemManager, or give the adapter "
                       "ENV{ID_MM_DEVICE_IGNORE}=\"1\" in a udev rule")},
    };
    QList<Finding> findings;
    // Each service found gives its own failed finding, so there can be two under the same check
    // name. What is tested is that the program is installed, not that it is running, and the
    // result does not block the port.
    for (const Service &service : services) {
        const QString program = QString::fromLatin1(service.program);
        if (!QStandardPaths::findExecutable(program, places).isEmpty())
            findings << Finding{QStringLiteral("services"), false, service.what, service.fix};
    }
    if (findings.isEmpty())
        findings << Finding{
            QStringLiteral("services"),
            true,
            QCoreApplication::translate(
                "Doctor", "no service that takes USB serial ports (brltty, ModemManager)"),
            {}};
    return findings;
}
#endif

// doctor tells what it met in its findings: the link's boxes and monitor lines stay unsaid.
class QuietView : public LinkView
{
public:
    // What the examination needs it takes from the link directly: the reason of a failed open, and
    // the bytes received. Nothing is lost by leaving these empty.
    void SetButtonState() override {}
    void clearMonitor() override {}
    void appendMonitorLine(const QString &) override {}
    void showMessage(const QString &) override {}
};

// Takes the list by value, so sorting leaves the caller's order alone. The list must not be empty,
// or the index would be -1. With 20 values a share of 0.5 gives index 10, and 0.99 gives 19.8, cut
// to 19, the slowest one. The upper bound keeps a share of 1 inside the list.
double percentile(QList<double> values, double share)
{
    std::sort(values.begin(), values.end());
    const qsizetype at = std::min(values.size() - 1, qsizetype(share * double(values.size())));
    return values[at];
}

// Both flags start as false and are raised as the examination gets further, so a report returned
// early already says that the port cannot be used.
struct Report
{
    QString port;
    bool usable = false;
    bool answered = false; // the transmitter at --address answered at --baud
    QList<Finding> findings;
};

// Why nothing that counts as the transmitter's answer came, and what to do.
Finding notAnswering(const CliOptions &o, ReplyVerdict verdict, const ReplyView &reply,
                     const QByteArray &shownBytes)
{
    const auto text = [&o](const QString &why) {
        return QCoreApplication::translate("Doctor",
                                           "station address %1 does not answer at %2 baud%3")
            .arg(o.address)
            .arg(o.rate)
            .arg(why);
    };
    // Left empty for plain silence and for a bare echo, where the sentence ends after the baud
    // rate. The general advice below stands unless a case has something more exact to say.
    QString why;
    QString fix =
        QCoreApplication::translate("Doctor", "find the baud rate with taven9-cli search; "
                                              "check the wiring and the station address");
    switch (verdict) {
    case ReplyVerdict::Gateway:
        // The exception came from the gateway in between, so the text does not present it as the
        // transmitter's own refusal.
        why = QCoreApplication::translate("Doctor", ": the gateway answers that nothing is there "
                                                    "(exception %1)")
                  .arg(CliMessages::exceptionCodeText(reply.exceptionCode()));
        break;
    case ReplyVerdict::BadCrc:
        why = QCoreApplication::translate("Doctor", ": bytes came, but no valid reply (%1)")
                  .arg(CliMessages::hexBytes(shownBytes));
        fix = QCoreApplication::translate("Doctor",
                                          "check the baud rate (taven9-cli search) and the wiring; "
                                          "on a bus, that no two stations share the address");
        break;
    case ReplyVerdict::OtherStation:
        // The address is taken from the reply itself, so the advice can name the value to pass.
        why = QCoreApplication::translate("Doctor", ": station address %1 answered instead (%2)")
                  .arg(reply.station())
                  .arg(CliMessages::hexBytes(shownBytes));
        fix = QCoreApplication::translate("Doctor", "give the transmitter's own address with "
                                                    "--address %1")
                  .arg(reply.station());
        break;
    case ReplyVerdict::NotThisRead:
        why = QCoreApplication::translate("Doctor", ": the reply does not answer the read (%1)")
                  .arg(CliMessages::hexBytes(shownBytes));
        break;
    // Echo and silence need no further detail. The last two cannot arrive here: either of them
    // counts as a round trip, and this function is called when there was none. They are listed so
    // that the switch names these verdicts without a default.
    case ReplyVerdict::Echo:
    case ReplyVerdict::Silent:
    case ReplyVerdict::Answered:
    case ReplyVerdict::Exception:
        break;
    }
    // On a COM port without an entry the system's own device was asked.
    if (const QString note = defaultPortNote(o.port); !note.isEmpty())
        fix += QCoreApplication::translate("Doctor", "; ") + note;
    return {QStringLiteral("reply"), false, text(why), fix};
}

Report examine(const CliOptions &o)
{
    Report report;
    report.port = o.port;
    // A network address has no device node, so `device` stays empty and the checks on the node,
    // lock and driver are left out.
    const bool network = looksLikeNetworkAddress(o.port);
    QString device;
    if (!network) {
        const std::optional<int> number =
            o.portIsPath() ? std::nullopt : std::optional<int>(int(portNumberOf(o.port).value));
        // A COM number goes through the port map and a path is resolved, so both end as a device
        // path. The map may also lead to a network address; clearing the path then skips the
        // device checks just as for an address given directly.
        device = number ? devicePathForPort(*number) : resolvedDevicePath(o.port);
        if (looksLikeNetworkAddress(device))
            device.clear();
    }
    bool blocked = false;
#ifdef Q_OS_UNIX
    // `blocked` gathers just the two findings that make opening pointless, a bad node and a held
    // lock. The others are reported without stopping anything. The services are listed even when
    // the node is absent, since one of them may be why the adapter is not there.
    if (!device.isEmpty()) {
        bool present = false;
        const Finding node = deviceFinding(device, present);
        report.findings << node;
        blocked = !node.ok;
        if (present) {
            const Finding lock = lockFinding(device);
            report.findings << lock;
            blocked = blocked || !lock.ok;
            report.findings << nameFinding(device);
            report.findings << driverFindings(device);
        }
        report.findings << serviceFindings();
    }
#endif
    // The report goes back with `usable` still false, and the port is not opened while another
    // program holds it.
    if (blocked)
        return report;

    // Opened and asked as read does: the same link, the same reply rules.
    QuietView view;
    SerialLink link(view);
    link.setRepliesTimed(true);
    if (o.portIsPath())
        link.OpenDevice(o.port, o.rate);
    else
        link.OpenPort(o.port, o.rate);
    // The link's view is silent, so this finding is where the reason of a failed open reaches the
    // user.
    if (!link.PortOpen()) {
        report.findings << Finding{
            QStringLiteral("open"), false, link.openFailure().text,
            QCoreApplication::translate("Doctor", "deal with the reason above, then try again")};
        return report;
    }
    report.usable = true;
    report.findings << Finding{
        QStringLiteral("open"),
        true,
        QCoreApplication::translate("Doctor", "opened at %1 baud").arg(o.rate),
        {}};

    // A read of the live temperatures to a station that no transmitter should have: whatever
    // comes back can only be the line's own echo.
    const CommandRow &temps = readRow(*findSetting(QStringLiteral("temps")));
    // The probe must not go to the address being examined, or a real reply could come back: 254
    // normally, 253 when 254 is the one asked for.
    const quint8 unused = o.address == 254 ? 253 : 254;
    QByteArray probe = buildRequest(temps, unused);
    writeCrc(probe);
    sendRequest(temps, probe, link, o.timeout());
    // A prefix is enough, since more bytes may follow the echo in the buffer. On a line without
    // echo this probe is expected to go unanswered.
    const bool echoes = link.RevData().startsWith(probe);
    report.findings << (echoes ? Finding{QStringLiteral("echo"), false,
                                         QCoreApplication::translate(
                                             "Doctor", "the line sends each request back (a 2-wire "
                                                       "adapter without echo suppression)"),
                                         QCoreApplication::translate("Doctor", "add --echo")}
                               : Finding{QStringLiteral("echo"),
                                         true,
                                         QCoreApplication::translate(
                                             "Doctor", "the line does not send requests back"),
                                         {}});
    // Must be set before the timed reads: on an echoing line each reply is preceded by the
    // request, and without this it would be judged together with those bytes.
    link.setDropsEcho(echoes);

    QByteArray request = buildRequest(temps, o.address);
    writeCrc(request);
    // Decided by the path the link really opened and not by the text given, because a COM number
    // can map to a Modbus TCP address. The peer lets the classifier tell a gateway's exception
    // from the transmitter's.
    const ReplyPeer peer =
        parseNetworkAddress(link.port().devicePath()).kind == NetworkAddress::Kind::ModbusTcp
            ? ReplyPeer::Gateway
            : ReplyPeer::Line;
    QList<double> rounds;
    qsizetype replySize = 0;
    // If the port goes away right after the probe, the loop does not run at all, and these
    // starting values report it as silence with no bytes.
    ReplyVerdict verdict = ReplyVerdict::Silent;
    QByteArray last;
    // Ends at the first read without an answer, so a dead line costs one timeout and not twenty.
    // Rounds already timed are kept: if the sixth read fails, the port still counts as answered,
    // with 5 round trips in the text.
    for (int read = 0; read < TimedReads && link.PortOpen(); ++read) {
        QElapsedTimer clock;
        clock.start();
        sendRequest(temps, request, link, o.timeout());
        // Nanoseconds divided by a million, so parts of a millisecond survive; the times are shown
        // with two decimals.
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        const QByteArray reply = link.RevData();
        verdict = classifyReply(RequestView(request), link.replyView(reply), peer);
        last = reply;
        // A refusal is an answer too: the transmitter is there at this address and rate.
        if (verdict != ReplyVerdict::Answered && verdict != ReplyVerdict::Exception)
            break;
        // The size the reply has in RTU framing: this framing's check bytes are swapped for those
        // of RTU, which changes nothing when the link is RTU already. Just the last answer's size
        // is kept for the line time below.
        replySize = reply.size() + checkBytes(Framing::Rtu) - checkBytes(link.framing());
        rounds << ms;
    }
    report.answered = !rounds.isEmpty();
    // No round trip means that the first read failed or never ran, so `verdict` and `last`
    // describe that one.
    if (rounds.isEmpty()) {
        report.findings << notAnswering(o, verdict, link.replyView(last),
                                        link.port().receivedOnWire(last));
    } else {
        // Ten bits a byte: a start bit, eight data bits and a stop bit. With 8 bytes out and 11
        // back at 9600 baud that is 190 bits, or 19.8 ms. Compared with the measured times, it
        // shows how much of a round trip is not spent on sending the bytes.
        const double wire = double((request.size() + replySize) * 10) * 1000.0 / double(o.rate);
        report.findings << Finding{
            QStringLiteral("reply"),
            true,
            QCoreApplication::translate("Doctor", "station address %1 answers: %2 round trips, p50 "
                                                  "%3 ms, p99 %4 ms, %5 ms on the line")
                .arg(o.address)
                .arg(rounds.size())
                .arg(percentile(rounds, 0.5), 0, 'f', 2)
                .arg(percentile(rounds, 0.99), 0, 'f', 2)
                .arg(wire, 0, 'f', 1),
            {}};
    }
    // Closed before the report is returned, so the port is not held while the next one is
    // examined.
    link.ClosePort();
    return report;
}

} // namespace

namespace {

void writeReport(const Report &report, bool json)
{
    // JSON is written compact, one object on a line for each port, so several ports give several
    // lines and not one array. An empty fix becomes null, which keeps the key present in each
    // finding.
    if (json) {
        QJsonArray findings;
        for (const Finding &finding : report.findings)
            findings.append(
                QJsonObject{{QStringLiteral("check"), finding.check},
                            {QStringLiteral("ok"), finding.ok},
                            {QStringLiteral("text"), finding.text},
                            {QStringLiteral("fix"),
                             finding.fix.isEmpty() ? QJsonValue() : QJsonValue(finding.fix)}});
        writeOut(QString::fromUtf8(
                     QJsonDocument(QJsonObject{{QStringLiteral("port"), report.port},
                                               {QStringLiteral("usable"), report.usable},
                                               {QStringLiteral("answered"), report.answered},
                                               {QStringLiteral("findings"), findings}})
                         .toJson(QJsonDocument::Compact)) +
                 QLatin1Char('\n'));
        return;
    }
    QString text;
    for (const Finding &finding : report.findings) {
        // The word ok is padded to the width of FAIL so that the check names line up.
        text += QStringLiteral("%1 %2: %3\n")
                    .arg(finding.ok ? QStringLiteral("ok  ") : QStringLiteral("FAIL"),
                         finding.check, finding.text);
        if (!finding.fix.isEmpty())
            text += QCoreApplication::translate("Doctor", "     fix: %1\n").arg(finding.fix);
    }
    // The closing line follows the same three outcomes as the exit status. `usable` has to be
    // tested first, because `answered` is false on an unusable port too.
    if (!report.usable)
        text += QCoreApplication::translate("Doctor", "port %1 cannot be used\n")
                    .arg(shown(report.port));
    else if (report.answered)
        text +=
            QCoreApplication::translate("Doctor", "port %1 can be used\n").arg(shown(report.port));
    else
        text += QCoreApplication::translate("Doctor",
                                            "port %1 can be used, but nothing answered on it\n")
                    .arg(shown(report.port));
    writeOut(text);
}

// Without --port: every COM port that an entry maps, then every adapter that none maps (by its
// name); COM1 where there is neither.
QStringList portsToExamine()
{
#ifdef Q_OS_WIN
    // The system's own ports.
    QStringList ports;
    for (const SerialDevice &device : systemSerialDevices())
        ports << device.path;
    // With no port listed, COM1 is still examined, so the report shows a failed open instead of
    // being empty.
    if (ports.isEmpty())
        ports << QStringLiteral("COM1");
    return ports;
#else
    QList<int> numbers;
    QSet<QString> mapped;
    const QDir directory(portsDirectory());
    // The System filter keeps device nodes, and links whose target is gone, in the listing. A
    // mapped adapter that is unplugged therefore still gets a report saying that it does not
    // exist.
    for (const QString &entry :
         directory.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        const int number = portNumberOfEntry(entry);
        if (number == 0)
            continue;
        numbers << number;
        // The device behind each entry is remembered so that an adapter already reached by its COM
        // number is not examined a second time under its own name.
        mapped.insert(devicePathForPort(number));
    }
    // Sorted as numbers, since by name COM10 would come before COM2.
    std::sort(numbers.begin(), numbers.end());
    QStringList ports;
    for (int number : numbers)
        ports << QStringLiteral("COM%1").arg(number);
    for (const SerialAdapterName &adapter : serialAdapterNames())
        if (!mapped.contains(adapter.device))
            ports << adapter.name;
    if (ports.isEmpty())
        ports << QStringLiteral("COM1");
    return ports;
#endif
}

} // namespace

// One report a port; the exit status is the worst of them: 3 when a port cannot be used, else
// 1 when nothing answered on one, else 0.
ExitStatus runDoctor(const CliOptions &options)
{
    // The findings' texts are JSON values: they do not change with the locale.
    const std::optional<Language::ChineseTexts> chinese =
        options.json ? std::optional<Language::ChineseTexts>(std::in_place) : std::nullopt;
    // A port given on the command line is the only one examined; otherwise the list has at least
    // one entry, so there is a report in every case.
    const QStringList ports = options.portGiven ? QStringList{options.port} : portsToExamine();
    ExitStatus status = AnsweredExit;
    for (qsizetype at = 0; at < ports.size(); ++at) {
        // A copy with just the port replaced: address, rate and timeout stay the same for each
        // port examined.
        CliOptions one = options;
        one.port = ports[at];
        if (at > 0 && !options.json)
            writeOut(QStringLiteral("\n"));
        const Report report = examine(one);
        const ExitStatus found = !report.usable    ? UnusableExit
                                 : report.answered ? AnsweredExit
                                                   : SilentExit;
        // The larger number wins because the statuses grow with the severity. Ports that end in 0,
        // 3 and 1 give 3, whatever their order.
        status = ExitStatus(qMax(int(status), int(found)));
        // Written as soon as the port is done, so the user sees the first results while later
        // ports are still waiting for their timeouts.
        writeReport(report, options.json);
    }
    return statusAfterOutput(status);
}
