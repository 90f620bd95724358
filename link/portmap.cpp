#include "portmap.h"

#include <QDir>
#include <QFileInfo>
#include <QtGlobal>

QString portsDirectory()
{
    const QString explicitDir = qEnvironmentVariable("TAVEN9_PORTS_DIR");
    if (!explicitDir.isEmpty())
        return explicitDir;
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty())
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/taven9/ports");
}

QString portEntryPath(int number)
{
    if (number < 1)
        return {};
    return portsDirectory() + QStringLiteral("/com%1").arg(number);
}

QString resolvedDevicePath(const QString &path)
{
    // The system gives up after 40 links; a longer chain or a loop is opened as it stands and
    // refused there.
    constexpr int MostLinks = 40;
    QString at = path;
    for (int hop = 0; hop < MostLinks; ++hop) {
        const QFileInfo info(at);
        if (!info.isSymLink())
            // Links in the directories on the way (/dev/serial/by-id/..) resolve too, so the
            // path is the device's own name, the one its lock is taken on.
            return info.exists() ? info.canonicalFilePath() : at;
        // A dangling link is followed as far as it goes: the failure then names the missing
        // device rather than the entry that pointed at it.
        const QString target = info.symLinkTarget();
        if (target.isEmpty())
            return at;
        at = target;
    }
    return path;
}

QString devicePathForPort(int number)
{
    if (number < 1)
        return {};
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(number);
#else
    const QString entry = portEntryPath(number);
    const QFileInfo info(entry);
    if (info.exists() || info.isSymLink())
        return resolvedDevicePath(entry);
    return QStringLiteral("/dev/ttyS%1").arg(number - 1);
#endif
}
