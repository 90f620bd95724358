/*
 * Builds the sentences for a watch's MQTT broker, its password and CA files and its metrics file.
 * Most functions fill one text, translated in the context "PlantMessages", and return it without
 * printing. Some return only a fragment, such as noPassword or noConnack, worded to go into the
 * `why` of a full sentence such as passwordFileFailed or unreachable. URLs pass through shownUrl
 * before they are put into a message, and paths and other text from the user through quotedText.
 */
#pragma once

#include "climessages.h"
#include "quotedtext.h"

#include <QCoreApplication>
#include <QString>
#include <climits>

// What the watch says about its MQTT broker and its metrics file, on standard error. The broker
// is named HOST:PORT; a password is never part of a message.
namespace PlantMessages {

// Not translated, as it is syntax to be typed. It offers USER without a password, in line with
// what parseMqttUrl accepts.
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

// Takes no argument, so that nothing of the URL can get into the text. parseMqttUrl returns this
// before any message that shows the URL.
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

// `port` is the text as typed, not a number: it may be empty ("host:") or hold letters.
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

// Shows the prefix after decoding, so a '+' written as "%2B" appears as the character that was
// refused.
inline QString badPrefix(const QString &prefix)
{
    return QCoreApplication::translate(
               "PlantMessages",
               "--mqtt: the topic prefix \"%1\" cannot be published to: it may not hold '+', '#' "
               "or control characters, nor start with '$'")
        .arg(quotedText(prefix));
}

// `what` is userWord() or prefixWord(), already translated. The text that failed is not shown, as
// it has no valid form to show.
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

// The prefix is left out of the message: it would be more than 65,000 bytes long.
inline QString prefixTooLong()
{
    return QCoreApplication::translate("PlantMessages",
                                       "--mqtt: the topic prefix is longer than MQTT allows");
}

inline QString passwordFileFailed(const QString &path, const QString &why)
{
    // Both values go in with one arg() call, so a "%2" within the path stays as it is. With two
    // calls in a row the second would replace it.
    return QCoreApplication::translate("PlantMessages", "--mqtt-password-file %1: %2")
        .arg(quotedText(path), why);
}

// A reason for passwordFileFailed. The path is named once more so that the chmod command is
// complete.
inline QString othersCanRead(const QString &path)
{
    return QCoreApplication::translate("PlantMessages",
                                       "other users can read it: take their right away first "
                                       "(chmod o-r %1)")
        .arg(quotedText(path));
}

// `bytes` is the limit, not the file's size; a file of exactly that many bytes is still accepted.
inline QString fileTooLarge(qint64 bytes)
{
    return QCoreApplication::translate("PlantMessages", "larger than %1 bytes: not a password file")
        .arg(bytes);
}

// Also said of a file whose later lines hold text, because only the first line is read.
inline QString noPassword()
{
    return QCoreApplication::translate("PlantMessages", "holds no password on its first line");
}

// MQTT 3.1.1 allows no password without a user name, hence a mistake and not a password left
// unused.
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
    // The broker can go in first, on its own: the host patterns in parseMqttUrl let no '%'
    // through, so it cannot bring a placeholder that the seconds would fill.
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
    // The 30 s are fixed in the text and match longestRetryMs (30000) in MqttPublisher::Settings;
    // a change there needs one here and in the translations.
    return QCoreApplication::translate(
        "PlantMessages",
        "the readings and the log go on, the broker is tried again and again, up to every 30 s, "
        "and gets the latest reading of each station once it is back");
}

// For a connection that did not come about, where lost() is for one that had been made. Both end
// with goingOn(), so that the user learns the watch itself continues.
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

// Takes minutes, while the publisher's settings are in milliseconds: an outage of 300000 ms is
// passed as 5.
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

// Takes seconds: the default connackTimeoutMs of 10000 is passed as 10.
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

inline QString mqttNotBuilt()
{
    return QCoreApplication::translate(
        "PlantMessages",
        "--mqtt: this build of taven9-cli has no MQTT client (the Windows build has none): "
        "watch with --metrics for Prometheus, or run the watch that publishes on Linux");
}

// An option that only the broker needs.
inline QString needsMqtt(const QString &option)
{
    return QCoreApplication::translate("PlantMessages", "%1 goes with --mqtt").arg(option);
}

inline QString caWithoutTls()
{
    return QCoreApplication::translate(
        "PlantMessages",
        "--mqtt-ca is for a broker with TLS: give its URL as mqtts://HOST[:PORT]/PREFIX");
}

// The text says that no request was sent, so it is true only before the watch has asked its first
// station. The same holds for metricsRefused.
inline QString caRefused(const QString &path, const QString &why)
{
    return QCoreApplication::translate("PlantMessages", "--mqtt-ca %1: %2; no request was sent")
        .arg(quotedText(path), why);
}

// A reason without the path or the option, which caRefused puts before it.
inline QString noCertificate()
{
    return QCoreApplication::translate("PlantMessages",
                                       "holds no certificate in PEM (-----BEGIN CERTIFICATE-----)");
}

inline QString metricsRefused(const QString &path, const QString &why)
{
    return QCoreApplication::translate("PlantMessages",
                                       "--metrics %1: cannot be written (%2); no request was sent")
        .arg(quotedText(path), why);
}

inline QString metricsNotOnStandardOutput()
{
    return QCoreApplication::translate(
        "PlantMessages", "the metrics are a file that is replaced whole after each round, not "
                         "standard output");
}

inline QString metricsFolderNotWritable()
{
    return QCoreApplication::translate(
        "PlantMessages",
        "its folder cannot be written: the metrics are replaced whole after each round by a new "
        "file beside them, so that a reader never sees half of them");
}

// Metrics that could not be replaced, said at once and then at most once a minute: `times`
// since it was last said.
inline QString metricsFailing(const QString &path, const QString &why, qint64 times)
{
    // translate() takes its count as an int. A larger number is held at INT_MAX, so 3000000000 is
    // shown as 2147483647 and does not turn negative.
    const int count = times > INT_MAX ? INT_MAX : int(times);
    // translate() itself fills %n and picks the plural form from `count`; arg() then fills %1 and
    // %2. The nullptr stands for the disambiguation, which comes before the count.
    return QCoreApplication::translate("PlantMessages",
                                       "--metrics %1: could not be replaced %n time(s) (%2); the "
                                       "watch goes on, and says so at most once a minute",
                                       nullptr, count)
        .arg(quotedText(path), why);
}

// The counterpart of metricsFailing, for when a replacement succeeds after failures.
inline QString metricsWritingAgain(const QString &path)
{
    return QCoreApplication::translate("PlantMessages", "--metrics %1: replaced again")
        .arg(quotedText(path));
}

// At the end of a watch whose metrics could not always be replaced.
inline QString metricsLost(const QString &path, qint64 times)
{
    // Held at INT_MAX for the same reason as in metricsFailing, but here `times` covers the whole
    // watch and not the span since the last message.
    const int count = times > INT_MAX ? INT_MAX : int(times);
    return QCoreApplication::translate("PlantMessages",
                                       "--metrics %1: the metrics could not be replaced %n time(s)",
                                       nullptr, count)
        .arg(quotedText(path));
}

} // namespace PlantMessages
