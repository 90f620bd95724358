/*
 * Checks publishing to MQTT from its inputs up to a live broker: URLs and password sources are
 * parsed or refused, records become JSON, and a publisher runs against a local mosquitto through
 * loss, restart, hang, TLS and login. The broker tests share one path: settings aimed at the
 * broker, a started publisher, payloads handed over per station, a wait until none is held, and
 * only then a look at what the broker retained. The publisher's texts are gathered on the way, so
 * that tests can count how often something was said. The password files need chmod and mkfifo,
 * hence a POSIX system.
 */
#include "mqttpublisher.h"
#include "mqtturl.h"
#include "plantpeers.h"
#include "stationrecord.h"

#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <sys/types.h>

namespace {

// Temperatures are in tenths: 247 is published as 24.7. Status and time are the same in each
// record, so payloads differ only by station and temperatures.
StationRecord reading(quint8 station, qint16 t1, qint16 t2, qint16 t3)
{
    Reading values;
    values.kind = ReplyKind::LiveTemperatures;
    values.temperatures = {Temperature{t1}, Temperature{t2}, Temperature{t3}};
    // 2026-01-02T03:04:05.006Z
    return {station, QStringLiteral("ok"), values, 1767323045006};
}

// TLS, user and password keep their defaults here; a test that needs them sets them on the result.
MqttPublisher::Settings settingsFor(const MosquittoBroker &broker, const QString &prefix)
{
    MqttPublisher::Settings settings;
    settings.target.host = QStringLiteral("127.0.0.1");
    // The port is known before the broker runs, which lets a test start the publisher first.
    settings.target.port = broker.port();
    settings.target.prefix = prefix;
    // A test need not wait half a minute for the broker to be tried again.
    settings.longestRetryMs = 2000;
    return settings;
}

// A publisher whose messages the test reads.
struct Publisher
{
    // Declared before the publisher on purpose: members are destroyed in reverse order, so the
    // list outlives the publisher whose callback writes to it.
    QStringList said;
    MqttPublisher publisher;
    // The callback holds `this`, so an object of this type must stay where it was made. The
    // settings are taken by value: a test may change its own afterwards for a second publisher.
    explicit Publisher(MqttPublisher::Settings settings)
        : publisher(std::move(settings), [this](const QString &text) { said << text; })
    {
    }
    // Counts texts, not occurrences: a text that holds the phrase twice counts once.
    int saidCount(const char *phrase) const
    {
        return int(std::count_if(said.cbegin(), said.cend(), [phrase](const QString &text) {
            return text.contains(QLatin1String(phrase));
        }));
    }
};

} // namespace

// Qt Test runs these slots in the order they are declared, and one with a _data partner once per
// row. Each test that needs a broker starts its own, so none relies on what another left retained.
class TestMqtt : public QObject
{
    Q_OBJECT

private slots:
    void urls_data();
    void urls();
    void passwordFiles_data();
    void passwordFiles();
    void passwordSources();
    void recordPayloads();
    void busRetainedOnlineThenOffline();
    void brokerAwayAtStartKeepsTheLatest();
    void brokerRestartedAndHung();
    void tlsWithTheTestCa();
    void userAndPassword();
};

