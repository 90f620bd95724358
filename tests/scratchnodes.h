#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstring>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

// Scratch things for the tests of files the user names: device nodes made in a test's own
// folder (never the machine's /dev), FIFOs, sockets and links of another user.

inline uid_t nobody()
{
    const passwd *entry = ::getpwnam("nobody");
    return entry ? entry->pw_uid : uid_t(65534);
}

// What stands at `path`, to show that a refusal left it as it was.
struct Entry
{
    bool exists = false;
    mode_t mode = 0;
    dev_t rdev = 0;
    ino_t inode = 0;
    bool operator==(const Entry &o) const
    {
        return exists == o.exists && mode == o.mode && rdev == o.rdev && inode == o.inode;
    }
};

inline Entry entryAt(const QString &path)
{
    struct stat info
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return {true, info.st_mode, info.st_rdev, info.st_ino};
}

inline QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden |
                                  QDir::NoDotAndDotDot);
}

// Makes at `path` what `kind` names: "char" (a scratch node with the numbers of /dev/null),
// "zero" (of /dev/zero), "full" (of /dev/full), "fifo", "socket", "folder". False when the system
// refuses (mknod needs root).
inline bool makeNode(const QString &kind, const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    if (kind == QLatin1String("char"))
        return ::mknod(name.constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    if (kind == QLatin1String("zero"))
        return ::mknod(name.constData(), S_IFCHR | 0666, makedev(1, 5)) == 0;
    if (kind == QLatin1String("full"))
        return ::mknod(name.constData(), S_IFCHR | 0666, makedev(1, 7)) == 0;
    if (kind == QLatin1String("fifo"))
        return ::mkfifo(name.constData(), 0666) == 0;
    if (kind == QLatin1String("folder"))
        return QDir().mkdir(path);
    if (kind == QLatin1String("socket")) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (fd < 0 || size_t(name.size()) >= sizeof address.sun_path)
            return false;
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
        ::close(fd);
        return bound;
    }
    return false;
}

// A symbolic link at `link` to `target` that belongs to `owner`.
inline bool plantLink(const QString &target, const QString &link, uid_t owner)
{
    const QByteArray name = QFile::encodeName(link);
    return ::symlink(QFile::encodeName(target).constData(), name.constData()) == 0 &&
           ::lchown(name.constData(), owner, gid_t(-1)) == 0;
}

// A link to `target` that the user nobody planted in `folder`/shared, a folder of root's that
// anyone may write to, sticky, as /tmp; its path, or empty when only root could make it.
inline QString plantInSharedFolder(const QString &folder, const QString &target)
{
    const QString shared = folder + QStringLiteral("/shared");
    const QString link = shared + QStringLiteral("/planted");
    if (::geteuid() != 0 || !QDir().mkpath(shared) ||
        ::chmod(QFile::encodeName(folder).constData(), 0755) != 0 ||
        ::chmod(QFile::encodeName(shared).constData(), 01777) != 0 ||
        !plantLink(target, link, nobody()))
        return {};
    return link;
}

// A name in a folder of its own that stands for what `kind` says: a node or a FIFO (makeNode), or
// "planted", a link of the user nobody in a shared folder (plantInSharedFolder) that leads to a
// file of the folder's, "passwd". `path` is empty when only root could make it.
struct ScratchName
{
    explicit ScratchName(const QString &kind)
        : target(folder.filePath(QStringLiteral("passwd"))),
          path(folder.filePath(QStringLiteral("name")))
    {
        QFile file(target);
        if (!file.open(QIODevice::WriteOnly) || file.write("kept\n") != 5)
            path.clear();
        file.close();
        if (kind == QLatin1String("planted"))
            path = plantInSharedFolder(folder.path(), target);
        else if (!makeNode(kind, path))
            path.clear();
    }
    // The planted link's target holds what it held.
    bool targetKept() const
    {
        QFile file(target);
        return file.open(QIODevice::ReadOnly) && file.readAll() == "kept\n";
    }

    QTemporaryDir folder;
    QString target;
    QString path;
};
