#include "adaptermap.h"

#include "portmap.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QtGlobal>
#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

// Port numbers as the port map reads them.
constexpr int FirstMappedPort = 3;
constexpr int HighestPort = 32767;

QString fromEnvironment(const char *name, const QString &fallback)
{
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}

#ifdef Q_OS_UNIX
// Each device that the links of `directory` end at, with the first of its names there.
QMap<QString, QString> namesIn(const QString &directory)
{
    QMap<QString, QString> names;
    const QDir dir(directory);
    for (const QFileInfo &entry :
         dir.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString device = entry.canonicalFilePath();
        if (!device.isEmpty() && !names.contains(device))
            names.insert(device, entry.filePath());
    }
    return names;
}

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}
#endif

} // namespace

QString serialDirectory()
{
    return fromEnvironment("TAVEN9_SERIAL_DIR", QStringLiteral("/dev/serial"));
}

QString sysDirectory()
{
    return fromEnvironment("TAVEN9_SYS_DIR", QStringLiteral("/sys"));
}

QList<SerialAdapterName> serialAdapterNames()
{
#ifdef Q_OS_WIN
    return {}; // the system gives each adapter its COM number
#else
    const QMap<QString, QString> byId = namesIn(serialDirectory() + QStringLiteral("/by-id"));
    const QMap<QString, QString> byPath = namesIn(serialDirectory() + QStringLiteral("/by-path"));
    QMap<QString, SerialAdapterName> adapters;
    for (auto at = byPath.cbegin(); at != byPath.cend(); ++at)
        adapters.insert(at.key(), SerialAdapterName{at.key(), at.value(), false});
    for (auto at = byId.cbegin(); at != byId.cend(); ++at)
        adapters.insert(at.key(), SerialAdapterName{at.key(), at.value(), true});
    return adapters.values();
#endif
}

AdapterMapping mapNewAdapters()
{
    AdapterMapping mapping;
#ifdef Q_OS_UNIX
    const QList<SerialAdapterName> adapters = serialAdapterNames();
    if (adapters.isEmpty())
        return mapping;

    const QString directory = portsDirectory();
    static const QRegularExpression portName(
        QRegularExpression::anchoredPattern(QStringLiteral("com([1-9][0-9]{0,4})")));
    QSet<int> taken;
    QSet<QString> mappedDevices;
    QSet<QString> mappedNames;
    const QStringList entries = QDir(directory).entryList(QDir::AllEntries | QDir::System |
                                                          QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        const QRegularExpressionMatch match = portName.match(entry);
        const int number = match.hasMatch() ? match.captured(1).toInt() : 0;
        if (number < 1 || number > HighestPort)
            continue;
        taken.insert(number);
        mappedDevices.insert(devicePathForPort(number));
        const QString target = linkText(portEntryPath(number));
        if (!target.isEmpty())
            mappedNames.insert(QDir::cleanPath(QDir(directory).absoluteFilePath(target)));
    }

    QList<SerialAdapterName> unmapped;
    for (const SerialAdapterName &adapter : adapters)
        if (!mappedDevices.contains(adapter.device) &&
            !mappedNames.contains(QDir::cleanPath(adapter.name)))
            unmapped << adapter;
    if (unmapped.isEmpty())
        return mapping;

    if (!QDir().mkpath(directory)) {
        mapping.refusal = QStringLiteral("the ports directory %1 cannot be made (%2)")
                              .arg(directory, systemText(errno));
        return mapping;
    }
    int number = FirstMappedPort - 1;
    for (const SerialAdapterName &adapter : unmapped) {
        // Another program starting at the same moment may take a number first: the link is made
        // only where none stands, so each number goes to one adapter.
        for (;;) {
            do
                ++number;
            while (number <= HighestPort && taken.contains(number));
            if (number > HighestPort) {
                mapping.refusal = QStringLiteral("no free COM number is left");
                return mapping;
            }
            taken.insert(number);
            const QByteArray entry = QFile::encodeName(portEntryPath(number));
            if (::symlink(QFile::encodeName(adapter.name).constData(), entry.constData()) == 0) {
                mapping.made << AdapterMapping::Made{number, adapter.name};
                break;
            }
            if (errno != EEXIST) {
                mapping.refusal = QStringLiteral("the ports directory %1 cannot be written (%2)")
                                      .arg(directory, systemText(errno));
                return mapping;
            }
        }
    }
#endif
    return mapping;
}

const AdapterMapping &adaptersMappedAtStart()
{
    static const AdapterMapping mapping = mapNewAdapters();
    return mapping;
}
