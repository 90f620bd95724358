#include "doctor.h"

#include "adaptermap.h"
#include "clioptions.h"
#include "commands.h"
#include "deviceaccess.h"
#include "eventwait.h"
#include "framecodec.h"
#include "networkaddress.h"
#include "output.h"
#include "portlisting.h"
#include "portlock.h"
#include "portmap.h"
#include "quotedtext.h"
#include "serialadapter.h"
#include "settings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <algorithm>
#include <optional>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

struct Finding
{
    QString check;
    bool ok = true;
    QString text;
    QString fix; // empty where it passes
};

constexpr int UsableExit = 0;
constexpr int UnusableExit = 3;
// Round trips timed when a transmitter answers.
constexpr int TimedReads = 20;

QString shown(const QString &text)
{
    return quotedText(text, 200);
}

// The device node, its lock, its names, its driver and the services that take adapters: what
// a Unix system shows of a serial device. On Windows the port's own open says it all.
#ifdef Q_OS_UNIX
QString userName(uid_t uid)
{
    const passwd *entry = ::getpwuid(uid);
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString::number(uid);
}

QString groupName(gid_t gid)
{
    const group *entry = ::getgrgid(gid);
    return entry ? QString::fromLocal8Bit(entry->gr_name) : QString::number(gid);
}

QString typeOf(mode_t mode)
{
    if (S_ISCHR(mode))
        return QStringLiteral("字符设备");
    if (S_ISREG(mode))
        return QStringLiteral("普通文件");
    if (S_ISDIR(mode))
        return QStringLiteral("目录");
    return QStringLiteral("其他文件");
}

// The device node: its type, owner, group and mode, and whether this user may read and write it.
Finding deviceFinding(const QString &device, bool &present)
{
    Finding finding{QStringLiteral("device"), true, {}, {}};
    struct stat info
    {
    };
    present = ::stat(QFile::encodeName(device).constData(), &info) == 0;
    if (!present) {
        finding.ok = false;
        finding.text = QStringLiteral("%1：不存在").arg(shown(device));
        finding.fix = QStringLiteral("插上适配器，或用 taven9 --ports 查看端口映射");
        return finding;
    }
    const QString owner = userName(info.st_uid);
    const QString group = groupName(info.st_gid);
    const DeviceAccess access = deviceAccess(device);
    finding.text = QStringLiteral("%1：%2，属于用户 %3，组 %4，权限 %5，当前用户%6读写")
                       .arg(shown(device), typeOf(info.st_mode), shown(owner), shown(group))
                       .arg(uint(info.st_mode & 07777), 4, 8, QLatin1Char('0'))
                       .arg(access.canOpen ? QStringLiteral("可以") : QStringLiteral("不能"));
    if (!S_ISCHR(info.st_mode)) {
        finding.ok = false;
        finding.fix = QStringLiteral("选择一个串口设备，如 /dev/ttyUSB0");
    } else if (!access.canOpen) {
        finding.ok = false;
        finding.fix = access.fix;
    }
    return finding;
}

Finding lockFinding(const QString &device)
{
    const LockHolder holder = serialLockHolder(device);
    if (holder.running)
        return {QStringLiteral("lock"), false,
                QStringLiteral("被进程 %1%2占用（锁文件 %3）")
                    .arg(holder.pid)
                    .arg(holder.program.isEmpty()
                             ? QString()
                             : QStringLiteral("（程序 %1）").arg(shown(holder.program)))
                    .arg(shown(holder.lockFile)),
                QStringLiteral("关闭该程序，或等它关闭串口")};
    if (holder.pid > 0)
        return {QStringLiteral("lock"),
                true,
                QStringLiteral("锁文件 %1 的进程 %2 已不在运行，打开时会取代它")
                    .arg(shown(holder.lockFile))
                    .arg(holder.pid),
                {}};
    return {QStringLiteral("lock"), true, QStringLiteral("没有程序占用"), {}};
}

// The adapter's name under the serial directory: by-id stays with the adapter.
Finding nameFinding(const QString &device)
{
    for (const SerialAdapterName &adapter : serialAdapterNames()) {
        if (adapter.device != device)
            continue;
        if (adapter.byId)
            return {QStringLiteral("name"), true, shown(adapter.name), {}};
        return {QStringLiteral("name"),
                true,
                QStringLiteral("%1（没有序列号：它的名字不唯一，换一个 USB 口后串口号会变）")
                    .arg(shown(adapter.name)),
                {}};
    }
    return {QStringLiteral("name"),
            true,
            QStringLiteral("%1 下没有它的名字（不是 USB 适配器）").arg(shown(serialDirectory())),
            {}};
}

QString firstLine(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(file.readLine(64)).trimmed();
}

