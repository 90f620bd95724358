/*
 * Keeps a broker connection going inside the Qt event loop and publishes the newest payload for
 * each key as a retained message. connectNow makes an attempt on a separate thread, since the name
 * lookup may block, and attemptMade takes the result over on the object's own thread. From there
 * socket notifiers and timers call service, which drives libmosquitto. Its callbacks run inside
 * those calls and only record a lost connection; settle acts on it once the library has returned.
 * drop then closes the client and schedules a retry, while unacknowledged payloads stay in
 * m_outgoing for the next connection.
 */
#include "mqttpublisher.h"

#include "eventwait.h"
#include "plantmessages.h"

#include <QRandomGenerator>
#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <mosquitto.h>
#include <netdb.h>
#include <sys/socket.h>

namespace {

// The client id stays the same across reconnections: the broker then ends a connection that it
// still holds for us when the new one comes, rather than publishing its last will later, over
// the new "online".
QByteArray newClientId()
{
    // 64 random bits are at most 16 hex digits, so with the 7 characters in front the id stays
    // within 23, the length MQTT 3.1.1 servers are obliged to accept.
    return "taven9-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
}

// A TLS handshake takes a few turns of the event loop; this many without the broker's CONNACK
// means a socket that keeps waking us for nothing.
constexpr int LongestHandshakeTurns = 1000;

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

MqttPublisher::MqttPublisher(Settings settings, Say say, QObject *parent)
    : QObject(parent), m_settings(std::move(settings)), m_say(std::move(say)),
      m_clientId(newClientId())
{
    // The static runs the library's initialisation once per process, however many publishers are
    // made, and before the first mosquitto_new.
    static const int initialised = mosquitto_lib_init();
    Q_UNUSED(initialised);
    m_connackTimer.setSingleShot(true);
    connect(&m_connackTimer, &QTimer::timeout, this,
            [this] { drop(PlantMessages::noConnack(m_settings.connackTimeoutMs / 1000)); });
    // The keep-alive's PINGREQ goes out when nothing else did for a while: a quarter of it is
    // soon enough, and wakes the program rarely.
    m_keepAliveTimer.setInterval(qMax(1, m_settings.keepAliveSeconds / 4) * 1000);
    connect(&m_keepAliveTimer, &QTimer::timeout, this, [this] { service(false); });
    m_retryTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this, &MqttPublisher::connectNow);
    m_outgoing.insert(StatusKey, Outgoing());
}

// The join comes before m_attempt is looked at: with the thread ended no lock is needed, and a
// client whose attemptMade never ran is still owned by m_attempt and must be destroyed here.
MqttPublisher::~MqttPublisher()
{
    m_state = State::Finished;
    if (m_connector.joinable())
        m_connector.join();
    if (m_attempt && m_attempt->client)
        mosquitto_destroy(m_attempt->client);
    closeClient();
}

void MqttPublisher::start()
{
    if (m_state == State::Idle)
        connectNow();
}

// One key can count twice: a payload awaiting its acknowledgement and a newer one waiting behind
// it.
int MqttPublisher::heldPayloads() const
{
    int held = 0;
    for (const Outgoing &outgoing : m_outgoing)
        held += int(outgoing.waiting) + int(outgoing.mid >= 0);
    return held;
}

QByteArray MqttPublisher::topic(int key) const
{
    const MqttTarget &target = m_settings.target;
    return (key == StatusKey ? target.statusTopic() : target.stationTopic(quint8(key))).toUtf8();
}