void TestMqtt::urls_data()
{
    QTest::addColumn<QString>("url");
    // "tls host port prefix user", or "! part of the mistake"
    QTest::addColumn<QString>("expected");

    // A "-" at the end stands for no user. Without a port in the URL, 1883 is taken, or 8883 for
    // mqtts.
    QTest::newRow("plain") << "mqtt://127.0.0.1/plant/line1"
                           << "0 127.0.0.1 1883 plant/line1 -";
    QTest::newRow("port, user") << "mqtt://op@broker.local:1884/p"
                                << "0 broker.local 1884 p op";
    // The slash at the end is dropped, or the station topics would read p//7.
    QTest::newRow("tls default port") << "mqtts://broker/p/"
                                      << "1 broker 8883 p -";
    QTest::newRow("scheme in capitals") << "MQTT://h/p"
                                        << "0 h 1883 p -";
    // The brackets only keep the address apart from the port and are not part of the host.
    QTest::newRow("IPv6") << "mqtt://[::1]:2000/p"
                          << "0 ::1 2000 p -";
    // User and prefix are split off before they are decoded: %40 becomes an @ inside the user name
    // and does not end it. In hall%201 the escape is %20, followed by a 1.
    QTest::newRow("escapes decoded") << "mqtt://us%40er@h/hall%201"
                                     << "0 h 1883 hall 1 us@er";
    QTest::newRow("password") << "mqtt://op:s3cret@h/p"
                              << "! holds a password";
    // The colon is enough to refuse it, even with nothing behind it.
    QTest::newRow("empty password") << "mqtt://op:@h/p"
                                    << "! holds a password";
    // The scheme is what is wrong here, yet the message must still not repeat the URL, as it holds
    // a password.
    QTest::newRow("password, no scheme") << "op:s3cret@h/p"
                                         << "! takes mqtt://";
    QTest::newRow("other scheme") << "http://h/p"
                                  << "! takes mqtt://";
    QTest::newRow("no prefix") << "mqtt://h"
                               << "! needs a topic prefix";
    QTest::newRow("slash only") << "mqtt://h/"
                                << "! needs a topic prefix";
    // MQTT allows + and # in subscriptions only; a topic published to may hold neither.
    QTest::newRow("wildcard +") << "mqtt://h/a/+"
                                << "! cannot be published to";
    QTest::newRow("wildcard #") << "mqtt://h/a/#"
                                << "! cannot be published to";
    // Topics that begin with $ are kept for the broker's own use.
    QTest::newRow("broker's own") << "mqtt://h/$SYS"
                                  << "! cannot be published to";
    // %0A is a line feed only once decoded, so the check has to look at the decoded prefix.
    QTest::newRow("control character") << "mqtt://h/a%0Ab"
                                       << "! cannot be published to";
    QTest::newRow("query") << "mqtt://h/p?x=1"
                           << "! takes mqtt://";
    QTest::newRow("port 0") << "mqtt://h:0/p"
                            << "! from 1 to 65535";
    // One more than 16 bits hold: cut down to a quint16 it would become 0.
    QTest::newRow("port too big") << "mqtt://h:65536/p"
                                  << "! from 1 to 65535";
    QTest::newRow("port empty") << "mqtt://h:/p"
                                << "! from 1 to 65535";
    QTest::newRow("no host") << "mqtt:///p"
                             << "! names no broker";
    QTest::newRow("bad host") << "mqtt://h st/p"
                              << "! names no broker";
    QTest::newRow("unclosed IPv6") << "mqtt://[::1/p"
                                   << "! names no broker";
    QTest::newRow("empty user") << "mqtt://@h/p"
                                << "! no user name";
    // MQTT topics are UTF-8, and the byte FF occurs nowhere in UTF-8.
    QTest::newRow("not UTF-8") << "mqtt://h/%FF"
                               << "! not UTF-8";
}

