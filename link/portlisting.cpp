/*
 * Collects the serial devices of the system and renders them, with the port map, as text or as one
 * line of JSON. Outside Windows, makeListing() joins the fixed port numbers, the ports directory
 * and the devices passed in into one Listing that both renderings read, so they agree on what is
 * mapped. Devices are compared by their resolved paths, because one device can go by several
 * names. On Windows the port names are the system's own and the listings come straight from the
 * devices. Device names and paths pass through listed() for reading and through shellQuoted() for
 * commands meant to be pasted.
 */
#include "portlisting.h"

#include "adaptermap.h"
#include "deviceaccess.h"
#include "networkaddress.h"
#include "portmap.h"
#include "quotedtext.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <optional>
#include <set>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <QSerialPortInfo>
#endif

namespace {

// The window lists COM1 to COM20; a typed port number goes up to HighestPort.
constexpr int ListedPorts = 20;

#ifndef Q_OS_WIN
// canonicalFilePath() is empty for a path that does not exist or a link that leads nowhere; the
// path itself then stands in, so that missing devices still compare by name and do not all look
// alike.
QString canonical(const QString &path)
{
    const QString resolved = QFileInfo(path).canonicalFilePath();
    return resolved.isEmpty() ? path : resolved;
}

bool hasEntry(int number)
{
    // exists() follows links and is false when the target is gone. isSymLink() keeps the entry of
    // an unplugged adapter counted, so its number is not offered to another device.
    const QFileInfo entry(portEntryPath(number));
    return entry.exists() || entry.isSymLink();
}
#endif

// Text from outside in double quotes, every character that could break or forge a line escaped,
// the backslash too.
QString inQuotes(const QString &text)
{
    // The quotes are escaped after the backslashes: the other way round, the backslash put before
    // a quote would itself be doubled and the quote would end the text early. a"b becomes "a\"b".
    return QLatin1Char('"') +
           escapedText(text, Backslashes::Escaped)
               .replace(QLatin1Char('"'), QStringLiteral("\\\"")) +
           QLatin1Char('"');
}

// A name or a path from outside as one field of a listing line: as it stands when it is printable
// (on Windows with its backslashes), else in double quotes.
QString listed(const QString &text)
{
    // Empty text is quoted too and shows as "", so a field does not vanish from its line.
    if (!text.isEmpty() && isPrintableText(text) && !text.contains(QLatin1Char('"')))
        return text;
    return inQuotes(text);
}

#ifndef Q_OS_WIN
// One COM port of the listing. canOpen and accessFix keep their defaults for a missing device or a
// network line, so exists and network have to be looked at first.
struct PortLine
{
    int number = 0;
    QString device;
    bool exists = false;
    bool network = false; // whether it answers shows only when it is opened
    bool entry = false;
    bool canOpen = false; // by this user; meaningful where the device exists
    QString accessFix;
    QString entryName;
    std::optional<QString> target; // the entry's link target; none when it is no link
};

PortLine portLine(int number)
{
    PortLine line;
    line.number = number;
    line.device = devicePathForPort(number);
    line.exists = QFileInfo::exists(line.device);
    line.entry = hasEntry(number);
    const QFileInfo entry(portEntryPath(number));
    line.entryName = entry.fileName();
    // A line over the network: its entry's target is the address, kept as it is written.
    line.network = looksLikeNetworkAddress(line.device);
    if (line.exists && !line.network) {
        const DeviceAccess access = deviceAccess(line.device);
        line.canOpen = access.canOpen();
        line.accessFix = access.fix();
    }
    if (line.entry && line.network)
        line.target = line.device;
    else if (line.entry && entry.isSymLink())
        line.target = entry.symLinkTarget();
    return line;
}

// A device that no COM port maps to, and the entry that would map it.
struct Unmapped
{
    SerialDevice device;
    QString target; // what the entry should link to: its by-id name where it has one
    QString entry;
};

// The port map as it stands, for both listings.
struct Listing
{
    QString directory;
    bool directoryExists = false;
    bool somethingElse = false; // the directory's name holds something that is no directory
    QList<PortLine> ports;
    QStringList unused; // entries that are not named comN
    QList<Unmapped> unmapped;
    QList<NotAnAdapter> notAdapters; // names in the serial directory that carry no serial line
};

// Works in two steps: first the ports and the devices they open, then the devices left over, with
// a proposed number for each. The second step needs the full set of mapped devices.
Listing makeListing(const QList<SerialDevice> &devices)
{
    Listing listing;
    listing.directory = portsDirectory();
    listing.directoryExists = QFileInfo(listing.directory).isDir();
    listing.somethingElse = !listing.directoryExists && QFileInfo::exists(listing.directory);

    // A sorted set, so that a com3 entry does not list COM3 twice and a com25 entry comes after
    // COM20.
    std::set<int> numbers;
    for (int number = 1; number <= ListedPorts; ++number)
        numbers.insert(number);
    // System brings in links that lead nowhere and device nodes, Hidden the names that start with
    // a dot; without them such entries would be missing from the listing. A missing directory
    // yields no names.
    const QStringList names =
        QDir(listing.directory)
            .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                       QDir::Name);
    for (const QString &name : names) {
        if (const int number = portNumberOfEntry(name); number != 0)
            numbers.insert(number);
        else
            listing.unused << name;
    }

