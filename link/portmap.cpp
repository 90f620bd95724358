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

QString devicePathForPort(int number)
{
    if (number < 1)
        return {};
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(number);
#else
    const QString entry = portsDirectory() + QStringLiteral("/com%1").arg(number);
    // A dangling link still names the device, so the failure reports the path the user set.
    const QFileInfo info(entry);
    if (info.exists() || info.isSymLink())
        return info.isSymLink() ? info.symLinkTarget() : entry;
    return QStringLiteral("/dev/ttyS%1").arg(number - 1);
#endif
}