void TestMqtt::urls()
{
    QFETCH(QString, url);
    QFETCH(QString, expected);
    QString mistake;
    const std::optional<MqttTarget> target = parseMqttUrl(url, mistake);
    if (expected.startsWith(QLatin1Char('!'))) {
        QVERIFY(!target);
        // mid(2) takes off the "! " that marks a row as a refusal.
        QVERIFY2(mistake.contains(expected.mid(2)), qPrintable(mistake));
        // Never shown: what stood where a password may.
        QVERIFY2(!mistake.contains(QLatin1String("s3cret")), qPrintable(mistake));
        return;
    }
    QVERIFY2(target, qPrintable(mistake));
    // "0 h 1883 hall 1 us@er" splits into six parts; the 6 - 4 = 2 parts from index 3 on are
    // joined again to the prefix "hall 1".
    const QStringList parts = expected.split(QLatin1Char(' '));
    QCOMPARE(target->tls, parts[0] == QLatin1String("1"));
    QCOMPARE(target->host, parts[1]);
    QCOMPARE(target->port, parts[2].toUShort());
    // The prefix may hold a space: all but the first three and the last.
    QCOMPARE(target->prefix, parts.mid(3, parts.size() - 4).join(QLatin1Char(' ')));
    QCOMPARE(target->user, parts.last() == QLatin1String("-") ? QString() : parts.last());
    // The station's number is added as one more level: plant/line1 gives plant/line1/7.
    QCOMPARE(target->stationTopic(7), target->prefix + QStringLiteral("/7"));
}

void TestMqtt::passwordFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("mode");
    // the password, or "! part of the mistake"
    QTest::addColumn<QByteArray>("expected");

    // Only the line end is taken off; a space inside the password belongs to it.
    QTest::newRow("owner only") << "file" << QByteArray("pa ss\n") << 0600 << QByteArray("pa ss");
    // Reading by the group is accepted; it is the right for others, as in 0644 below, that gets a
    // file refused.
    QTest::newRow("group may read") << "file" << QByteArray("pw") << 0640 << QByteArray("pw");
    QTest::newRow("CRLF, second line ignored")
        << "file" << QByteArray("pw\r\nnext\n") << 0600 << QByteArray("pw");
    QTest::newRow("others may read")
        << "file" << QByteArray("pw\n") << 0644 << QByteArray("! other users can read it");
    QTest::newRow("empty") << "file" << QByteArray() << 0600 << QByteArray("! holds no password");
    // A blank first line is not skipped in search of a password further down.
    QTest::newRow("blank first line")
        << "file" << QByteArray("\npw\n") << 0600 << QByteArray("! holds no password");
    // One byte over the limit, the smallest size that must be refused.
    QTest::newRow("too large") << "file" << QByteArray(LongestPasswordFile + 1, 'x') << 0600
                               << QByteArray("! larger than");
    // Mode 0700 gives others no rights, so the refusal can only come from what the path is.
    QTest::newRow("directory") << "dir" << QByteArray() << 0700 << QByteArray("! is a folder");
    // Nobody opens the other end of the pipe, so a plain blocking open would wait here for ever;
    // the refusal has to come without one.
    QTest::newRow("fifo") << "fifo" << QByteArray() << 0600 << QByteArray("! is a named pipe");
    // The expected text is the system's own for ENOENT, so the row also holds where the system
    // speaks another language.
    QTest::newRow("missing") << "missing" << QByteArray() << 0
                             << "! " + qt_error_string(ENOENT).toLocal8Bit();
}

void TestMqtt::passwordFiles()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, content);
    QFETCH(int, mode);
    QFETCH(QByteArray, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("password"));
    if (kind == QLatin1String("file"))
        QVERIFY(writeTextFile(path, content));
    else if (kind == QLatin1String("dir"))
        QVERIFY(QDir().mkdir(path));
    else if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    // Set explicitly because the modes given at creation are narrowed by the process's umask, and
    // these rows depend on the exact bits.
    if (kind != QLatin1String("missing"))
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);

    QString mistake;
    const std::optional<QByteArray> password = readPasswordFile(path, mistake);
    if (expected.startsWith('!')) {
        QVERIFY(!password);
        QVERIFY2(mistake.contains(QString::fromLocal8Bit(expected.mid(2))), qPrintable(mistake));
        // Each refusal names the option, so the operator knows which setting the message is about.
        QVERIFY2(mistake.contains(QLatin1String("--mqtt-password-file")), qPrintable(mistake));
    } else {
        QVERIFY2(password, qPrintable(mistake));
        QCOMPARE(*password, expected);
    }
}

