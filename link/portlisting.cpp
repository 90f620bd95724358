#include "portlisting.h"

#include "networkaddress.h"
#include "portmap.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSerialPortInfo>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <set>

namespace {

// The window lists COM1 to COM20; a typed port number goes up to 32767.
constexpr int ListedPorts = 20;
constexpr int HighestPort = 32767;

QString canonical(const QString &path)
{
    const QString resolved = QFileInfo(path).canonicalFilePath();
    return resolved.isEmpty() ? path : resolved;
}

bool hasEntry(int number)
{
    const QFileInfo entry(portEntryPath(number));
    return entry.exists() || entry.isSymLink();
}

struct PortLine
{
    QString name;
    QString device;
    QString state;
    QString how;
};

PortLine portLine(int number)
{
    PortLine line;
    line.name = QStringLiteral("COM%1").arg(number);
    line.device = devicePathForPort(number);
    line.state =
        QFileInfo::exists(line.device) ? QStringLiteral("exists") : QStringLiteral("missing");
    const QFileInfo entry(portEntryPath(number));
    // A line over the network: whether it answers shows only when it is opened.
    const bool network = looksLikeNetworkAddress(line.device);
    if (network)
        line.state = QStringLiteral("network");
    if (!hasEntry(number))
        line.how = QStringLiteral("default");
    else if (network)
        line.how = QStringLiteral("entry %1 -> %2").arg(entry.fileName(), line.device);
    else if (entry.isSymLink())
        line.how = QStringLiteral("entry %1 -> %2").arg(entry.fileName(), entry.symLinkTarget());
    else
        line.how = QStringLiteral("entry %1").arg(entry.fileName());
    return line;
}

QString devicePart(const SerialDevice &device)
{
    QStringList parts{device.path};
    const auto add = [&parts](const QString &label, const QString &value) {
        if (!value.isEmpty())
            parts << QStringLiteral("%1 \"%2\"").arg(label, value);
    };
    add(QStringLiteral("description"), device.description);
    add(QStringLiteral("maker"), device.manufacturer);
    add(QStringLiteral("serial number"), device.serialNumber);
    if (!device.byIdPath.isEmpty())
        parts << device.byIdPath;
    return parts.join(QStringLiteral(", "));
}

} // namespace

QList<SerialDevice> systemSerialDevices()
{
    QMap<QString, QString> byId;
    const QDir byIdDir(QStringLiteral("/dev/serial/by-id"));
    for (const QFileInfo &entry : byIdDir.entryInfoList(
             QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString device = entry.canonicalFilePath();
        if (!device.isEmpty() && !byId.contains(device))
            byId.insert(device, entry.filePath());
    }
    QList<SerialDevice> devices;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        SerialDevice device{info.systemLocation(),
                            info.description(),
                            info.manufacturer(),
                            info.serialNumber(),
                            {}};
        device.byIdPath = byId.value(canonical(device.path));
        devices << device;
    }
    std::sort(devices.begin(), devices.end(),
              [](const SerialDevice &a, const SerialDevice &b) { return a.path < b.path; });
    return devices;
}

QString shellQuoted(const QString &word)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./:+,=@%-]+$"));
    if (plain.match(word).hasMatch())
        return word;
    QString quoted = word;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString portListing(const QList<SerialDevice> &devices)
{
    const QString directory = portsDirectory();
    const bool directoryExists = QFileInfo(directory).isDir();

    std::set<int> numbers;
    for (int number = 1; number <= ListedPorts; ++number)
        numbers.insert(number);
    QStringList unused;
    static const QRegularExpression portName(QStringLiteral("^com([1-9][0-9]{0,4})$"));
    static const QRegularExpression portLike(QStringLiteral("^com[0-9]+$"),
                                             QRegularExpression::CaseInsensitiveOption);
    const QStringList names = QDir(directory).entryList(
        QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : names) {
        const QRegularExpressionMatch match = portName.match(name);
        const int number = match.hasMatch() ? match.captured(1).toInt() : 0;
        if (number >= 1 && number <= HighestPort)
            numbers.insert(number);
        else if (portLike.match(name).hasMatch())
            unused << name;
    }

    QList<PortLine> lines;
    QSet<QString> mapped;
    qsizetype nameWidth = 0;
    qsizetype deviceWidth = 0;
    for (int number : numbers) {
        const PortLine line = portLine(number);
        mapped.insert(canonical(line.device));
        nameWidth = std::max(nameWidth, line.name.size());
        deviceWidth = std::max(deviceWidth, line.device.size());
        lines << line;
    }

    const bool somethingElse = !directoryExists && QFileInfo::exists(directory);
    QString note;
    if (somethingElse)
        note = QStringLiteral(" (not a directory: no entries)");
    else if (!directoryExists)
        note = QStringLiteral(" (not there: no entries)");
    QString text = QStringLiteral("Ports directory: %1%2\n").arg(directory, note);
    for (const PortLine &line : lines)
        text += QStringLiteral("%1  %2  %3  %4\n")
                    .arg(line.name.leftJustified(nameWidth), line.device.leftJustified(deviceWidth),
                         line.state.leftJustified(7), line.how);
    for (const QString &name : unused)
        text += QStringLiteral("Not used: %1 (entries are named com1, com2, ... up to com%2)\n")
                    .arg(name)
                    .arg(HighestPort);

    QSet<QString> systemDevices;
    QList<SerialDevice> unmapped;
    for (const SerialDevice &device : devices) {
        systemDevices.insert(canonical(device.path));
        if (!mapped.contains(canonical(device.path)))
            unmapped << device;
    }
    if (unmapped.isEmpty()) {
        text += QStringLiteral("\nSerial devices that no COM port maps to: none\n");
        return text;
    }
    text += QStringLiteral("\nSerial devices that no COM port maps to, each with the command that "
                           "maps it:\n");
    if (!directoryExists && !somethingElse)
        text += QStringLiteral("  mkdir -p %1\n").arg(shellQuoted(directory));
    // A proposed number has no entry yet and does not stand for a serial device of its own.
    int number = 0;
    const auto isFree = [&systemDevices](int candidate) {
        return !hasEntry(candidate) &&
               !systemDevices.contains(canonical(devicePathForPort(candidate)));
    };
    for (const SerialDevice &device : unmapped) {
        do
            ++number;
        while (number < HighestPort && !isFree(number));
        const QString target = device.byIdPath.isEmpty() ? device.path : device.byIdPath;
        text +=
            QStringLiteral("%1\n  ln -s %2 %3\n")
                .arg(devicePart(device), shellQuoted(target), shellQuoted(portEntryPath(number)));
    }
    return text;
}
