#pragma once

#include "mqtturl.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QMap>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

struct mosquitto;
class QSocketNotifier;

// A watch's readings on an MQTT broker (MQTT 3.1.1 through libmosquitto): each station's latest
// record retained at PREFIX/STATION with QoS 1, and PREFIX/status "online" (retained) while
// connected, "offline" by the broker's last will when the program dies and published by
// finish() on a clean end.
//
// The connection lives on the program's event loop: its socket on notifiers, a timer for the
// keep-alive. Only the step that may block, finding the broker's address and starting the
// connection, runs on a short-lived thread of its own. A broker that is away never holds the
// watch up: each station keeps its latest payload (one on its way, one waiting), nothing more,
// and it goes out once the broker is back; the connection is tried again after 1, 2, 4 … up to
// 30 s.
class MqttPublisher : public QObject
{
    Q_OBJECT

public:
    struct Settings
    {
        MqttTarget target;
        QString caFile; // mqtts: the CAs that the broker's certificate must come from; empty:
                        // the system's
        std::optional<QByteArray> password;
        int keepAliveSeconds = 30;
        qint64 connackTimeoutMs = 10000;         // a broker that does not answer the CONNECT
        qint64 noticeIntervalMs = 5 * 60 * 1000; // a broker still away is said this often
        qint64 longestRetryMs = 30000;
    };
    // Where the messages about the broker go (standard error in the program).
    using Say = std::function<void(const QString &)>;

    MqttPublisher(Settings settings, Say say, QObject *parent = nullptr);
    ~MqttPublisher() override;
    MqttPublisher(const MqttPublisher &) = delete;
    MqttPublisher &operator=(const MqttPublisher &) = delete;

    // The first attempt to connect; later ones follow by themselves.
    void start();
    // `payload` as the latest of `station`: sent at once when connected and none of the
    // station's is on its way, otherwise kept in place of the one waiting.
    void publish(quint8 station, const QByteArray &payload);
    // A clean end: "offline" and what waits are sent and acknowledged (for `waitMs` at most),
    // then the connection is closed. What the broker did not acknowledge in time is cut off
    // without a DISCONNECT, so that the broker publishes the last will.
    void finish(qint64 waitMs);

    bool isConnected() const { return m_state == State::Connected; }
    // Readings that a newer one of their station replaced before they could go out.
    quint64 replacedUnsent() const { return m_replaced; }
    // Payloads held: on their way (not yet acknowledged) or waiting.
    int heldPayloads() const;

signals:
    void connectionChanged(bool connected);

private:
    enum class State
    {
        Idle,
        Starting,  // the thread finds the broker and starts the connection
        Handshake, // connected (TLS being set up), waiting for the broker's CONNACK
        Connected,
        Waiting, // for the next attempt
        Finished,
    };
    static constexpr int StatusKey = -1; // before every station in the map

    struct Outgoing
    {
        QByteArray latest;
        bool waiting = false; // `latest` has not gone out yet
        int mid = -1;         // the message on its way, until the broker acknowledges it
    };
    struct Attempt
    {
        mosquitto *client = nullptr;
        int result = 0;
        int error = 0; // errno after the attempt
    };

    Attempt attempt();
    void connectNow();
    void attemptMade();
    void service(bool writable);
    void settle();
    void drop(const QString &why);
    void closeClient();
    void scheduleRetry();
    void sendWaiting();
    void send(int key, Outgoing &outgoing);
    QByteArray topic(int key) const;
    QString lastError() const;
    QString dropReason(int result, int error) const;
    bool allAcknowledged() const;

    // libmosquitto's callbacks, on the event loop's thread (the log also on the connecting one).
    static void onConnect(mosquitto *client, void *self, int result);
    static void onDisconnect(mosquitto *client, void *self, int result);
    static void onPublish(mosquitto *client, void *self, int mid);
    static void onLog(mosquitto *client, void *self, int level, const char *text);

    const Settings m_settings;
    const Say m_say;
    const QByteArray m_clientId;
    State m_state = State::Idle;
    mosquitto *m_client = nullptr;
    std::unique_ptr<QSocketNotifier> m_readable;
    std::unique_ptr<QSocketNotifier> m_writable;
    bool m_socketUp = false; // the socket's connection has been made
    int m_handshakeTurns = 0;
    QTimer m_connackTimer;
    QTimer m_keepAliveTimer;
    QTimer m_retryTimer;
    std::thread m_connector;
    mutable std::mutex m_mutex; // guards the attempt handed over and the error last logged
    std::optional<Attempt> m_attempt;
    QString m_loggedError;
    QString m_dropWhy; // said by a callback, for the drop that follows
    bool m_announce = false;

    QMap<int, Outgoing> m_outgoing;
    QMap<int, int> m_keyOfMid;
    quint64 m_replaced = 0;

    int m_failures = 0;
    bool m_everConnected = false;
    bool m_away = false;
    QString m_awayWhy;
    QElapsedTimer m_awaySince;
    QElapsedTimer m_lastNotice;
};
