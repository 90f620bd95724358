#pragma once

#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

// While it stands, a test that runs as root runs as the user nobody: root may open any device,
// so only another user can be refused one. Root keeps its saved id and gets it back.
class AsAnotherUser
{
public:
    AsAnotherUser()
    {
        const passwd *nobody = ::getpwnam("nobody");
        m_dropped = ::geteuid() == 0 && nobody && ::setegid(nobody->pw_gid) == 0 &&
                    ::seteuid(nobody->pw_uid) == 0;
    }
    ~AsAnotherUser()
    {
        if (m_dropped && (::seteuid(0) != 0 || ::setegid(0) != 0))
            qFatal("cannot get root back");
    }
    AsAnotherUser(const AsAnotherUser &) = delete;
    AsAnotherUser &operator=(const AsAnotherUser &) = delete;

    // The test now runs as someone who can be refused what root could not.
    bool ok() const { return m_dropped || ::geteuid() != 0; }

private:
    bool m_dropped = false;
};

// In a child about to run a program (a QProcess child modifier): the child becomes the user
// nobody, its groups and all, so that it can be refused what root could not. False where that
// fails or there is no such user.
inline bool becomeNobody()
{
    const passwd *nobody = ::getpwnam("nobody");
    return nobody && ::setgroups(0, nullptr) == 0 && ::setgid(nobody->pw_gid) == 0 &&
           ::setuid(nobody->pw_uid) == 0;
}

// The build may lie where only root may enter (a checkout in /root): another user runs a copy of
// the program from a folder that everyone may enter. path() is the copy, or the program itself
// where it cannot be copied.
class ReachableCopy
{
public:
    explicit ReachableCopy(const QString &program) : m_path(program)
    {
        const QString copy = m_dir.filePath(QStringLiteral("program"));
        if (QFile::copy(program, copy) &&
            QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ExeOwner | QFileDevice::ExeGroup |
                                                    QFileDevice::ExeOther))
            m_path = copy;
    }
    QString path() const { return m_path; }

private:
    QTemporaryDir m_dir;
    QString m_path;
};
