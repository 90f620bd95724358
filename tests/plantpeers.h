#pragma once

#include "loopbackpeers.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <pwd.h>
#include <unistd.h>

// The peers of a watched plant, real programs on 127.0.0.1 that the test starts and ends: an MQTT
// broker (mosquitto), a client that reads what it holds (mosquitto_sub), node-exporter serving a
// textfile directory, and a certificate authority of the test's own (openssl).

inline bool writeTextFile(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

// Runs a program to its end; its standard output, or nothing when it failed.
inline std::optional<QByteArray> runTool(const QString &program, const QStringList &arguments,
                                         int timeoutMs = 30000)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        process.kill();
        process.waitForFinished();
        qWarning("%s failed: %s", qPrintable(program), process.readAllStandardError().constData());
        return std::nullopt;
    }
    return process.readAllStandardOutput();
}

// A CA, and a certificate it signed for 127.0.0.1 with its key, made by openssl in `dir`.
struct TestCertificates
{
    QString ca;
    QString certificate;
    QString key;

    bool make(const QString &dir, const QString &name)
    {
        ca = dir + QLatin1Char('/') + name + QStringLiteral("-ca.pem");
        const QString caKey = dir + QLatin1Char('/') + name + QStringLiteral("-ca.key");
        certificate = dir + QLatin1Char('/') + name + QStringLiteral("-server.pem");
        key = dir + QLatin1Char('/') + name + QStringLiteral("-server.key");
        const QString request = dir + QLatin1Char('/') + name + QStringLiteral("-server.csr");
        const QString extensions = dir + QLatin1Char('/') + name + QStringLiteral("-ext.cnf");
        const QString openssl = QStringLiteral("openssl");
        return writeTextFile(extensions, "subjectAltName=IP:127.0.0.1\n") &&
               runTool(openssl, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                                 "-subj", "/CN=Test CA " + name, "-keyout", caKey, "-out", ca}) &&
               runTool(openssl, {"req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1",
                                 "-keyout", key, "-out", request}) &&
               runTool(openssl, {"x509", "-req", "-in", request, "-CA", ca, "-CAkey", caKey,
                                 "-CAcreateserial", "-days", "2", "-extfile", extensions, "-out",
                                 certificate});
    }
};

// mosquitto on 127.0.0.1 and a port that was free when this was made, with a configuration of the
// test's own: no persistence, so a restart forgets what it held, as a broker that lost its disk
// would.
class MosquittoBroker : public Background
{
public:
    // TLS with this server certificate, and users from `passwords` (user:password lines).
    void useTls(const TestCertificates &certificates) { m_tls = certificates; }
    void usePasswords(const QList<QPair<QString, QString>> &users) { m_users = users; }

    bool start()
    {
        // Run as root, it would become the user mosquitto, who cannot read the test's files.
        const passwd *self = ::getpwuid(::geteuid());
        QByteArray config = "user " + QByteArray(self ? self->pw_name : "root") +
                            "\npersistence false\nlog_dest file " +
                            m_dir.filePath(QStringLiteral("mosquitto.log")).toUtf8() +
                            "\nlistener " + QByteArray::number(m_port) + " 127.0.0.1\n";
        if (!m_tls.ca.isEmpty())
            config += "cafile " + m_tls.ca.toUtf8() + "\ncertfile " + m_tls.certificate.toUtf8() +
                      "\nkeyfile " + m_tls.key.toUtf8() + "\n";
        if (m_users.isEmpty()) {
            config += "allow_anonymous true\n";
        } else {
            const QString passwords = m_dir.filePath(QStringLiteral("passwords"));
            QFile::remove(passwords);
            for (qsizetype i = 0; i < m_users.size(); ++i) {
                QStringList arguments = {QStringLiteral("-b"), passwords, m_users[i].first,
                                         m_users[i].second};
                if (i == 0)
                    arguments.prepend(QStringLiteral("-c"));
                if (!runTool(QStringLiteral("mosquitto_passwd"), arguments))
                    return false;
            }
            config += "allow_anonymous false\npassword_file " + passwords.toUtf8() + "\n";
        }
        const QString path = m_dir.filePath(QStringLiteral("mosquitto.conf"));
        if (!writeTextFile(path, config))
            return false;
        // What it says before its log is open (that it runs as root) goes there too.
        process.setStandardErrorFile(m_dir.filePath(QStringLiteral("mosquitto.log")),
                                     QIODevice::Append);
        process.start(QStringLiteral("mosquitto"), {QStringLiteral("-c"), path});
        return process.waitForStarted(10000) && waitListening(m_port, process);
    }