    // Ports without an entry count here as well, so a device that a port opens by default is not
    // reported as unmapped.
    QSet<QString> mapped;
    for (int number : numbers) {
        const PortLine line = portLine(number);
        mapped.insert(canonical(line.device));
        listing.ports << line;
    }

    listing.notAdapters = listSerialDirectory().notUsed;
    QSet<QString> systemDevices;
    QList<SerialDevice> unmapped;
    for (const SerialDevice &device : devices) {
        systemDevices.insert(canonical(device.path));
        if (!mapped.contains(canonical(device.path)))
            unmapped << device;
    }
    // A proposed number has no entry yet and does not stand for a serial device of its own.
    int number = 0;
    // A number is also taken when the device it opens now is present on the system: a new entry
    // there would hide that device.
    const auto isFree = [&systemDevices](int candidate) {
        return !hasEntry(candidate) &&
               !systemDevices.contains(canonical(devicePathForPort(candidate)));
    };
    for (const SerialDevice &device : unmapped) {
        // number runs on from one device to the next, so no two get the same proposal. With 1 and
        // 3 taken, the first device is offered 2 and the second 4.
        do
            ++number;
        while (number < HighestPort && !isFree(number));
        listing.unmapped << Unmapped{device,
                                     device.byIdPath.isEmpty() ? device.path : device.byIdPath,
                                     portEntryPath(number)};
    }
    return listing;
}

// Fields the system left empty are dropped with their labels; the path comes first in any case.
// Example: /dev/ttyUSB0, description "Serial", serial number "A1".
QString devicePart(const SerialDevice &device)
{
    QStringList parts{listed(device.path)};
    const auto add = [&parts](const QString &label, const QString &value) {
        if (!value.isEmpty())
            parts << label + QLatin1Char(' ') + inQuotes(value);
    };
    add(QStringLiteral("description"), device.description);
    add(QStringLiteral("maker"), device.manufacturer);
    add(QStringLiteral("serial number"), device.serialNumber);
    if (!device.byIdPath.isEmpty())
        parts << listed(device.byIdPath);
    return parts.join(QStringLiteral(", "));
}

// Null stands for a value that is not there, so the key stays in the object. Text that is there
// but empty stays an empty string.
QJsonValue orNull(const std::optional<QString> &text)
{
    return text ? QJsonValue(*text) : QJsonValue();
}

// A plain string has no such distinction: empty counts as not there.
QJsonValue orNull(const QString &text)
{
    return text.isEmpty() ? QJsonValue() : QJsonValue(text);
}
#endif

} // namespace

#ifdef Q_OS_WIN
namespace {

// 0 for a name that is not COM and a number; such names sort ahead of the ports.
int portNumber(const QString &name)
{
    return name.startsWith(QLatin1String("COM"), Qt::CaseInsensitive) ? name.mid(3).toInt() : 0;
}

} // namespace

