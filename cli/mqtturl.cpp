/*
 * Splits an MQTT URL into an MqttTarget and finds the password that goes with it. parseMqttUrl
 * cuts the URL at its separators first and decodes the %-escapes of the user name and the prefix
 * afterwards, so an escaped '@' or '/' does not act as a separator. mqttPassword then takes the
 * finished target and chooses between the file, read by readPasswordFile, and the environment's
 * value. A refusal is an empty optional with a sentence from PlantMessages in `mistake`, which is
 * left untouched on success.
 */
#include "mqtturl.h"

#include "plantmessages.h"
#include "userfile.h"

#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace PlantMessages;

// A topic is at most 65535 bytes; "/255" follows the prefix.
constexpr qsizetype LongestPrefixBytes = 65535 - 4;

// %-escapes decoded; nothing when the result is not UTF-8.
std::optional<QString> decoded(const QString &text)
{
    const QByteArray bytes = QByteArray::fromPercentEncoding(text.toUtf8());
    const QString result = QString::fromUtf8(bytes);
    // fromUtf8() puts U+FFFD in place of bytes it cannot read, so encoding back shows the damage:
    // %FF becomes the byte FF, then U+FFFD, then EF BF BD, which differs.
    if (result.toUtf8() != bytes)
        return std::nullopt;
    return result;
}

// What MQTT lets a client publish to: no wildcard, no NUL; control characters would only hide
// the topic from whoever reads it, and '$' begins the broker's own topics.
bool publishable(const QString &topic)
{
    if (topic.startsWith(QLatin1Char('$')))
        return false;
    for (const QChar c : topic) {
        const char16_t u = c.unicode();
        if (u == u'+' || u == u'#' || u < 0x20 || (u >= 0x7F && u <= 0x9F))
            return false;
    }
    return true;
}

bool validHostName(const QString &host)
{
    // No colon passes, so an IPv6 address without brackets is refused: "::1" is split at its last
    // colon into the host ":" and the port "1".
    static const QRegularExpression name(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_]([A-Za-z0-9_.-]*)")));
    return name.match(host).hasMatch();
}

bool validIpv6(const QString &host)
{
    static const QRegularExpression address(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9A-Fa-f:.]*:[0-9A-Fa-f:.]*")));
    return address.match(host).hasMatch();
}

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

QString MqttTarget::address() const
{
    const QString shownHost =
        host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return shownHost + QLatin1Char(':') + QString::number(port);
}

