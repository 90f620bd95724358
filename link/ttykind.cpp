/*
 * Sorts a path first by what stat() says of it, then by the type its driver has in the kernel's
 * table. ttyKind() rules out what is no character device and hands the device number to
 * driverType(), whose type text picks the kind. ttyKindReason() puts a kind into words for the
 * operator; for NotCharacter it looks at the path again, since the kind alone does not tell a file
 * from a directory.
 */
#include "ttykind.h"

#include <QCoreApplication>
#include <QFile>
#include <QList>
#include <QStringList>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <sys/stat.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/sysmacros.h>
#endif

namespace {

#ifdef Q_OS_LINUX
// Both ends belong to the range: 136-143 holds eight numbers.
struct NumberRange
{
    unsigned first = 0;
    unsigned last = 0;
    bool contains(unsigned n) const { return n >= first && n <= last; }
};

// "136" or "136-143".
bool readRange(const QString &text, NumberRange &range)
{
    const QStringList ends = text.split(QLatin1Char('-'));
    bool firstOk = false;
    bool lastOk = true;
    // A single number becomes a range of one, "4" giving 4 to 4; "5-" and "1-2-3" are refused.
    range.first = ends.value(0).toUInt(&firstOk);
    range.last = ends.size() > 1 ? ends[1].toUInt(&lastOk) : range.first;
    return ends.size() <= 2 && firstOk && lastOk;
}

// The driver list's type column for a device number, or nothing when no terminal driver has it;
// false when there is no list to read.
bool driverType(dev_t device, QString &type)
{
    QFile drivers(QStringLiteral("/proc/tty/drivers"));
    if (!drivers.open(QIODevice::ReadOnly))
        return false;
    // Name, node, major, minor range, type: one driver a line; a few dozen lines at most.
    const QList<QByteArray> lines = drivers.read(64 * 1024).split('\n');
    for (const QByteArray &line : lines) {
        const QStringList fields =
            QString::fromLatin1(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        NumberRange majors;
        NumberRange minors;
        // Lines that do not fit the pattern are passed over, among them the empty piece after the
        // last newline.
        if (fields.size() < 5 || !readRange(fields[2], majors) || !readRange(fields[3], minors))
            continue;
        // Major and minor must both match, as drivers can share a major: /dev/tty is 5:0 and
        // /dev/ptmx is 5:2.
        if (majors.contains(major(device)) && minors.contains(minor(device))) {
            type = fields[4];
            return true;
        }
    }
    // True with an empty type means the list was read and no driver has the device; ttyKind()
    // makes NotTerminal of that, but UnknownTerminal of false.
    type.clear();
    return true;
}
#endif

} // namespace

TtyKind ttyKind(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat info
    {
    };
    // Errors other than ELOOP count as Missing, a directory that may not be searched included.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return errno == ELOOP ? TtyKind::Loop : TtyKind::Missing;
    if (!S_ISCHR(info.st_mode))
        return TtyKind::NotCharacter;
#ifdef Q_OS_LINUX
    QString type;
    // st_rdev is the device the node stands for; st_dev would be the file system that holds the
    // node.
    if (!driverType(info.st_rdev, type))
        return TtyKind::UnknownTerminal;
    if (type.isEmpty())
        return TtyKind::NotTerminal;
    if (type == QLatin1String("serial"))
        return TtyKind::SerialPort;
    if (type == QLatin1String("pty:slave"))
        return TtyKind::PseudoTerminal;
    if (type == QLatin1String("pty:master") || type == QLatin1String("system"))
        return TtyKind::PseudoMaster; // "system" without more is /dev/ptmx
    // Types with a suffix, such as "system:console", end here, because the comparisons above want
    // the whole text equal.
    return TtyKind::SystemTerminal;
#else
    return TtyKind::UnknownTerminal;
#endif
#else
    Q_UNUSED(path);
    return TtyKind::UnknownTerminal;
#endif
}

QString ttyKindReason(TtyKind kind, const QString &path)
{
    switch (kind) {
    case TtyKind::Missing:
        return QCoreApplication::translate("TtyKind", "nothing is there");
    case TtyKind::Loop:
        return QCoreApplication::translate("TtyKind", "a loop of symbolic links");
    case TtyKind::NotCharacter:
        break;
    case TtyKind::NotTerminal:
        return QCoreApplication::translate("TtyKind", "a device that is no terminal");
    case TtyKind::PseudoMaster:
        return QCoreApplication::translate(
            "TtyKind", "the master side of a pseudo-terminal: no serial line is behind it");
    case TtyKind::SystemTerminal:
        return QCoreApplication::translate("TtyKind", "the system's console or a virtual terminal");
    case TtyKind::SerialPort:
    case TtyKind::PseudoTerminal:
    case TtyKind::UnknownTerminal:
        return {};
    }
#ifdef Q_OS_UNIX
    struct stat info
    {
    };
    // The node may have changed since its kind was found; if it is gone or of another type, the
    // general text at the end serves.
    if (::stat(QFile::encodeName(path).constData(), &info) == 0) {
        if (S_ISREG(info.st_mode))
            return QCoreApplication::translate("TtyKind", "a regular file");
        if (S_ISDIR(info.st_mode))
            return QCoreApplication::translate("TtyKind", "a directory");
        if (S_ISFIFO(info.st_mode))
            return QCoreApplication::translate("TtyKind", "a named pipe");
        if (S_ISSOCK(info.st_mode))
            return QCoreApplication::translate("TtyKind", "a socket");
    }
#else
    Q_UNUSED(path);
#endif
    return QCoreApplication::translate("TtyKind", "not a character device");
}
