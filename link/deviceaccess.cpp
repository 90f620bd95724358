#include "deviceaccess.h"

#include "quotedtext.h"

#include <QCoreApplication>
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
            QCoreApplication::translate("DeviceAccess", "sudo adduser $USER %1, then log in again")
                .arg(quotedText(group, 32));
    } else {
        access.fix = QCoreApplication::translate(
            "DeviceAccess",
            "the device's group may not read and write it: a udev rule must give it a group that "
            "may, such as GROUP=\"dialout\", MODE=\"0660\"");
    }
#else
    Q_UNUSED(device);
    access.present = true;
    access.canOpen = true;
#endif
    return access;
}