QList<SerialDevice> systemSerialDevices()
{
    // The system's map of serial devices: value names are the devices (\Device\Serial0), their
    // data the port names. Read with the registry functions themselves: the names hold
    // backslashes, which QSettings takes for key separators.
    QList<SerialDevice> devices;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return devices;
    // The count is not asked for beforehand: the loop ends at the first result that is neither
    // success nor ERROR_MORE_DATA, which is how the end of the values shows.
    for (DWORD index = 0;; ++index) {
        wchar_t name[16384];
        wchar_t data[256];
        // Both sizes go in as room and come back as length, so they are set anew on each pass.
        // nameSize counts characters, dataSize bytes.
        DWORD nameSize = DWORD(std::size(name));
        DWORD dataSize = sizeof data;
        DWORD type = 0;
        const LONG result = RegEnumValueW(key, index, name, &nameSize, nullptr, &type,
                                          reinterpret_cast<BYTE *>(data), &dataSize);
        if (result == ERROR_MORE_DATA)
            continue; // not a port name: no port's name is that long
        if (result != ERROR_SUCCESS)
            break;
        if (type != REG_SZ)
            continue;
        // A registry string may or may not hold its closing null, so the text is cut at the first
        // one found. COM3 with its null is 10 bytes, 5 characters, cut to 4.
        QString port = QString::fromWCharArray(data, int(dataSize / sizeof(wchar_t)));
        port.truncate(port.indexOf(QChar(0)) >= 0 ? port.indexOf(QChar(0)) : port.size());
        devices << SerialDevice{port, QString::fromWCharArray(name, int(nameSize)), {}, {}, {}};
    }
    RegCloseKey(key);
    // Sorted by number, since plain text order would put COM10 before COM9; the name settles equal
    // numbers.
    std::sort(devices.begin(), devices.end(), [](const SerialDevice &a, const SerialDevice &b) {
        const int x = portNumber(a.path), y = portNumber(b.path);
        return x != y ? x < y : a.path < b.path;
    });
    return devices;
}
#else
QList<SerialDevice> systemSerialDevices()
{
    // Keyed by the adapter's device, which has to be a resolved path for the lookups below to
    // match. When a device has several by-id names, the last one read wins.
    QMap<QString, QString> byId;
    QSet<QString> named;
    const QList<SerialAdapterName> adapters = serialAdapterNames();
    for (const SerialAdapterName &adapter : adapters)
        if (adapter.byId)
            byId.insert(adapter.device, adapter.name);
    QList<SerialDevice> devices;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        SerialDevice device{info.systemLocation(),
                            info.description(),
                            info.manufacturer(),
                            info.serialNumber(),
                            {}};
        device.byIdPath = byId.value(canonical(device.path));
        named.insert(canonical(device.path));
        devices << device;
    }
    // An adapter that the serial directory names and the system's list does not (a pty behind
    // a link in a test's serial directory) is listed as well.
    for (const SerialAdapterName &adapter : adapters)
        if (!named.contains(adapter.device))
            devices << SerialDevice{adapter.device, {}, {}, {}, byId.value(adapter.device)};
    // Plain text order: /dev/ttyUSB10 comes before /dev/ttyUSB2.
    std::sort(devices.begin(), devices.end(),
              [](const SerialDevice &a, const SerialDevice &b) { return a.path < b.path; });
    return devices;
}
#endif