std::optional<MqttTarget> parseMqttUrl(const QString &url, QString &mistake)
{
    const qsizetype schemeEnd = url.indexOf(QLatin1String("://"));
    const QString rest = schemeEnd < 0 ? QString() : url.mid(schemeEnd + 3);
    const qsizetype authorityEnd = rest.indexOf(QLatin1Char('/'));
    const QString authority = authorityEnd < 0 ? rest : rest.left(authorityEnd);
    // The last '@' ends the user name: "a@b@host" gives the user "a@b". An '@' after the first '/'
    // belongs to the topic and is not seen here.
    const qsizetype at = authority.lastIndexOf(QLatin1Char('@'));
    // Before anything else: a message must never show the password.
    if (at >= 0 && authority.left(at).contains(QLatin1Char(':'))) {
        mistake = passwordInUrl();
        return std::nullopt;
    }
    MqttTarget target;
    // left() with a negative length would return the whole string, so a missing "://" (-1) is
    // raised to 0.
    const QString scheme = url.left(qMax<qsizetype>(schemeEnd, 0)).toLower();
    if (schemeEnd < 0 || (scheme != QLatin1String("mqtt") && scheme != QLatin1String("mqtts")) ||
        rest.contains(QLatin1Char('?'))) {
        mistake = badUrl(url);
        return std::nullopt;
    }
    target.tls = scheme == QLatin1String("mqtts");
    target.port = target.tls ? MqttTarget::TlsPort : MqttTarget::PlainPort;

    if (at >= 0) {
        const std::optional<QString> user = decoded(authority.left(at));
        if (!user) {
            mistake = badUtf8(userWord());
            return std::nullopt;
        }
        if (user->isEmpty()) {
            mistake = noUser();
            return std::nullopt;
        }
        target.user = *user;
    }

    // Without a user `at` is -1, and mid(0) keeps the whole authority.
    const QString hostPort = authority.mid(at + 1);
    bool hasPort = false;
    QString portText;
    if (hostPort.startsWith(QLatin1Char('['))) {
        const qsizetype close = hostPort.indexOf(QLatin1Char(']'));
        // "[::1]:8883" has its bracket at 4: the host is the 3 characters "::1", `after` is
        // ":8883" and the port text "8883". With "[::1]" alone `after` is empty and the scheme's
        // port stays.
        target.host = close < 0 ? QString() : hostPort.mid(1, close - 1);
        const QString after = close < 0 ? QString() : hostPort.mid(close + 1);
        if (close < 0 || !validIpv6(target.host) ||
            (!after.isEmpty() && !after.startsWith(QLatin1Char(':')))) {
            mistake = badHost(url);
            return std::nullopt;
        }
        hasPort = !after.isEmpty();
        portText = after.mid(1);
    } else {
        const qsizetype colon = hostPort.lastIndexOf(QLatin1Char(':'));
        target.host = colon < 0 ? hostPort : hostPort.left(colon);
        hasPort = colon >= 0;
        portText = hostPort.mid(colon + 1);
        if (!validHostName(target.host)) {
            mistake = badHost(url);
            return std::nullopt;
        }
    }
    if (hasPort) {
        static const QRegularExpression digits(
            QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{1,5}")));
        // Five digits at most always fit an int. Other text, also the empty one of "host:",
        // becomes 0 and fails the range check with it.
        const int port = digits.match(portText).hasMatch() ? portText.toInt() : 0;
        if (port < 1 || port > 65535) {
            mistake = badPort(portText);
            return std::nullopt;
        }
        target.port = quint16(port);
    }

    QString path = authorityEnd < 0 ? QString() : rest.mid(authorityEnd + 1);
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    if (path.isEmpty()) {
        mistake = noPrefix();
        return std::nullopt;
    }
    // Decoded before it is checked, so that "%23" is refused like a plain '#'. "%2F" becomes a '/'
    // and adds a topic level.
    const std::optional<QString> prefix = decoded(path);
    if (!prefix) {
        mistake = badUtf8(prefixWord());
        return std::nullopt;
    }
    if (prefix->isEmpty() || !publishable(*prefix) || path.contains(QLatin1Char('#'))) {
        mistake = badPrefix(*prefix);
        return std::nullopt;
    }
    if (prefix->toUtf8().size() > LongestPrefixBytes) {
        mistake = prefixTooLong();
        return std::nullopt;
    }
    target.prefix = *prefix;
    return target;
}

std::optional<QByteArray> readPasswordFile(const QString &path, QString &mistake)
{
    const auto refuse = [&](const QString &why) {
        mistake = passwordFileFailed(path, why);
        return std::nullopt;
    };
    // Links followed as every file the user names; then opened without following any, and
    // without blocking: a FIFO is refused rather than waited on.
    FileFailure failure;
    const std::optional<ResolvedPath> resolved =
        resolveRegularFile(path, MissingName::Refused, failure);
    if (!resolved)
        return refuse(failure.reason);
    const int fd = ::open(QFile::encodeName(resolved->path).constData(),
                          O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0)
        return refuse(systemText(errno));
    struct stat info
    {
    };
    // Closes the descriptor on every return below. The text for errno is made before close() runs,
    // which could change it.
    const auto closing = qScopeGuard([fd] { ::close(fd); });
    if (::fstat(fd, &info) != 0)
        return refuse(systemText(errno));
    if (!S_ISREG(info.st_mode)) // swapped since it was looked at
        return refuse(FileFailure::notRegular(FileType::Other).reason);
    // Only the others' read right counts: mode 0640 passes, 0644 does not.
    if (info.st_mode & S_IROTH)
        return refuse(othersCanRead(path));
    if (info.st_size > LongestPasswordFile)
        return refuse(fileTooLarge(LongestPasswordFile));
    // The extra byte shows a file that is too long. It also keeps the length asked of read() above
    // 0 after exactly 4096 bytes, so that a result of 0 still means the end of the file.
    QByteArray bytes(LongestPasswordFile + 1, Qt::Uninitialized);
    qsizetype got = 0;
    for (;;) {
        const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return refuse(systemText(errno));
        if (n == 0)
            break;
        got += n;
        // Checked again because the file may have grown since fstat().
        if (got > LongestPasswordFile)
            return refuse(fileTooLarge(LongestPasswordFile));
    }
    bytes.truncate(got);
    const qsizetype end = bytes.indexOf('\n');
    // "secret\r\nnote" gives "secret"; a file that begins with a line end gives nothing and is
    // refused.
    QByteArray password = end < 0 ? bytes : bytes.left(end);
    if (password.endsWith('\r'))
        password.chop(1);
    if (password.isEmpty())
        return refuse(noPassword());
    return password;
}

// An empty result means either no password or a refusal; only `mistake` tells them apart, so the
// caller must pass it in empty.
std::optional<QByteArray> mqttPassword(const MqttTarget &target, const QString &passwordFile,
                                       const std::optional<QByteArray> &environment,
                                       QString &mistake)
{
    std::optional<QByteArray> password;
    if (!passwordFile.isEmpty()) {
        // A named file that is refused ends the search: the environment is not tried in its place.
        password = readPasswordFile(passwordFile, mistake);
        if (!password)
            return std::nullopt;
    } else if (environment && !environment->isEmpty()) {
        password = environment;
    }
    if (password && target.user.isEmpty()) {
        mistake = passwordWithoutUser();
        return std::nullopt;
    }
    return password;
}
