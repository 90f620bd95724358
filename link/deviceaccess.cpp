/*
 * Tells whether this user can use a serial device's node and, once an open has failed, turns what
 * the system shows into one LinkFailure. deviceAccess() judges from the node's mode, owner and
 * group without opening it. openRefusal() asks in a fixed order: the lock file, the node itself, a
 * trial open by probeError(), then deviceAccess(); the first that explains the refusal gives the
 * answer, and the trial's error number decides the rest. Nothing is kept between calls, so each
 * answer describes the node as it is then.
 */
#include "deviceaccess.h"

#include "linkmessages.h"
#include "portlock.h"
#include "quotedtext.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

bool inGroup(gid_t group)
{
    // The effective group is compared by itself because getgroups() need not include it in its
    // list.
    if (::getegid() == group)
        return true;
    // A size of 0 only asks for the number of groups; a failure (-1) here or in the second call
    // counts as an empty list.
    const int count = ::getgroups(0, nullptr);
    std::vector<gid_t> groups(std::size_t(qMax(count, 0)));
    const int got = ::getgroups(count, groups.data());
    return std::find(groups.begin(), groups.begin() + qMax(got, 0), group) !=
           groups.begin() + qMax(got, 0);
}

QString userName(uid_t uid)
{
    const passwd *entry = ::getpwuid(uid);
    // The entry lies in storage that a later lookup may overwrite, so the name is copied out at
    // once; an id without an entry is shown as its number.
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString::number(uid);
}

QString groupName(gid_t gid)
{
    const group *entry = ::getgrgid(gid);
    return entry ? QString::fromLocal8Bit(entry->gr_name) : QString::number(gid);
}

// The error number of opening `device` as the serial library does and reading its terminal
// settings; 0 when both work.
int probeError(const QByteArray &device)
{
    const int fd = ::open(device.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno;
    termios settings{};
    // errno is taken before close(), which could change it.
    const int error = ::tcgetattr(fd, &settings) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

} // namespace

DeviceAccess deviceAccess(const QString &device)
{
    DeviceAccess access;
    const QByteArray name = QFile::encodeName(device);
    struct stat info
    {
    };
    access.present = ::stat(name.constData(), &info) == 0;
    // permission is still Granted here, which is why canOpen() tests present as well.
    if (!access.present)
        return access;
    access.owner = userName(info.st_uid);
    access.group = groupName(info.st_gid);
    // Drops the file type and keeps the permission bits: a character device's 020660 becomes 0660.
    access.mode = uint(info.st_mode & 07777);
    // AT_EACCESS checks with the effective ids, as open() does; without it the real ids would be
    // used.
    if (::faccessat(AT_FDCWD, name.constData(), R_OK | W_OK, AT_EACCESS) == 0)
        return access;
    // Joining the group helps only if it may both read and write: 0660 gives JoinGroup to a
    // non-member, while 0640, or a member who is still refused, gives OwnerOrRule.
    const bool groupMayUse = (info.st_mode & S_IRGRP) && (info.st_mode & S_IWGRP);
    access.permission = groupMayUse && !inGroup(info.st_gid)
                            ? DeviceAccess::Permission::JoinGroup
                            : DeviceAccess::Permission::OwnerOrRule;
    return access;
}

QString DeviceAccess::reason() const
{
    switch (permission) {
    case Permission::Granted:
        break;
    case Permission::JoinGroup:
        return LinkMessages::notInGroup(group);
    case Permission::OwnerOrRule:
        return LinkMessages::ownedByAnother(owner, group, mode);
    }
    return {};
}

QString DeviceAccess::fix() const
{
    switch (permission) {
    case Permission::Granted:
        break;
    case Permission::JoinGroup:
        return QCoreApplication::translate("DeviceAccess",
                                           "sudo adduser $USER %1, then log in again")
            .arg(quotedText(group, 32));
    case Permission::OwnerOrRule:
        return QCoreApplication::translate(
            "DeviceAccess",
            "the device's group may not read and write it: a udev rule must give it a group that "
            "may, such as GROUP=\"dialout\", MODE=\"0660\"");
    }
    return {};
}

LinkFailure openRefusal(const QString &device, bool accessRefused, const QString &libraryText)
{
    using namespace LinkMessages;
    using Kind = LinkFailure::Kind;
    // A lock file that stayed is what the library met first; who holds it says whether to wait.
    const LockHolder holder = serialLockHolder(device);
    if (!holder.lockFile.isEmpty()) {
        if (holder.running)
            return {Kind::InUse, portInUse() + heldByProcess(holder.pid, holder.program)};
        if (holder.pid > 0)
            return {Kind::InUse, portInUse() + leftByEndedProcess(holder.lockFile, holder.pid)};
        return {Kind::InUse, portInUse()};
    }
    const QByteArray name = QFile::encodeName(device);
    struct stat info
    {
    };
    if (::stat(name.constData(), &info) != 0) {
        // Saved at once, since later calls may overwrite errno.
        const int error = errno;
        switch (error) {
        case ENOENT:
        case ENOTDIR:
            return {Kind::NoSuchDevice, noSuchDevice()};
        case EACCES:
            return {Kind::NoPermission, noPermissionOnPath()};
        case ELOOP:
            return {Kind::NoSuchDevice, linkLoop()};
        default:
            return {Kind::Other, qt_error_string(error)};
        }
    }
    // Probed before the type check because that answer quotes the error too: a regular file that
    // opens fails tcgetattr() with ENOTTY.
    const int error = probeError(name);
    if (!S_ISCHR(info.st_mode)) // a regular file, a directory, a pipe
        return {Kind::NotATerminal, withSystemText(notASerialDevice(), qt_error_string(error))};
    // Comes before the switch on the error number, so that a plain EACCES is reported with the
    // group to join or the owner's name.
    const DeviceAccess access = deviceAccess(device);
    if (!access.canOpen())
        return {Kind::NoPermission, access.reason()};
    switch (error) {
    case 0:
        // It opens and is a terminal: the library was refused its lock, or the port for itself.
        if (accessRefused) {
            // A lock that cannot be written (a full disk, a file size limit) is no other program.
            if (const int lockError = lockFolderError(device))
                return {Kind::Other, lockNotMade(QFileInfo(serialLockFilePath(device)).path(),
                                                 qt_error_string(lockError))};
            return {Kind::InUse, portInUse()};
        }
        return {Kind::Other, libraryText};
    case EBUSY: // another program holds it for itself
        return {Kind::InUse, portInUse()};
    case EACCES:
    case EPERM:
        // Here deviceAccess() found the mode sufficient, yet the open was refused. access.reason()
        // would be empty for Granted, so a copy marked OwnerOrRule supplies the text.
        return {Kind::NoPermission, DeviceAccess{true, DeviceAccess::Permission::OwnerOrRule,
                                                 access.owner, access.group, access.mode}
                                        .reason()};
    case ENOTTY: // /dev/null and other devices that are no terminal
        return {Kind::NotATerminal, withSystemText(notASerialDevice(), qt_error_string(error))};
    case ENOENT:
        return {Kind::NoSuchDevice, noSuchDevice()};
    case ENODEV: // a port whose hardware is not there
    case ENXIO:
    case EIO:
        return {Kind::NoSuchDevice, withSystemText(noSuchDevice(), qt_error_string(error))};
    case EINVAL: // /dev/urandom: it opens, and its driver refuses the terminal's calls
        return {Kind::NotATerminal, notATerminal()};
    default:
        return {Kind::Other, qt_error_string(error)};
    }
}