QString shellQuoted(const QString &word)
{
    // The pattern needs at least one character, so an empty word falls through and becomes ''
    // instead of disappearing from the command.
    static const QRegularExpression plain(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_./:+,=@%-]+")));
    if (plain.match(word).hasMatch())
        return word;
    if (!isPrintableText(word, Backslashes::Escaped)) {
        // Inside '...' a line end would stand as it is and split the command: $'...' spells it.
        QString escaped = escapedText(word, Backslashes::Escaped);
        // Done after the backslashes, so that the one added here is not doubled.
        escaped.replace(QLatin1Char('\''), QStringLiteral("\\'"));
        return QStringLiteral("$'") + escaped + QLatin1Char('\'');
    }
    QString quoted = word;
    // No escape works inside '...', so a quote closes the text, stands escaped by itself and opens
    // it again: it's becomes 'it'\''s'.
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString portListing(const QList<SerialDevice> &devices)
{
    return portListing(devices, AdapterMapping{});
}

QString portListingJson(const QList<SerialDevice> &devices)
{
    return portListingJson(devices, AdapterMapping{});
}

#ifdef Q_OS_WIN
// On Windows COMn is the system's own port: no ports directory, no entries, nothing mapped.
QString portListing(const QList<SerialDevice> &devices, const AdapterMapping &)
{
    if (devices.isEmpty())
        return QCoreApplication::translate("PortListing", "Serial ports: none\n");
    // Measured on the text as shown, since quoting makes a name longer.
    qsizetype width = 0;
    for (const SerialDevice &device : devices)
        width = std::max(width, listed(device.path).size());
    QString text = QCoreApplication::translate("PortListing", "Serial ports:\n");
    for (const SerialDevice &device : devices)
        text += QStringLiteral("%1  %2\n")
                    .arg(listed(device.path).leftJustified(width), listed(device.description));
    return text;
}

// The strings go in as they are: QJsonDocument does the escaping.
QString portListingJson(const QList<SerialDevice> &devices, const AdapterMapping &)
{
    QJsonArray ports;
    for (const SerialDevice &device : devices)
        ports.append(QJsonObject{{QStringLiteral("port"), device.path},
                                 {QStringLiteral("device"), device.description}});
    return QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("ports"), ports}})
                                 .toJson(QJsonDocument::Compact)) +
           QLatin1Char('\n');
}
#else
QString portListing(const QList<SerialDevice> &devices, const AdapterMapping &mapping)
{
    const Listing listing = makeListing(devices);
    // A first pass finds the widths of the columns: with COM1 to COM20 the names take 5
    // characters.
    qsizetype nameWidth = 0;
    qsizetype deviceWidth = 0;
    for (const PortLine &line : listing.ports) {
        nameWidth = std::max(nameWidth, QStringLiteral("COM%1").arg(line.number).size());
        deviceWidth = std::max(deviceWidth, listed(line.device).size());
    }

    // somethingElse is tested first because directoryExists is false in that case too.
    QString note;
    if (listing.somethingElse)
        note = QCoreApplication::translate("PortListing", " (not a directory: no entries)");
    else if (!listing.directoryExists)
        note = QCoreApplication::translate("PortListing", " (not there: no entries)");
    // Both values go into one arg() call: chained calls would take a %2 inside the directory's
    // name for a marker.
    QString text = QCoreApplication::translate("PortListing", "Ports directory: %1%2\n")
                       .arg(listed(listing.directory), note);
    for (const PortLine &line : listing.ports) {
        QString how = QStringLiteral("default");
        if (line.entry && line.target)
            how =
                QStringLiteral("entry %1 -> %2").arg(listed(line.entryName), listed(*line.target));
        else if (line.entry)
            how = QStringLiteral("entry %1").arg(listed(line.entryName));
        text += QStringLiteral("%1  %2  %3  %4\n")
                    .arg(QStringLiteral("COM%1").arg(line.number).leftJustified(nameWidth),
                         listed(line.device).leftJustified(deviceWidth),
                         (line.network  ? QStringLiteral("network")
                          : line.exists ? QStringLiteral("exists")
                                        : QStringLiteral("missing"))
                             .leftJustified(7),
                         how);
        // A missing device says so already, and for a network line canOpen was not worked out.
        if (line.exists && !line.network && !line.canOpen)
            text += QCoreApplication::translate("PortListing", "  this user cannot open it: %1\n")
                        .arg(line.accessFix);
    }
    for (const QString &name : listing.unused)
        text += QCoreApplication::translate(
                    "PortListing", "Not used: %1 (entries are named com1, com2, ... up to com%2)\n")
                    .arg(listed(name))
                    .arg(HighestPort);

    for (const NotAnAdapter &name : listing.notAdapters)
        text += QCoreApplication::translate("PortListing",
                                            "Not used: %1 (%2: only serial devices get a COM "
                                            "number)\n")
                    .arg(listed(name.name), name.reason);
    for (const AdapterMapping::Made &made : mapping.made)
        text += QCoreApplication::translate("PortListing", "Mapped at this start: COM%1 -> %2\n")
                    .arg(made.number)
                    .arg(listed(made.target));
    if (!mapping.refusal.isEmpty())
        text +=
            QCoreApplication::translate("PortListing", "Adapters not mapped at this start: %1\n")
                .arg(mapping.refusal);

    if (listing.unmapped.isEmpty()) {
        text += QCoreApplication::translate("PortListing",
                                            "\nSerial devices that no COM port maps to: none\n");
        return text;
    }
    text += QCoreApplication::translate(
        "PortListing",
        "\nSerial devices that no COM port maps to, each with the command that maps it:\n");
    // mkdir comes first, as ln does not make the directory. Where something else holds the name,
    // mkdir would fail, so it is not suggested.
    if (!listing.directoryExists && !listing.somethingElse)
        text += QStringLiteral("  mkdir -p %1\n").arg(shellQuoted(listing.directory));
    for (const Unmapped &device : listing.unmapped)
        text += QStringLiteral("%1\n  ln -s %2 %3\n")
                    .arg(devicePart(device.device), shellQuoted(device.target),
                         shellQuoted(device.entry));
    return text;
}

