#pragma once

#include "climessages.h"
#include "quotedtext.h"

#include <QCoreApplication>
#include <QString>

// What the watch says about its MQTT broker and its metrics file, on standard error. The broker
// is named HOST:PORT; a password is never part of a message.
namespace PlantMessages {

inline QString urlForm()
{
    return QStringLiteral("mqtt://[USER@]HOST[:PORT]/PREFIX, mqtts://[USER@]HOST[:PORT]/PREFIX");
}

// The URL as a message may show it: nothing before an '@', where a password could stand.
inline QString shownUrl(const QString &url)
{
    const qsizetype at = url.lastIndexOf(QLatin1Char('@'));
    return at < 0 ? url : QStringLiteral("…") + url.mid(at);
}

inline QString badUrl(const QString &url)
{
    return CliMessages::takes(QStringLiteral("--mqtt"), urlForm(), shownUrl(url));
}

inline QString passwordInUrl()
{
    return QCoreApplication::translate(
               "PlantMessages", "--mqtt: the URL holds a password, which every user of this "
                                "machine could read among the "
                                "program's arguments: give the user name alone in the URL "
                                "(mqtt://USER@HOST/PREFIX) and "
                                "the password in %1 or in a file named by --mqtt-password-file")
        .arg(QStringLiteral("TAVEN9_MQTT_PASSWORD"));
}

inline QString noUser()
{
    return QCoreApplication::translate("PlantMessages",
                                       "--mqtt: the URL has an '@' but no user name before it");
}

inline QString badHost(const QString &url)
{
    return QCoreApplication::translate(
               "PlantMessages",
               "--mqtt: \"%1\" names no broker: HOST is a name, an IPv4 address or an IPv6 "
               "address in brackets ([::1])")
        .arg(quotedText(shownUrl(url)));
}

inline QString badPort(const QString &port)
{
    return QCoreApplication::translate("PlantMessages",
                                       "--mqtt: the port is a whole number from 1 to 65535, not "
                                       "\"%1\"")
        .arg(quotedText(port));
}

inline QString noPrefix()
{
    return QCoreApplication::translate(
        "PlantMessages",
        "--mqtt: the URL needs a topic prefix after the broker (mqtt://HOST/plant/line1): each "
        "station's readings go to PREFIX/STATION");
}

inline QString badPrefix(const QString &prefix)
{
    return QCoreApplication::translate(
               "PlantMessages",
               "--mqtt: the topic prefix \"%1\" cannot be published to: it may not hold '+', '#' "
               "or control characters, nor start with '$'")
        .arg(quotedText(prefix));
}

inline QString badUtf8(const QString &what)
{
    return QCoreApplication::translate("PlantMessages",
                                       "--mqtt: the %1 is not UTF-8 once its %-escapes are decoded")
        .arg(what);
}

inline QString userWord()
{
    return QCoreApplication::translate("PlantMessages", "user name");
}

inline QString prefixWord()
{
    return QCoreApplication::translate("PlantMessages", "topic prefix");
}

inline QString prefixTooLong()
{
    return QCoreApplication::translate("PlantMessages",
                                       "--mqtt: the topic prefix is longer than MQTT allows");
}

inline QString passwordFileFailed(const QString &path, const QString &why)
{
    return QCoreApplication::translate("PlantMessages", "--mqtt-password-file %1: %2")
        .arg(quotedText(path), why);
}

inline QString notRegularFile()
{
    return QCoreApplication::translate("PlantMessages", "not a regular file");
}

inline QString othersCanRead(const QString &path)
{
    return QCoreApplication::translate("PlantMessages",
                                       "other users can read it: take their right away first "
                                       "(chmod o-r %1)")
        .arg(quotedText(path));
}

inline QString fileTooLarge(qint64 bytes)
{
    return QCoreApplication::translate("PlantMessages", "larger than %1 bytes: not a password file")
        .arg(bytes);
}

inline QString noPassword()
{
    return QCoreApplication::translate("PlantMessages", "holds no password on its first line");
}

inline QString passwordWithoutUser()
{
    return QCoreApplication::translate("PlantMessages",
                                       "--mqtt: a password is given (%1 or --mqtt-password-file) "
                                       "but the URL names no user: "
                                       "mqtt://USER@HOST/PREFIX")
        .arg(QStringLiteral("TAVEN9_MQTT_PASSWORD"));
}

inline QString connected(const QString &broker)
{
    return QCoreApplication::translate("PlantMessages",
                                       "MQTT: connected to %1; publishing the readings")
        .arg(broker);
}

inline QString connectedAgain(const QString &broker, qint64 awaySeconds)
{
    return QCoreApplication::translate(
               "PlantMessages",
               "MQTT: connected to %1 again after %2 s; the latest reading of each station goes "
               "out now")
        .arg(broker)
        .arg(awaySeconds);
}

// What the watch does while the broker is away.
inline QString goingOn()
{
    return QCoreApplication::translate(
        "PlantMessages",
        "the readings and the log go on, the broker is tried again and again, up to every 30 s, "
        "and gets the latest reading of each station once it is back");
}

inline QString unreachable(const QString &broker, const QString &why)
{
    return QCoreApplication::translate("PlantMessages",
                                       "MQTT: the broker %1 cannot be reached (%2); %3")
        .arg(broker, why, goingOn());
}

inline QString lost(const QString &broker, const QString &why)
{
    return QCoreApplication::translate("PlantMessages",
                                       "MQTT: the connection to %1 was lost (%2); %3")
        .arg(broker, why, goingOn());
}

inline QString stillAway(const QString &broker, qint64 minutes, const QString &why, qint64 replaced)
{
    return QCoreApplication::translate(
               "PlantMessages",
               "MQTT: the broker %1 has been away for %2 min (%3); %4 readings were replaced by a "
               "newer one of their station before they could be sent")
        .arg(broker)
        .arg(minutes)
        .arg(why)
        .arg(replaced);
}

inline QString noConnack(qint64 seconds)
{
    return QCoreApplication::translate("PlantMessages", "no answer to the connection within %1 s")
        .arg(seconds);
}

inline QString closedByBroker()
{
    return QCoreApplication::translate("PlantMessages", "the broker closed the connection");
}

inline QString refused(const QString &why)
{
    return QCoreApplication::translate("PlantMessages", "refused by the broker: %1").arg(why);
}

inline QString tlsFailed(const QString &why)
{
    return QCoreApplication::translate("PlantMessages", "TLS failed: %1").arg(why);
}

} // namespace PlantMessages