// Runs on the connector thread, so it leaves the connection's state alone and hands everything
// back in Attempt. The steps are chained through made.result: the first failure skips the rest,
// yet the client is still returned, because the receiver has to destroy it.
MqttPublisher::Attempt MqttPublisher::attempt()
{
    Attempt made;
    mosquitto *client = mosquitto_new(m_clientId.constData(), true, this);
    if (!client) {
        made.result = MOSQ_ERR_NOMEM;
        made.error = errno;
        return made;
    }
    made.client = client;
    const MqttTarget &target = m_settings.target;
    mosquitto_int_option(client, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    mosquitto_log_callback_set(client, &MqttPublisher::onLog);
    mosquitto_connect_callback_set(client, &MqttPublisher::onConnect);
    mosquitto_disconnect_callback_set(client, &MqttPublisher::onDisconnect);
    mosquitto_publish_callback_set(client, &MqttPublisher::onPublish);
    const QByteArray status = target.statusTopic().toUtf8();
    // The will must be set before connecting. The broker publishes it, retained, on the status
    // topic if the connection ends without a DISCONNECT; 7 is the length of "offline".
    made.result = mosquitto_will_set(client, status.constData(), 7, "offline", 1, true);
    const QByteArray user = target.user.toUtf8();
    if (made.result == MOSQ_ERR_SUCCESS && !target.user.isEmpty())
        made.result = mosquitto_username_pw_set(
            client, user.constData(),
            m_settings.password ? m_settings.password->constData() : nullptr);
    // Without a CA file of its own, the connection is checked against the operating system's
    // certificates.
    if (made.result == MOSQ_ERR_SUCCESS && target.tls) {
        const QByteArray ca = m_settings.caFile.toLocal8Bit();
        made.result =
            m_settings.caFile.isEmpty()
                ? mosquitto_int_option(client, MOSQ_OPT_TLS_USE_OS_CERTS, 1)
                : mosquitto_tls_set(client, ca.constData(), nullptr, nullptr, nullptr, nullptr);
    }
    if (made.result == MOSQ_ERR_SUCCESS) {
        // Finds the address (this may block) and starts the connection without waiting for it.
        const QByteArray host = target.host.toUtf8();
        made.result = mosquitto_connect_async(client, host.constData(), target.port,
                                              m_settings.keepAliveSeconds);
    }
    // errno belongs to the thread, so it has to be copied here; dropReason reads it later on
    // another thread.
    made.error = errno;
    return made;
}

void MqttPublisher::connectNow()
{
    if (m_state == State::Finished || m_state == State::Starting)
        return;
    m_state = State::Starting;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_loggedError.clear();
    }
    m_dropWhy.clear();
    // Assigning to a std::thread that is still joinable would terminate the program. attemptMade
    // joins the previous one before the state leaves Starting, and the check above turns away
    // calls made during an attempt.
    m_connector = std::thread([this] {
        const Attempt made = attempt();
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_attempt = made;
        }
        // Queued only after the result is stored, so attemptMade finds it and runs on the thread
        // of this object.
        QMetaObject::invokeMethod(this, &MqttPublisher::attemptMade, Qt::QueuedConnection);
    });
}

void MqttPublisher::attemptMade()
{
    if (m_connector.joinable())
        m_connector.join();
    Attempt made;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_attempt)
            return;
        made = *m_attempt;
        m_attempt.reset();
    }
    // finish may have run while the attempt was under way. Its client was never put into m_client,
    // so closeClient could not have destroyed it.
    if (m_state != State::Starting) {
        if (made.client)
            mosquitto_destroy(made.client);
        return;
    }
    // Taken over even when the attempt failed, so that closeClient, called by drop, destroys it.
    m_client = made.client;
    if (made.result != MOSQ_ERR_SUCCESS) {
        drop(dropReason(made.result, made.error));
        return;
    }
    const int socket = mosquitto_socket(m_client);
    m_state = State::Handshake;
    m_socketUp = false;
    m_handshakeTurns = 0;
    m_readable = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Read);
    connect(m_readable.get(), &QSocketNotifier::activated, this, [this] { service(false); });
    // Writable once the connection is made (or has failed).
    m_writable = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Write);
    connect(m_writable.get(), &QSocketNotifier::activated, this, [this] { service(true); });
    m_connackTimer.start(int(m_settings.connackTimeoutMs));
    m_keepAliveTimer.start();
}