QString portListingJson(const QList<SerialDevice> &devices, const AdapterMapping &mapping)
{
    const Listing listing = makeListing(devices);
    QJsonArray ports;
    for (const PortLine &line : listing.ports) {
        // entry and target are null when there is none, while canOpen and openFix are left out
        // altogether for a missing device or a network line; programs that read this have to allow
        // for both.
        QJsonObject port{{QStringLiteral("port"), QStringLiteral("COM%1").arg(line.number)},
                         {QStringLiteral("device"), line.device},
                         {QStringLiteral("exists"), line.exists},
                         {QStringLiteral("network"), line.network}};
        port.insert(QStringLiteral("entry"),
                    line.entry ? QJsonValue(line.entryName) : QJsonValue());
        port.insert(QStringLiteral("target"), orNull(line.target));
        // Whether this user may open it, for a device that is there.
        if (line.exists && !line.network) {
            port.insert(QStringLiteral("canOpen"), line.canOpen);
            port.insert(QStringLiteral("openFix"), orNull(line.accessFix));
        }
        ports.append(port);
    }
    QJsonArray unmapped;
    for (const Unmapped &device : listing.unmapped)
        unmapped.append(QJsonObject{
            {QStringLiteral("device"), device.device.path},
            {QStringLiteral("description"), orNull(device.device.description)},
            {QStringLiteral("maker"), orNull(device.device.manufacturer)},
            {QStringLiteral("serialNumber"), orNull(device.device.serialNumber)},
            {QStringLiteral("byId"), orNull(device.device.byIdPath)},
            {QStringLiteral("mapAs"), device.entry},
            {QStringLiteral("linkTo"), device.target},
        });
    QJsonArray notAdapters;
    for (const NotAnAdapter &name : listing.notAdapters)
        notAdapters.append(QJsonObject{{QStringLiteral("name"), name.name},
                                       {QStringLiteral("reason"), name.reason}});
    QJsonArray made;
    for (const AdapterMapping::Made &entry : mapping.made)
        made.append(QJsonObject{{QStringLiteral("port"), QStringLiteral("COM%1").arg(entry.number)},
                                {QStringLiteral("linkTo"), entry.target}});
    // QJsonObject keeps its keys sorted, so the order written here does not show in the output.
    // The compact form puts in no line ends, which leaves the one added below as the only one.
    const QJsonObject all{
        {QStringLiteral("mappedNow"), made},
        {QStringLiteral("mappingRefused"), orNull(mapping.refusal)},
        {QStringLiteral("directory"), listing.directory},
        {QStringLiteral("directoryExists"), listing.directoryExists},
        {QStringLiteral("ports"), ports},
        {QStringLiteral("unused"), QJsonArray::fromStringList(listing.unused)},
        {QStringLiteral("notAdapters"), notAdapters},
        {QStringLiteral("unmapped"), unmapped},
    };
    return QString::fromUtf8(QJsonDocument(all).toJson(QJsonDocument::Compact)) + QLatin1Char('\n');
}
#endif