    // Stops and starts again on the same port.
    bool restart()
    {
        stop();
        return start();
    }
    // Keeps the connections open but stops answering, as a broker that hangs.
    void pause() { ::kill(pid_t(process.processId()), SIGSTOP); }
    void resume() { ::kill(pid_t(process.processId()), SIGCONT); }

    quint16 port() const { return m_port; }
    QString log() const
    {
        QFile file(m_dir.filePath(QStringLiteral("mosquitto.log")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // What the broker holds retained under `filter`, as "topic payload" lines, sorted: the
    // first `count` messages a new subscriber gets (retained ones come first). Fewer when not
    // that many came within 10 s.
    QStringList retained(const QString &filter, int count, const QStringList &login = {}) const
    {
        QStringList arguments = {
            QStringLiteral("-h"),    QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
            QString::number(m_port), QStringLiteral("-t"),        filter,
            QStringLiteral("-C"),    QString::number(count),      QStringLiteral("-W"),
            QStringLiteral("10"),    QStringLiteral("-F"),        QStringLiteral("%r %t %p")};
        if (!m_tls.ca.isEmpty())
            arguments << QStringLiteral("--cafile") << m_tls.ca;
        arguments << login;
        QProcess sub;
        sub.start(QStringLiteral("mosquitto_sub"), arguments);
        sub.waitForFinished(20000);
        QStringList lines;
        for (const QString &line : QString::fromUtf8(sub.readAllStandardOutput())
                                       .split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            // Only what the broker held: a retained message comes with its flag set.
            if (line.startsWith(QLatin1String("1 ")))
                lines << line.mid(2);
        std::sort(lines.begin(), lines.end());
        return lines;
    }

private:
    QTemporaryDir m_dir;
    quint16 m_port = freeLoopbackPort(); // known before it starts
    TestCertificates m_tls;
    QList<QPair<QString, QString>> m_users;
};

// mosquitto_sub left running on a topic filter: every message as "topic payload" as it comes.
class Subscriber : public Background
{
public:
    bool start(const MosquittoBroker &broker, const QString &filter)
    {
        process.start(QStringLiteral("mosquitto_sub"),
                      {QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                       QString::number(broker.port()), QStringLiteral("-t"), filter,
                       QStringLiteral("-q"), QStringLiteral("1"), QStringLiteral("-v")});
        return process.waitForStarted(10000);
    }
    QStringList lines()
    {
        m_text += QString::fromUtf8(process.readAllStandardOutput());
        return m_text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    bool got(const QString &line) { return lines().contains(line); }

private:
    QString m_text;
};

// prometheus-node-exporter serving a textfile directory of the test's own, its other
// collectors off.
class NodeExporter : public Background
{
public:
    QString directory() const { return m_dir.path(); }
    bool start()
    {
        m_port = freeLoopbackPort();
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral("prometheus-node-exporter"),
                      {QStringLiteral("--web.listen-address=127.0.0.1:%1").arg(m_port),
                       QStringLiteral("--collector.disable-defaults"),
                       QStringLiteral("--collector.textfile"),
                       QStringLiteral("--collector.textfile.directory=") + m_dir.path()});
        return process.waitForStarted(10000) && waitListening(m_port, process);
    }
    // What it serves, read by curl.
    QString scrape() const
    {
        const std::optional<QByteArray> page = runTool(
            QStringLiteral("curl"),
            {QStringLiteral("-sf"), QStringLiteral("http://127.0.0.1:%1/metrics").arg(m_port)});
        return page ? QString::fromUtf8(*page) : QString();
    }

private:
    QTemporaryDir m_dir;
    quint16 m_port = 0;
};
