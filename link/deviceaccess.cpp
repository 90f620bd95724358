#include "deviceaccess.h"

#include "quotedtext.h"

#include <QFile>
#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

DeviceAccess deviceAccess(const QString &device)
{
    DeviceAccess access;
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(device);
    struct stat info
    {
    };
    access.present = ::stat(name.constData(), &info) == 0;
    if (!access.present)
        return access;
    access.canOpen = ::faccessat(AT_FDCWD, name.constData(), R_OK | W_OK, AT_EACCESS) == 0;
    if (access.canOpen)
        return access;
    if ((info.st_mode & 0060) == 0060) {
        const group *entry = ::getgrgid(info.st_gid);
        const QString group =
            entry ? QString::fromLocal8Bit(entry->gr_name) : QString::number(info.st_gid);
        access.fix =
            QStringLiteral("sudo adduser $USER %1，然后重新登录").arg(quotedText(group, 32));
    } else {
        access.fix = QStringLiteral("该设备的组不能读写，需要一条 udev 规则给它一个可读写的组，如 "
                                    "GROUP=\"dialout\", MODE=\"0660\"");
    }
#else
    Q_UNUSED(device);
    access.present = true;
    access.canOpen = true;
#endif
    return access;
}
