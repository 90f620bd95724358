#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>

// The broker that `watch --mqtt` publishes to, from mqtt://[USER@]HOST[:PORT]/PREFIX or
// mqtts://… (TLS). The readings go to PREFIX/STATION, the program's state to PREFIX/status.
struct MqttTarget
{
    bool tls = false;
    QString host; // a name, an IPv4 address or an IPv6 address without its brackets
    quint16 port = 0;
    QString prefix; // the topic's first levels, without a trailing '/'
    QString user;   // empty: none

    static constexpr quint16 PlainPort = 1883;
    static constexpr quint16 TlsPort = 8883;

    // HOST:PORT as messages name the broker ([::1]:1883 for IPv6).
    QString address() const;
    QString statusTopic() const { return prefix + QStringLiteral("/status"); }
    QString stationTopic(quint8 station) const
    {
        return prefix + QLatin1Char('/') + QString::number(station);
    }
};

// The broker of `url`, or nothing with `mistake` saying what is wrong. An URL that holds a
// password is refused without showing it: every user can read a program's arguments.
std::optional<MqttTarget> parseMqttUrl(const QString &url, QString &mistake);

// The longest password file read, and the environment variable that can hold the password.
inline constexpr qint64 LongestPasswordFile = 4096;
inline constexpr char PasswordVariable[] = "TAVEN9_MQTT_PASSWORD";

// The password in `path`: its first line without the line end. Refused, with `mistake` saying
// why, when it is not a regular file, others can read it, it is empty or larger than
// LongestPasswordFile.
std::optional<QByteArray> readPasswordFile(const QString &path, QString &mistake);

// The broker's password for `target`: from the file `passwordFile` when one is named, else from
// `environment` (the value of TAVEN9_MQTT_PASSWORD, if set). Nothing when there is none;
// `mistake` says why when one cannot be used (the file is refused, or the URL names no user).
std::optional<QByteArray> mqttPassword(const MqttTarget &target, const QString &passwordFile,
                                       const std::optional<QByteArray> &environment,
                                       QString &mistake);
