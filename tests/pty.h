#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A pseudo-terminal pair for tests: the program under test opens the slave side through the
// port map, the test plays the far end on the master side.
class PtyPeer
{
public:
    PtyPeer();
    ~PtyPeer();
    PtyPeer(const PtyPeer &) = delete;
    PtyPeer &operator=(const PtyPeer &) = delete;

    bool isValid() const { return m_master >= 0; }
    QString slavePath() const { return m_slavePath; }
    int masterFd() const { return m_master; }

    // Writes all of it, processing Qt events while the terminal's buffer is full.
    void write(const QByteArray &bytes);
    // Everything waiting on the master side now, without blocking.
    QByteArray readAvailable();
    // Reads until `count` bytes have come or `timeoutMs` has passed, processing Qt events.
    QByteArray readBytes(qsizetype count, int timeoutMs = 5000);

    // The line settings the slave side was given, as the master reports them.
    quint32 baudRate() const;
    bool is8N1() const;

    // The far end goes away, as a pulled USB adapter does.
    void hangUp();

private:
    int m_master = -1;
    QString m_slavePath;
};

// The test's own end of a simulated transmitter's line: the slave side, raw at a chosen rate, as
// the tool opens it.
class SlaveLine
{
public:
    SlaveLine() = default;
    ~SlaveLine() { close(); }
    SlaveLine(const SlaveLine &) = delete;
    SlaveLine &operator=(const SlaveLine &) = delete;

    bool open(const QString &path, quint32 rate);
    bool setRate(quint32 rate);
    void close();
    void send(const QByteArray &bytes);
    // Reads until `count` bytes have come or the time is up.
    QByteArray read(qsizetype count, int timeoutMs = 5000);

private:
    int m_fd = -1;
};

// True when the frame's CRC is right.
bool crcGood(const QByteArray &frame);

// A private ports directory for this process: COMn entries map to devices the test makes.
class PortsDirectory
{
public:
    PortsDirectory();
    // Makes comN a link to `device`.
    void map(int number, const QString &device);
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};