void MqttPublisher::service(bool writable)
{
    if (!m_client)
        return;
    // Turn 1000 still passes and turn 1001 drops the connection. Only turns before the CONNACK
    // count.
    if (m_state == State::Handshake && ++m_handshakeTurns > LongestHandshakeTurns) {
        drop(PlantMessages::noConnack(m_settings.connackTimeoutMs / 1000));
        return;
    }
    if (writable && !m_socketUp) {
        // The connection's own outcome: a refused or unreachable broker shows here.
        int error = 0;
        socklen_t size = sizeof error;
        sockaddr_storage peer{};
        socklen_t peerSize = sizeof peer;
        // SO_ERROR can be 0 on a socket that never got connected. getpeername then fails with
        // ENOTCONN, which is reported as a refused connection.
        const int socket = mosquitto_socket(m_client);
        if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0 &&
            ::getpeername(socket, reinterpret_cast<sockaddr *>(&peer), &peerSize) != 0)
            error = errno == ENOTCONN ? ECONNREFUSED : errno;
        if (error != 0) {
            drop(systemText(error));
            return;
        }
        m_socketUp = true;
    }
    // A read event can come before the connection's outcome is known; nothing is passed to
    // libmosquitto until the write event has settled it.
    if (!m_socketUp)
        return;
    // Each step may close the socket, so the socket is checked again before the next. loop_misc
    // does the keep-alive work, which is why the timer comes through here too.
    int result = mosquitto_loop_read(m_client, 1);
    if (result == MOSQ_ERR_SUCCESS && mosquitto_socket(m_client) >= 0 &&
        mosquitto_want_write(m_client))
        result = mosquitto_loop_write(m_client, 1);
    if (result == MOSQ_ERR_SUCCESS && mosquitto_socket(m_client) >= 0)
        result = mosquitto_loop_misc(m_client);
    // A reason recorded by a callback during these calls is kept, as it can say more than the
    // result code, such as why the broker refused.
    if (result != MOSQ_ERR_SUCCESS && m_dropWhy.isEmpty())
        m_dropWhy = dropReason(result, errno);
    settle();
}

// Must follow library calls and not run inside a callback, because drop destroys the client the
// library would still be using.
void MqttPublisher::settle()
{
    if (!m_client)
        return;
    if (mosquitto_socket(m_client) < 0) {
        drop(m_dropWhy.isEmpty() ? lastError() : m_dropWhy);
        return;
    }
    // The flag is cleared before the signal goes out, so a slot that publishes, and thereby comes
    // back here, does not announce twice. A slot may also close the connection, hence the check of
    // m_writable below.
    if (std::exchange(m_announce, false))
        emit connectionChanged(true);
    // During a TLS handshake libmosquitto may go on asking to write after it has: the socket's
    // readiness to read drives the handshake then.
    const bool handshaking = m_state == State::Handshake && m_settings.target.tls;
    // An idle socket is nearly always writable, so a notifier left on would wake the program
    // without end. It is on only until the connection is made or while there is something to
    // write.
    if (m_writable)
        m_writable->setEnabled(!m_socketUp || (!handshaking && mosquitto_want_write(m_client)));
}

// The notifiers go first, since mosquitto_destroy closes a socket that is still open and they must
// not go on watching its descriptor.
void MqttPublisher::closeClient()
{
    m_readable.reset();
    m_writable.reset();
    m_connackTimer.stop();
    m_keepAliveTimer.stop();
    if (m_client)
        mosquitto_destroy(m_client);
    m_client = nullptr;
    // What was on its way goes out again on the next connection, unless a newer one replaces it.
    for (Outgoing &outgoing : m_outgoing) {
        if (outgoing.mid >= 0)
            outgoing.waiting = true;
        outgoing.mid = -1;
    }
    // Message ids belong to the client just destroyed; the next one may give the same numbers to
    // other payloads.
    m_keyOfMid.clear();
}

