#pragma once

#include "failurenotice.h"
#include "filesaver.h"
#include "stationrecord.h"
#include "watchmetrics.h"

#include <QString>
#include <memory>
#include <optional>

class MqttPublisher;
struct CliOptions;

// Who follows a watch within the program (the trend window): each station's record as it comes,
// instead of the watch's lines on standard output; and whether the watch is to go on.
class WatchFollower
{
public:
    virtual ~WatchFollower() = default;
    virtual void record(const StationRecord &record) = 0;
    // Asked before each request and in every wait: false ends the watch, with status 0.
    virtual bool goOn() const = 0;
};

// What a watch hands on besides its lines and its log: each station's record to an MQTT broker
// (--mqtt), and the metrics file (--metrics), replaced whole after each round. A broker that is
// away and a metrics file that cannot be replaced are said and never stop or slow the watch.
class WatchOutputs
{
public:
    WatchOutputs();
    ~WatchOutputs();
    WatchOutputs(const WatchOutputs &) = delete;
    WatchOutputs &operator=(const WatchOutputs &) = delete;

    // Checks what the options name, before anything is sent: the broker's password and CA file,
    // the metrics file. False with `mistake` saying what is wrong. `stations` are the ones
    // watched.
    bool prepare(const CliOptions &options, const QList<quint8> &stations, QString &mistake);
    bool any() const { return m_publisher || m_metrics || m_follower; }

    // Every record goes to `follower` too, which shows them in place of the watch's lines.
    void follow(WatchFollower *follower) { m_follower = follower; }
    WatchFollower *follower() const { return m_follower; }

    // The metrics file as the watch starts, and the first attempt to reach the broker; the
    // watch goes on meanwhile.
    void start();
    // One station's reading or gap, at `utcMs`.
    void record(const StationRecord &record);
    // The round is over: the metrics file is replaced.
    void roundEnded();
    // A clean end: the metrics file as it stands, and "offline" for the broker.
    void finish();

    // Times the metrics file could not be replaced.
    qint64 metricsFailures() const { return m_metricsFailures; }

private:
    void saveMetrics();

    WatchedLine m_line;
    WatchFollower *m_follower = nullptr;
    std::unique_ptr<MqttPublisher> m_publisher;
    std::optional<WatchMetrics> m_metrics;
    QString m_metricsPath;
    FileSaver m_metricsFile;
    bool m_metricsChanged = false;
    qint64 m_metricsFailures = 0;
    FailureNotice m_metricsNotice;
};