void TestMqtt::passwordSources()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("password"));
    QVERIFY(writeTextFile(file, "from-file\n"));
    // With common umasks a new file can be read by others, and would be refused for that before
    // its content mattered.
    QCOMPARE(::chmod(QFile::encodeName(file).constData(), 0600), 0);
    MqttTarget withUser;
    withUser.user = QStringLiteral("op");
    // Shared by all the calls below. The checks that it is empty hold because the one call that
    // fills it comes last.
    QString mistake;

    // The file named on the command line comes before the environment.
    QCOMPARE(mqttPassword(withUser, file, QByteArray("from-env"), mistake),
             QByteArray("from-file"));
    // An empty path means that no file was named, so the environment's value is taken.
    QCOMPARE(mqttPassword(withUser, QString(), QByteArray("from-env"), mistake),
             QByteArray("from-env"));
    // No password is a valid outcome, not a mistake. Both cases return nullopt, so a caller has to
    // look at `mistake` to tell them apart.
    QCOMPARE(mqttPassword(withUser, QString(), std::nullopt, mistake), std::nullopt);
    QVERIFY(mistake.isEmpty());
    // An empty variable is none.
    QCOMPARE(mqttPassword(withUser, QString(), QByteArray(), mistake), std::nullopt);
    QVERIFY(mistake.isEmpty());

    // MQTT sends a password only with a user name.
    QCOMPARE(mqttPassword(MqttTarget(), QString(), QByteArray("pw"), mistake), std::nullopt);
    QVERIFY2(mistake.contains(QLatin1String("names no user")), qPrintable(mistake));
    // The message may name the problem but not the password itself.
    QVERIFY(!mistake.contains(QLatin1String("pw")));
}

void TestMqtt::recordPayloads()
{
    // The quote in the port name must come out escaped, or it would end the JSON string early.
    const WatchedLine line{QStringLiteral("COM\"1"), 9600};
    // A channel at the error value becomes null and is not left out, so the place in the list
    // still tells the channel: 24.7, -0.5, null.
    QCOMPARE(recordJson(reading(1, 247, -5, Temperature::ErrorValue), line),
             QByteArray(R"({"address":1,"temps":[24.7,-0.5,null],"utc":"2026-01-02T03:04:05.006Z",)"
                        R"("port":"COM\"1","baud":9600,"status":"ok"})"));
    // A gap has no "temps" key at all, so a reader cannot take it for three channels in error.
    const StationRecord gap{2, QStringLiteral("timeout"), std::nullopt, 1767323045006};
    QCOMPARE(recordJson(gap, line),
             QByteArray(R"({"address":2,"utc":"2026-01-02T03:04:05.006Z","port":"COM\"1",)"
                        R"("baud":9600,"status":"timeout"})"));
}

