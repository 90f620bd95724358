#include "adaptermap.h"

#include "portmap.h"
#include "ttykind.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QtGlobal>
#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace {

// Port numbers as the port map reads them.
constexpr int FirstMappedPort = 3;

QString fromEnvironment(const char *name, const QString &fallback)
{
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}

#ifdef Q_OS_UNIX
// Each serial line that the names in `directory` end at, with the first of its names there; the
// other names go to `notUsed` with the reason.
QMap<QString, QString> namesIn(const QString &directory, QList<NotAnAdapter> &notUsed)
{
    QMap<QString, QString> names;
    const QDir dir(directory);
    for (const QFileInfo &entry :
         dir.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
        const TtyKind kind = ttyKind(entry.filePath());
        const QString device = entry.canonicalFilePath();
        if (!carriesSerialLine(kind) || device.isEmpty()) {
            notUsed << NotAnAdapter{entry.filePath(), ttyKindReason(kind, entry.filePath())};
            continue;
        }
        if (!names.contains(device))
            names.insert(device, entry.filePath());
    }
    return names;
}

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// An exclusive lock on a directory while it stands; the system drops it if the program dies.
class DirectoryLock
{
public:
    explicit DirectoryLock(const QString &directory)
        : m_fd(::open(QFile::encodeName(directory).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (m_fd < 0)
            m_error = errno;
        else
            while (::flock(m_fd, LOCK_EX) != 0)
                if (errno != EINTR) {
                    m_error = errno;
                    break;
                }
    }
    ~DirectoryLock()
    {
        if (m_fd >= 0)
            ::close(m_fd); // and the lock with it
    }
    DirectoryLock(const DirectoryLock &) = delete;
    DirectoryLock &operator=(const DirectoryLock &) = delete;

    // 0 when held, else the system's error number.
    int error() const { return m_error; }

private:
    int m_fd = -1;
    int m_error = 0;
};

// The adapters that no entry of the ports directory maps to, and the numbers whose entry exists.
QList<SerialAdapterName> unmappedAdapters(const QList<SerialAdapterName> &adapters,
                                          QSet<int> &taken)
{
    const QString directory = portsDirectory();
    QSet<QString> mappedDevices;
    QSet<QString> mappedNames;
    taken.clear();
    const QStringList entries = QDir(directory).entryList(QDir::AllEntries | QDir::System |
                                                          QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        const int number = portNumberOfEntry(entry);
        if (number == 0)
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
    return unmapped;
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

SerialDirectoryListing listSerialDirectory()
{
    SerialDirectoryListing listing;
#ifndef Q_OS_WIN // the system gives each adapter its COM number
    const QMap<QString, QString> byId =
        namesIn(serialDirectory() + QStringLiteral("/by-id"), listing.notUsed);
    const QMap<QString, QString> byPath =
        namesIn(serialDirectory() + QStringLiteral("/by-path"), listing.notUsed);
    QMap<QString, SerialAdapterName> adapters;
    for (auto at = byPath.cbegin(); at != byPath.cend(); ++at)
        adapters.insert(at.key(), SerialAdapterName{at.key(), at.value(), false});
    for (auto at = byId.cbegin(); at != byId.cend(); ++at)
        adapters.insert(at.key(), SerialAdapterName{at.key(), at.value(), true});
    listing.adapters = adapters.values();
#endif
    return listing;
}

QList<SerialAdapterName> serialAdapterNames()
{
    return listSerialDirectory().adapters;
}

AdapterMapping mapNewAdapters()
{
    AdapterMapping mapping;
#ifdef Q_OS_UNIX
    const QList<SerialAdapterName> adapters = serialAdapterNames();
    if (adapters.isEmpty())
        return mapping;
    // Most starts find every adapter mapped: they need neither the directory nor its lock.
    QSet<int> taken;
    if (unmappedAdapters(adapters, taken).isEmpty())
        return mapping;

    const QString directory = portsDirectory();
    if (!QDir().mkpath(directory)) {
        mapping.refusal = QStringLiteral("the ports directory %1 cannot be made (%2)")
                              .arg(directory, systemText(errno));
        return mapping;
    }
    // Another program starting at the same moment waits here, then finds these entries.
    const DirectoryLock lock(directory);
    if (lock.error() != 0) {
        mapping.refusal = QStringLiteral("the ports directory %1 cannot be locked (%2)")
                              .arg(directory, systemText(lock.error()));
        return mapping;
    }
    const QList<SerialAdapterName> unmapped = unmappedAdapters(adapters, taken);
    int number = FirstMappedPort - 1;
    for (const SerialAdapterName &adapter : unmapped) {
        // A program that does not take the lock may still take a number first: the link is made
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
