#include "portmap.h"

#include "networkaddress.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include "winserialline.h"
#endif

QString linkText(const QString &path)
{
#ifdef Q_OS_UNIX
    // QFileInfo makes a target absolute, which would spoil an address.
    char buffer[4096];
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), buffer, sizeof buffer);
    if (n > 0 && std::size_t(n) < sizeof buffer)
        return QFile::decodeName(QByteArray(buffer, int(n)));
#else
    Q_UNUSED(path);
#endif
    return {};
}

QString comPortOfDeviceName(const QString &text)
{
    static const QRegularExpression deviceName(
        QRegularExpression::anchoredPattern(QStringLiteral(R"(\\\\\.\\COM([0-9]+))")),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = deviceName.match(text);
    return match.hasMatch() ? QStringLiteral("COM") + match.captured(1) : QString();
}

QString portNameOf(const QString &portText)
{
#ifdef Q_OS_WIN
    if (const QString com = comPortOfDeviceName(portText); !com.isEmpty())
        return com;
#endif
    return portText;
}

NumberReading portNumberOf(const QString &portText)
{
    return readLeadingNumber(portNameOf(portText).mid(3), -32768, 32767);
}

bool namesLineItself(const QString &portText)
{
    return looksLikeNetworkAddress(portText) || portText.startsWith(QLatin1Char('/'));
}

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

QString systemDeviceDirectory()
{
    const QString explicitDir = qEnvironmentVariable("TAVEN9_DEV_DIR");
    return explicitDir.isEmpty() ? QStringLiteral("/dev") : explicitDir;
}

QString portEntryPath(int number)
{
    if (number < 1)
        return {};
    return portsDirectory() + QStringLiteral("/com%1").arg(number);
}

int portNumberOfEntry(const QString &name)
{
    static const QRegularExpression entryName(
        QRegularExpression::anchoredPattern(QStringLiteral("com([1-9][0-9]{0,4})")));
    const QRegularExpressionMatch match = entryName.match(name);
    const int number = match.hasMatch() ? match.captured(1).toInt() : 0;
    return number <= HighestPort ? number : 0;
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
        // Read before it is made absolute, which would spoil an address.
        const QString text = linkText(at);
        if (looksLikeNetworkAddress(text))
            return text;
        // A dangling link is followed as far as it goes: the failure then names the missing
        // device rather than the entry that pointed at it.
        const QString target = info.symLinkTarget();
        if (target.isEmpty())
            return at;
        at = target;
    }
    return path;
}

PortResolution resolvePort(int number)
{
    if (number < 1)
        return {};
#ifdef Q_OS_WIN
    return {QStringLiteral("COM%1").arg(number), false};
#else
    const QString entry = portEntryPath(number);
    const QFileInfo info(entry);
    // An entry may name a line over the network: a symbolic link whose target is its address,
    // or a link to another entry that holds one.
    if (info.exists() || info.isSymLink())
        return {resolvedDevicePath(entry), true};
    return {systemDeviceDirectory() + QStringLiteral("/ttyS%1").arg(number - 1), false};
#endif
}

QString devicePathForPort(int number)
{
    return resolvePort(number).device;
}

bool devicePresent(const QString &device)
{
#ifdef Q_OS_WIN
    // COMn is no file; asking for no access looks without taking the port.
    const QString path = WinSerialLine::systemPath(device);
    const HANDLE handle = CreateFileW(reinterpret_cast<const wchar_t *>(path.utf16()), 0, 0,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
        return true;
    }
    const DWORD error = GetLastError();
    return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
#else
    return QFileInfo::exists(device);
#endif
}