void TestMqtt::busRetainedOnlineThenOffline()
{
    MosquittoBroker broker;
    QVERIFY(broker.start());
    // Subscribed before the publisher starts, so that it sees online and offline as they happen;
    // broker.retained() asks later, as a newcomer would.
    Subscriber status;
    QVERIFY(status.start(broker, QStringLiteral("plant/line1/status")));

    Publisher p(settingsFor(broker, QStringLiteral("plant/line1")));
    p.publisher.start();
    QTRY_VERIFY_WITH_TIMEOUT(p.publisher.isConnected(), 20000);
    // Waited for separately: being connected does not yet mean that the status has passed through
    // the broker to the subscriber.
    QTRY_VERIFY_WITH_TIMEOUT(status.got(QStringLiteral("plant/line1/status online")), 20000);
    QCOMPARE(p.saidCount("connected to 127.0.0.1:"), 1);

    const WatchedLine line{QStringLiteral("COM1"), 9600};
    p.publisher.publish(1, recordJson(reading(1, 247, 243, 219), line));
    p.publisher.publish(2, recordJson(reading(2, 305, 306, 307), line));
    // Nothing held means that both readings are off the publisher's hands; asked earlier, the
    // broker might not have them yet.
    QTRY_COMPARE_WITH_TIMEOUT(p.publisher.heldPayloads(), 0, 20000);

    // A dashboard that comes later sees each station's last reading and the status.
    const QStringList held = broker.retained(QStringLiteral("plant/line1/#"), 3);
    // A failed QCOMPARE leaves the function, so the indexes below are only used when three
    // messages came.
    QCOMPARE(held.size(), 3);
    QVERIFY2(
        held[0].startsWith(QLatin1String(R"(plant/line1/1 {"address":1,"temps":[24.7,24.3,21.9])")),
        qPrintable(held[0]));
    QVERIFY2(
        held[1].startsWith(QLatin1String(R"(plant/line1/2 {"address":2,"temps":[30.5,30.6,30.7])")),
        qPrintable(held[1]));
    QCOMPARE(held[2], QStringLiteral("plant/line1/status online"));

    // finish() returns with the connection closed, which is why the next check does not wait.
    p.publisher.finish(5000);
    QVERIFY(!p.publisher.isConnected());
    QTRY_VERIFY_WITH_TIMEOUT(status.got(QStringLiteral("plant/line1/status offline")), 20000);
    // The broker keeps one retained message per topic, so offline has taken the place of online
    // for those who come later.
    QCOMPARE(broker.retained(QStringLiteral("plant/line1/status"), 1),
             QStringList{QStringLiteral("plant/line1/status offline")});
    // A clean end says nothing of a lost connection.
    QCOMPARE(p.saidCount("lost"), 0);
}