void MqttPublisher::drop(const QString &why)
{
    // Read before the state changes, as it decides both the signal and whether the message says
    // lost or unreachable.
    const bool wasConnected = m_state == State::Connected;
    closeClient();
    m_announce = false;
    if (m_state == State::Finished)
        return;
    m_state = State::Waiting;
    if (wasConnected)
        emit connectionChanged(false);
    using namespace PlantMessages;
    const QString broker = m_settings.target.address();
    // The first failure is said at once. Later ones are said only after noticeIntervalMs since the
    // last notice, though every one leads to a retry.
    if (!m_away) {
        m_away = true;
        m_awaySince.start();
        m_lastNotice.start();
        m_say(wasConnected ? lost(broker, why) : unreachable(broker, why));
    } else if (m_lastNotice.elapsed() >= m_settings.noticeIntervalMs) {
        m_lastNotice.start();
        m_say(stillAway(broker, m_awaySince.elapsed() / 60000, why, qint64(m_replaced)));
    }
    m_awayWhy = why;
    scheduleRetry();
}

void MqttPublisher::scheduleRetry()
{
    // Waits 1, 2, 4, 8, 16 and then 32 s, each held to longestRetryMs. Capping the shift at 5
    // keeps it from overflowing after many failures; onConnect sets the count back to 0.
    const qint64 delay =
        qMin<qint64>(m_settings.longestRetryMs, qint64(1000) << qMin(m_failures, 5));
    ++m_failures;
    m_retryTimer.start(int(delay));
}

// At most one message per station is in flight. If A awaits its acknowledgement when B and then C
// arrive, C replaces B, m_replaced grows by one, and onPublish sends C once A is acknowledged.
// While disconnected the newest payload waits for onConnect.
void MqttPublisher::publish(quint8 station, const QByteArray &payload)
{
    Outgoing &outgoing = m_outgoing[station];
    if (outgoing.waiting)
        ++m_replaced;
    outgoing.latest = payload;
    outgoing.waiting = true;
    if (m_state == State::Connected && outgoing.mid < 0) {
        send(station, outgoing);
        settle();
    }
}

void MqttPublisher::send(int key, Outgoing &outgoing)
{
    int mid = 0;
    const QByteArray name = topic(key);
    const int result =
        mosquitto_publish(m_client, &mid, name.constData(), int(outgoing.latest.size()),
                          outgoing.latest.constData(), 1, true);
    if (result != MOSQ_ERR_SUCCESS) {
        // The connection has gone under it: the drop that follows keeps the payload waiting.
        if (m_dropWhy.isEmpty())
            m_dropWhy = dropReason(result, errno);
        return;
    }
    // From here the payload counts as in flight until onPublish finds its key by this id.
    outgoing.waiting = false;
    outgoing.mid = mid;
    m_keyOfMid.insert(mid, key);
}

void MqttPublisher::sendWaiting()
{
    for (auto i = m_outgoing.begin(); i != m_outgoing.end() && m_state == State::Connected; ++i)
        if (i->waiting && i->mid < 0)
            send(i.key(), *i);
}

bool MqttPublisher::allAcknowledged() const
{
    for (const Outgoing &outgoing : m_outgoing)
        if (outgoing.waiting || outgoing.mid >= 0)
            return false;
    return true;
}

void MqttPublisher::finish(qint64 waitMs)
{
    if (m_state == State::Finished)
        return;
    // Stopped first, so that a pending retry does not start a connection during the shutdown.
    m_retryTimer.stop();
    if (m_state == State::Connected) {
        // "offline" is published explicitly because a clean disconnect makes the broker discard
        // the will.
        Outgoing &status = m_outgoing[StatusKey];
        status.latest = "offline";
        status.waiting = true;
        sendWaiting();
        settle();
        // The event loop must run for acknowledgements to arrive. The wait ends early when
        // everything is acknowledged or the connection goes.
        processEventsUntil(TickDeadline(waitMs),
                           [this] { return m_state != State::Connected || allAcknowledged(); });
        // Without all acknowledgements no DISCONNECT is sent, which leaves the will in force to
        // report "offline".
        if (m_state == State::Connected && allAcknowledged())
            mosquitto_disconnect(m_client);
    }
    // Set before the join, so an attemptMade still queued destroys its client rather than using
    // it.
    m_state = State::Finished;
    if (m_connector.joinable())
        m_connector.join();
    closeClient();
}