// The driver, and for an FTDI adapter the time it holds received bytes.
QList<Finding> driverFindings(const QString &device)
{
    const QString node = QFileInfo(device).fileName();
    const QString deviceDir =
        sysDirectory() + QStringLiteral("/class/tty/") + node + QStringLiteral("/device");
    const QString driver =
        QFileInfo(QFileInfo(deviceDir + QStringLiteral("/driver")).canonicalFilePath()).fileName();
    if (driver.isEmpty())
        return {{QStringLiteral("driver"), true, QStringLiteral("没有驱动信息"), {}}};
    QList<Finding> findings{{QStringLiteral("driver"), true, shown(driver), {}}};
    if (driver == QLatin1String("ftdi_sio")) {
        const QString timerFile = deviceDir + QStringLiteral("/latency_timer");
        const QString value = firstLine(timerFile);
        bool number = false;
        const int ms = value.toInt(&number);
        if (number && ms > 1)
            findings << Finding{
                QStringLiteral("latency"), false,
                QStringLiteral("latency_timer 为 %1 毫秒：应答最多晚到这么久").arg(ms),
                QStringLiteral("echo 1 | sudo tee %1").arg(shown(timerFile))};
        else if (number)
            findings << Finding{QStringLiteral("latency"),
                                true,
                                QStringLiteral("latency_timer 为 %1 毫秒").arg(ms),
                                {}};
    }
    return findings;
}

// Services that take USB serial adapters for themselves.
QList<Finding> serviceFindings()
{
    const QStringList places{QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin"),
                             QStringLiteral("/sbin"), QStringLiteral("/bin")};
    struct Service
    {
        const char *program;
        QString what;
        QString fix;
    };
    const QList<Service> services{
        {"brltty", QStringLiteral("brltty 已安装，它会占用一些 USB 串口适配器（如 CH340、CP210x）"),
         QStringLiteral("不用盲文点显器时：sudo apt-get remove brltty")},
        {"ModemManager", QStringLiteral("ModemManager 已安装，新插上的 USB 串口会被它探测几秒钟"),
         QStringLiteral("sudo systemctl disable --now ModemManager，或用 udev 规则给适配器设 "
                        "ENV{ID_MM_DEVICE_IGNORE}=\"1\"")},
    };
    QList<Finding> findings;
    for (const Service &service : services) {
        const QString program = QString::fromLatin1(service.program);
        if (!QStandardPaths::findExecutable(program, places).isEmpty())
            findings << Finding{QStringLiteral("services"), false, service.what, service.fix};
    }
    if (findings.isEmpty())
        findings << Finding{QStringLiteral("services"),
                            true,
                            QStringLiteral("没有会占用 USB 串口的服务（brltty、ModemManager）"),
                            {}};
    return findings;
}
#endif

// Sends `request` and collects what comes back until a whole reply stands behind any echo of the
// request, or `timeoutMs` has passed.
QByteArray exchange(SerialAdapter &port, const QByteArray &request, int timeoutMs)
{
    port.discardInput();
    QByteArray got;
    const auto complete = [&got, &request] {
        QByteArray reply = got;
        if (reply.startsWith(request))
            reply.remove(0, request.size());
        if (reply.size() < 5)
            return false;
        if (quint8(reply[1]) & 0x80)
            return true;
        return reply.size() >= 3 + quint8(reply[2]) + 2;
    };
    const QMetaObject::Connection take =
        QObject::connect(&port, &SerialAdapter::OnComm, [&port, &got] { got += port.Input(); });
    if (!port.Output(request)) {
        QObject::disconnect(take);
        return got;
    }
    processEventsUntil(TickDeadline(timeoutMs), complete);
    got += port.Input();
    QObject::disconnect(take);
    return got;
}

double percentile(QList<double> values, double share)
{
    std::sort(values.begin(), values.end());
    const qsizetype at = std::min(values.size() - 1, qsizetype(share * double(values.size())));
    return values[at];
}

struct Report
{
    QString port;
    bool usable = false;
    QList<Finding> findings;
};