void TestMqtt::brokerAwayAtStartKeepsTheLatest()
{
    MosquittoBroker broker; // not started yet: nothing listens on its port
    MqttPublisher::Settings settings = settingsFor(broker, QStringLiteral("p"));
    // Short enough for the second notice to come within the test's waiting time.
    settings.noticeIntervalMs = 1500;
    Publisher p(settings);
    p.publisher.start();
    QTRY_COMPARE_WITH_TIMEOUT(p.saidCount("cannot be reached"), 1, 20000);
    // Nothing listens on the port, so the loopback connection is refused at once, and the text has
    // to give the system's own reason.
    QVERIFY2(p.said.first().contains(QString::fromLocal8Bit(std::strerror(ECONNREFUSED))),
             qPrintable(p.said.first()));

    // Thousands of readings while it is away: each station keeps its latest, nothing more.
    const WatchedLine line{QStringLiteral("COM1"), 9600};
    // No wait between the calls: the first payload of each station is held and each later one
    // takes its place. 4999 is the highest value, well within a qint16.
    for (int i = 0; i < 5000; ++i) {
        p.publisher.publish(1, recordJson(reading(1, qint16(i), 0, 0), line));
        p.publisher.publish(2, recordJson(reading(2, qint16(-i), 0, 0), line));
    }
    QCOMPARE(p.publisher.heldPayloads(), 2);
    // Of 5000 payloads per station one is held and 4999 were replaced: 2 * 4999 = 9998, the number
    // the notice must give.
    QCOMPARE(p.publisher.replacedUnsent(), quint64(2 * 4999));
    // Said once, then again only after a while.
    QTRY_COMPARE_WITH_TIMEOUT(p.saidCount("has been away"), 1, 20000);
    // Still one, although the publisher has gone on trying meanwhile: failed attempts must not
    // fill the log.
    QCOMPARE(p.saidCount("cannot be reached"), 1);
    QVERIFY2(p.said.last().contains(QLatin1String("9998 readings")), qPrintable(p.said.last()));

    // The broker comes: the latest of each station goes out.
    QVERIFY(broker.start());
    // Connecting again may first have to wait out a retry pause, here at most 2000 ms, so 30
    // seconds leave ample room.
    QTRY_VERIFY_WITH_TIMEOUT(p.publisher.isConnected(), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(p.publisher.heldPayloads(), 0, 20000);
    // The last round had i = 4999, which gives 499.9 for station 1 and -499.9 for station 2;
    // another number would be an older reading.
    const QStringList held = broker.retained(QStringLiteral("p/#"), 3);
    QCOMPARE(held.size(), 3);
    QVERIFY2(held[0].startsWith(QLatin1String(R"(p/1 {"address":1,"temps":[499.9,0,0])")),
             qPrintable(held[0]));
    QVERIFY2(held[1].startsWith(QLatin1String(R"(p/2 {"address":2,"temps":[-499.9,0,0])")),
             qPrintable(held[1]));
    QCOMPARE(held[2], QStringLiteral("p/status online"));
}

void TestMqtt::brokerRestartedAndHung()
{
    MosquittoBroker broker;
    QVERIFY(broker.start());
    MqttPublisher::Settings settings = settingsFor(broker, QStringLiteral("p"));
    settings.keepAliveSeconds = 5; // libmosquitto's shortest
    Publisher p(settings);
    p.publisher.start();
    QTRY_VERIFY2_WITH_TIMEOUT(p.publisher.isConnected(), qPrintable(p.said.join(QLatin1Char(10))),
                              20000);
    const WatchedLine line{QStringLiteral("COM1"), 9600};
    p.publisher.publish(1, recordJson(reading(1, 100, 0, 0), line));
    // The first reading has to be gone before the broker stops, or it could be mixed up with the
    // one published while it is away.
    QTRY_COMPARE_WITH_TIMEOUT(p.publisher.heldPayloads(), 0, 20000);

    // Stopped and started again, without its retained messages: the next reading is there.
    broker.stop();
    // The loss must be noticed before the next publish, so that the reading is held for the new
    // connection and not handed to the dead one.
    QTRY_VERIFY_WITH_TIMEOUT(!p.publisher.isConnected(), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(p.saidCount("was lost"), 1, 20000);
    p.publisher.publish(1, recordJson(reading(1, 200, 0, 0), line));
    QVERIFY(broker.start());
    QTRY_VERIFY2_WITH_TIMEOUT(p.publisher.isConnected(), qPrintable(p.said.join('\n')), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(p.publisher.heldPayloads(), 0, 20000);
    // The return is told once, as the loss was.
    QCOMPARE(p.saidCount("again after"), 1);
    QStringList held = broker.retained(QStringLiteral("p/#"), 2);
    // The broker came back empty, so both messages were sent after the restart: the held reading,
    // 200 tenths written as 20, and the status, which the publisher has to send anew on each
    // connection.
    QCOMPARE(held.size(), 2);
    QVERIFY2(held[0].startsWith(QLatin1String(R"(p/1 {"address":1,"temps":[20,0,0])")),
             qPrintable(held[0]));
    QCOMPARE(held[1], QStringLiteral("p/status online"));

    // A broker that hangs with the connection open: one reading on its way and one waiting per
    // station, however many come, until the keep-alive finds it gone.
    broker.pause();
    for (int i = 0; i < 2000; ++i)
        p.publisher.publish(1, recordJson(reading(1, qint16(i), 0, 0), line));
    // One on its way and one waiting make two; fewer is fine too, as the first may have left
    // before the check.
    QVERIFY(p.publisher.heldPayloads() <= 2);
    // The connection stays open while the broker hangs, so only the missing answer to a keep-alive
    // ping shows the loss. That takes longer than the 5 seconds set, hence the long wait.
    QTRY_VERIFY_WITH_TIMEOUT(!p.publisher.isConnected(), 30000);
    broker.resume();
    QTRY_VERIFY_WITH_TIMEOUT(p.publisher.isConnected(), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(p.publisher.heldPayloads(), 0, 20000);
    // The last of the 2000 had i = 1999, so 199.9 must have won over the reading that was on its
    // way when the broker hung.
    held = broker.retained(QStringLiteral("p/1"), 1);
    QCOMPARE(held.size(), 1);
    QVERIFY2(held[0].startsWith(QLatin1String(R"(p/1 {"address":1,"temps":[199.9,0,0])")),
             qPrintable(held[0]));
}

void TestMqtt::tlsWithTheTestCa()
{
    QTemporaryDir dir;
    TestCertificates trusted;
    TestCertificates other;
    QVERIFY(trusted.make(dir.path(), QStringLiteral("trusted")));
    QVERIFY(other.make(dir.path(), QStringLiteral("other")));
    MosquittoBroker broker;
    broker.useTls(trusted);
    QVERIFY(broker.start());

    MqttPublisher::Settings settings = settingsFor(broker, QStringLiteral("tls"));
    settings.target.tls = true;
    // The publisher trusts the CA that signed the broker's certificate; the second half of the
    // test changes nothing but this file.
    settings.caFile = trusted.ca;
    {
        // The block ends this publisher before the next one is made. Its finish() leaves the
        // status at offline, which the retained messages are checked for afterwards.
        Publisher p(settings);
        p.publisher.start();
        QTRY_VERIFY_WITH_TIMEOUT(p.publisher.isConnected(), 20000);
        p.publisher.publish(5, recordJson(reading(5, 1, 2, 3), {QStringLiteral("COM2"), 19200}));
        QTRY_COMPARE_WITH_TIMEOUT(p.publisher.heldPayloads(), 0, 20000);
        p.publisher.finish(5000);
    }
    // Retained messages outlive the client that sent them, so they can be read after it has gone.
    const QStringList held = broker.retained(QStringLiteral("tls/#"), 2);
    QCOMPARE(held.size(), 2);
    QVERIFY2(held[0].startsWith(QLatin1String(R"(tls/5 {"address":5,"temps":[0.1,0.2,0.3])")),
             qPrintable(held[0]));
    QCOMPARE(held[1], QStringLiteral("tls/status offline"));

    // A broker whose certificate another CA signed is not spoken to.
    settings.caFile = other.ca;
    Publisher refused(settings);
    refused.publisher.start();
    QTRY_COMPARE_WITH_TIMEOUT(refused.saidCount("TLS failed"), 1, 20000);
    // The words are OpenSSL's. They show that the certificate was the reason, not a port that
    // could not be reached.
    QVERIFY2(refused.said.first().contains(QLatin1String("certificate verify failed")),
             qPrintable(refused.said.first()));
    QVERIFY(!refused.publisher.isConnected());
}

void TestMqtt::userAndPassword()
{
    MosquittoBroker broker;
    broker.usePasswords({{QStringLiteral("op"), QStringLiteral("right")}});
    QVERIFY(broker.start());
    MqttPublisher::Settings settings = settingsFor(broker, QStringLiteral("auth"));
    // Needed for both attempts, as MQTT sends a password only with a user name.
    settings.target.user = QStringLiteral("op");

    settings.password = QByteArray("wrong");
    Publisher refused(settings);
    refused.publisher.start();
    QTRY_COMPARE_WITH_TIMEOUT(refused.saidCount("refused by the broker"), 1, 20000);
    QVERIFY(!refused.publisher.isConnected());

    // The refused publisher still exists but has its own copy of the settings, so the new password
    // reaches only the one made next.
    settings.password = QByteArray("right");
    Publisher p(settings);
    p.publisher.start();
    QTRY_VERIFY_WITH_TIMEOUT(p.publisher.isConnected(), 20000);
    // No text may show the password. As the test looks for the plain word "right", none of the
    // publisher's messages may use it for anything else.
    QVERIFY(!p.said.join(QLatin1Char('\n')).contains(QLatin1String("right")));
}

// Runs with a QCoreApplication, so no display is needed; its event loop is what the QTRY waits
// above keep going.
QTEST_GUILESS_MAIN(TestMqtt)
#include "tst_mqtt.moc"