QString MqttPublisher::lastError() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_loggedError.isEmpty() ? PlantMessages::closedByBroker() : m_loggedError;
}

// Locks m_mutex for a TLS failure, so callers must not hold it. The error number is read as errno
// or as a lookup error depending on the result, and must have been saved right after the failing
// call.
QString MqttPublisher::dropReason(int result, int error) const
{
    switch (result) {
    case MOSQ_ERR_ERRNO:
        return systemText(error);
    case MOSQ_ERR_EAI:
        // The name lookup's own error number.
        return QString::fromLocal8Bit(gai_strerror(error));
    case MOSQ_ERR_TLS: {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return PlantMessages::tlsFailed(m_loggedError.isEmpty()
                                            ? QString::fromUtf8(mosquitto_strerror(result))
                                            : m_loggedError);
    }
    default:
        break;
    }
    return QString::fromUtf8(mosquitto_strerror(result));
}

// Called from within mosquitto_loop_read. A client other than m_client is ignored.
void MqttPublisher::onConnect(mosquitto *client, void *self, int result)
{
    auto *publisher = static_cast<MqttPublisher *>(self);
    if (client != publisher->m_client)
        return;
    if (result != 0) {
        // libmosquitto closes the connection after this.
        publisher->m_dropWhy =
            PlantMessages::refused(QString::fromUtf8(mosquitto_connack_string(result)));
        return;
    }
    // Its log is wanted for a failing connection only; formatting every line costs.
    mosquitto_log_callback_set(client, nullptr);
    using namespace PlantMessages;
    const QString broker = publisher->m_settings.target.address();
    if (publisher->m_away)
        publisher->m_say(connectedAgain(broker, publisher->m_awaySince.elapsed() / 1000));
    else if (!publisher->m_everConnected)
        publisher->m_say(connected(broker));
    publisher->m_everConnected = true;
    publisher->m_away = false;
    publisher->m_failures = 0;
    publisher->m_state = State::Connected;
    publisher->m_connackTimer.stop();
    // Rewritten on every connection: the broker may still retain "offline" from the will or an
    // earlier finish.
    Outgoing &status = publisher->m_outgoing[StatusKey];
    status.latest = "online";
    status.waiting = true;
    publisher->sendWaiting();
    // The signal is left to settle, so that slots do not run inside the library's callback.
    publisher->m_announce = true;
}

void MqttPublisher::onDisconnect(mosquitto *client, void *self, int result)
{
    auto *publisher = static_cast<MqttPublisher *>(self);
    // Copied before any other call can overwrite it.
    const int error = errno;
    if (client == publisher->m_client && publisher->m_dropWhy.isEmpty())
        publisher->m_dropWhy = publisher->dropReason(result, error);
}

void MqttPublisher::onPublish(mosquitto *client, void *self, int mid)
{
    auto *publisher = static_cast<MqttPublisher *>(self);
    if (client != publisher->m_client)
        return;
    const auto found = publisher->m_keyOfMid.constFind(mid);
    if (found == publisher->m_keyOfMid.cend())
        return;
    // The key is copied out because erasing ends the iterator.
    const int key = *found;
    publisher->m_keyOfMid.erase(found);
    Outgoing &outgoing = publisher->m_outgoing[key];
    // Cleared before sending again, as send sets it only on success; a stale id would block this
    // key's later payloads.
    outgoing.mid = -1;
    // A newer payload waited for this one.
    if (outgoing.waiting && publisher->m_state == State::Connected)
        publisher->send(key, outgoing);
}

// Can run on the connector thread during an attempt, before m_client is set, so it takes the lock
// and does not compare clients. The latest error replaces earlier ones. Since it locks m_mutex,
// that mutex must not be held across library calls that may log.
void MqttPublisher::onLog(mosquitto *, void *self, int level, const char *text)
{
    if (!(level & MOSQ_LOG_ERR))
        return;
    auto *publisher = static_cast<MqttPublisher *>(self);
    const std::lock_guard<std::mutex> lock(publisher->m_mutex);
    publisher->m_loggedError = QString::fromUtf8(text);
}