Report examine(const CliOptions &o)
{
    Report report;
    report.port = o.port;
    const bool network = looksLikeNetworkAddress(o.port);
    QString device;
    if (!network) {
        const std::optional<int> number =
            o.portIsPath() ? std::nullopt : std::optional<int>(o.port.mid(3).toInt());
        device = number ? devicePathForPort(*number) : resolvedDevicePath(o.port);
        if (looksLikeNetworkAddress(device))
            device.clear();
    }
    bool blocked = false;
#ifdef Q_OS_UNIX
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
    if (blocked)
        return report;

    SerialAdapter port;
    QString failure;
    const bool opened = (o.portIsPath() ? port.setDevicePath(o.port, failure)
                                        : port.setCommPort(o.port.mid(3).toInt(), failure)) &&
                        port.setSettings(QStringLiteral("%1,n,8,1").arg(o.rate), failure) &&
                        port.setPortOpen(true, failure);
    if (!opened) {
        report.findings << Finding{QStringLiteral("open"), false, failure,
                                   QStringLiteral("按上面的原因处理后再试")};
        return report;
    }
    report.usable = true;
    report.findings << Finding{
        QStringLiteral("open"), true, QStringLiteral("以 %1 波特打开").arg(o.rate), {}};

    // A read of the live temperatures to a station that no transmitter should have: whatever
    // comes back can only be the line's own echo.
    const CommandRow &temps = readRow(*findSetting(QStringLiteral("temps")));
    const quint8 unused = o.address == 254 ? 253 : 254;
    QByteArray probe = buildRequest(temps, unused);
    writeCrc(probe);
    const QByteArray heard = exchange(port, probe, o.timeout());
    const bool echoes = heard.startsWith(probe);
    report.findings
        << (echoes ? Finding{QStringLiteral("echo"), false,
                             QStringLiteral("线路把请求原样送回（不带回声抑制的两线适配器）"),
                             QStringLiteral("加上 --echo")}
                   : Finding{QStringLiteral("echo"), true, QStringLiteral("线路不回送请求"), {}});

    QByteArray request = buildRequest(temps, o.address);
    writeCrc(request);
    QList<double> rounds;
    qsizetype replySize = 0;
    for (int read = 0; read < TimedReads; ++read) {
        QElapsedTimer clock;
        clock.start();
        QByteArray reply = exchange(port, request, o.timeout());
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        if (echoes && reply.startsWith(request))
            reply.remove(0, request.size());
        if (!CheckFrame(reply, qint16(reply.size())) || reply.size() < 5)
            break;
        replySize = reply.size();
        rounds << ms;
    }
    if (rounds.isEmpty()) {
        report.findings << Finding{
            QStringLiteral("reply"), false,
            QStringLiteral("站地址 %1 在 %2 波特时没有应答").arg(o.address).arg(o.rate),
            QStringLiteral("用 taven9-cli search 查找波特率，检查接线和"
                           "站地址")};
    } else {
        const double wire = double((request.size() + replySize) * 10) * 1000.0 / double(o.rate);
        report.findings << Finding{
            QStringLiteral("reply"),
            true,
            QStringLiteral("站地址 %1 应答：%2 次往返 p50 %3 毫秒，p99 %4 毫秒，线路上需 %5 毫秒")
                .arg(o.address)
                .arg(rounds.size())
                .arg(percentile(rounds, 0.5), 0, 'f', 2)
                .arg(percentile(rounds, 0.99), 0, 'f', 2)
                .arg(wire, 0, 'f', 1),
            {}};
    }
    QString ignored;
    port.setPortOpen(false, ignored);
    return report;
}

} // namespace

namespace {

void writeReport(const Report &report, bool json)
{
    if (json) {
        QJsonArray findings;
        for (const Finding &finding : report.findings)
            findings.append(
                QJsonObject{{QStringLiteral("check"), finding.check},
                            {QStringLiteral("ok"), finding.ok},
                            {QStringLiteral("text"), finding.text},
                            {QStringLiteral("fix"),
                             finding.fix.isEmpty() ? QJsonValue() : QJsonValue(finding.fix)}});
        writeOut(
            QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("port"), report.port},
                                                        {QStringLiteral("usable"), report.usable},
                                                        {QStringLiteral("findings"), findings}})
                                  .toJson(QJsonDocument::Compact)) +
            QLatin1Char('\n'));
        return;
    }
    QString text;
    for (const Finding &finding : report.findings) {
        text += QStringLiteral("%1 %2: %3\n")
                    .arg(finding.ok ? QStringLiteral("ok  ") : QStringLiteral("FAIL"),
                         finding.check, finding.text);
        if (!finding.fix.isEmpty())
            text += QStringLiteral("     修正：%1\n").arg(finding.fix);
    }
    text += report.usable ? QStringLiteral("串口 %1 可以使用\n").arg(shown(report.port))
                          : QStringLiteral("串口 %1 不能使用\n").arg(shown(report.port));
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
    if (ports.isEmpty())
        ports << QStringLiteral("COM1");
    return ports;
#else
    static const QRegularExpression portName(
        QRegularExpression::anchoredPattern(QStringLiteral("com([1-9][0-9]{0,4})")));
    QList<int> numbers;
    QSet<QString> mapped;
    const QDir directory(portsDirectory());
    for (const QString &entry :
         directory.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        const QRegularExpressionMatch match = portName.match(entry);
        const int number = match.hasMatch() ? match.captured(1).toInt() : 0;
        if (number < 1 || number > 32767)
            continue;
        numbers << number;
        mapped.insert(devicePathForPort(number));
    }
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

// One report a port: exit 0 when every port examined can be used.
int runDoctor(const CliOptions &options)
{
    const QStringList ports = options.portGiven ? QStringList{options.port} : portsToExamine();
    bool allUsable = true;
    for (qsizetype at = 0; at < ports.size(); ++at) {
        CliOptions one = options;
        one.port = ports[at];
        if (at > 0 && !options.json)
            writeOut(QStringLiteral("\n"));
        const Report report = examine(one);
        allUsable = allUsable && report.usable;
        writeReport(report, options.json);
    }
    return statusAfterOutput(allUsable ? UsableExit : UnusableExit);
}
