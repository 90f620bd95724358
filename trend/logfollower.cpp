#include "logfollower.h"

#include "trenddata.h"
#include "trendmessages.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

namespace {

// What one pass of the event loop reads: a big log comes in pieces, and the window stays alive.
constexpr qint64 PassBytes = 4 << 20;
constexpr qint64 ChunkBytes = 256 << 10;
// The most rows a chart holds, about a month of a bus of eight at a reading a second (some
// 400 MB): a log beyond it is read that far, and the status line says so.
constexpr std::size_t MostRows = 20'000'000;
// What the first look reads to know a log by its header.
constexpr qint64 FirstLookBytes = 64 << 10;
// A change that the file system watcher misses (a network file system, a rotation between two
// of its events) is found by this slow look.
constexpr int PollMs = 2000;

} // namespace

LogFollower::LogFollower(const QString &path, TrendData &data, QObject *parent)
    : TrendSource(data, parent), m_path(path)
{
}

LogFollower::~LogFollower() = default;

QString LogFollower::name() const
{
    return QFileInfo(m_path).fileName();
}

QString LogFollower::status() const
{
    const QString counts =
        m_parser.damaged() == 0
            ? QCoreApplication::translate("TrendMessages", "%1: %2 rows")
                  .arg(name())
                  .arg(m_parser.rows())
            : QCoreApplication::translate("TrendMessages", "%1: %2 rows, %3 damaged rows skipped")
                  .arg(name())
                  .arg(m_parser.rows())
                  .arg(m_parser.damaged());
    switch (m_state) {
    case State::Reading:
        return QCoreApplication::translate("TrendMessages", "%1, reading").arg(counts);
    case State::Following:
        return QCoreApplication::translate("TrendMessages", "%1, following").arg(counts);
    case State::Gone:
        return QCoreApplication::translate("TrendMessages", "%1; %2")
            .arg(counts, TrendMessages::gone(name()));
    case State::Failed:
        break;
    }
    return QCoreApplication::translate("TrendMessages", "%1; %2").arg(counts, m_failure);
}

bool LogFollower::open(QString &error)
{
    if (!m_file.open(m_path, error))
        return false;
    m_parser.restart();
    // The first look: a file that is not a log is known by its first line.
    while (m_file.position() < FirstLookBytes && !m_parser.notALog() && !m_parser.started()) {
        char buffer[4096];
        QString reason;
        const qint64 n = m_file.read(buffer, sizeof buffer, reason);
        if (n < 0) {
            error = TrendMessages::cannotRead(m_path, reason);
            return false;
        }
        if (n == 0)
            break;
        m_parser.feed(buffer, n, data());
    }
    if (m_parser.notALog()) {
        error = TrendMessages::notALog(m_path);
        m_file.close();
        return false;
    }
    return true;
}

bool LogFollower::readAll(QString &error)
{
    if (!open(error))
        return false;
    while (!readSome(PassBytes)) {
        if (m_state == State::Failed) {
            error = m_failure;
            return false;
        }
    }
    m_parser.finish(data());
    reportDamaged();
    if (m_parser.notALog() || !m_parser.started()) {
        // An empty file, or one that ended before its first line did.
        error = TrendMessages::notALog(m_path);
        return false;
    }
    m_state = State::Following;
    return true;
}

bool LogFollower::start(QString &error)
{
    if (!open(error))
        return false;
    m_watcher = std::make_unique<QFileSystemWatcher>();
    connect(m_watcher.get(), &QFileSystemWatcher::fileChanged, this, &LogFollower::check);
    connect(m_watcher.get(), &QFileSystemWatcher::directoryChanged, this, &LogFollower::check);
    watchPath();
    m_poll = std::make_unique<QTimer>();
    m_poll->setInterval(PollMs);
    m_poll->setTimerType(Qt::VeryCoarseTimer);
    connect(m_poll.get(), &QTimer::timeout, this, &LogFollower::check);
    m_poll->start();
    m_state = State::Reading;
    readPass();
    return true;
}

void LogFollower::watchPath()
{
    const QString directory = QFileInfo(m_path).absolutePath();
    if (!m_watcher->directories().contains(directory))
        m_watcher->addPath(directory);
    if (!m_watcher->files().contains(m_path) && QFileInfo::exists(m_path))
        m_watcher->addPath(m_path);
}

bool LogFollower::readSome(qint64 budget)
{
    const qint64 rowsBefore = m_parser.rows();
    bool atEnd = false;
    QByteArray buffer(int(ChunkBytes), Qt::Uninitialized);
    for (qint64 read = 0; read < budget;) {
        QString reason;
        const qint64 n = m_file.read(buffer.data(), ChunkBytes, reason);
        if (n < 0) {
            fail(TrendMessages::cannotRead(m_path, reason));
            return true;
        }
        if (n == 0) {
            atEnd = true;
            break;
        }
        m_parser.feed(buffer.constData(), n, data());
        read += n;
        if (m_parser.notALog()) {
            fail(TrendMessages::notALog(m_path));
            return true;
        }
        if (data().rowCount() >= MostRows) {
            fail(QCoreApplication::translate("TrendMessages",
                                             "%1: the chart holds %2 rows at most; the rest of "
                                             "the log is not read")
                     .arg(m_path)
                     .arg(MostRows));
            break;
        }
    }
    if (m_parser.rows() != rowsBefore) {
        data().settle();
        emit rowsAdded();
    }
    return atEnd;
}

void LogFollower::readPass()
{
    m_passQueued = false;
    if (m_state == State::Failed || !m_file.isOpen())
        return;
    const bool atEnd = readSome(PassBytes);
    reportDamaged();
    if (m_state == State::Failed)
        return;
    if (!atEnd) {
        m_passQueued = true;
        QTimer::singleShot(0, this, &LogFollower::readPass);
        return;
    }
    if (m_state == State::Reading) {
        m_state = State::Following;
        emit statusChanged();
        // What changed while the start was read.
        check();
    }
}

void LogFollower::check()
{
    if (m_state == State::Failed || m_state == State::Reading || m_passQueued)
        return;
    const State before = m_state;
    const qint64 damagedBefore = m_parser.damaged();
    // What the file we have open holds now comes first: the rows written before a rotation.
    if (m_file.isOpen()) {
        const qint64 size = m_file.size();
        if (size >= 0 && size < m_file.position()) {
            // Truncated: what it holds now is new.
            m_parser.restart();
            m_file.rewind();
        }
        while (!readSome(PassBytes) && m_state != State::Failed) {
        }
        if (m_state == State::Failed)
            return;
    }
    FileIdentity identity;
    qint64 size = 0;
    if (!FollowedFile::identify(m_path, identity, size)) {
        m_state = State::Gone;
    } else if (!m_file.isOpen() || identity != m_file.identity()) {
        // Another file under the name: the last one has been read to its end.
        QString error;
        if (!m_file.open(m_path, error)) {
            fail(error);
            return;
        }
        m_parser.restart();
        m_state = State::Following;
        while (!readSome(PassBytes) && m_state != State::Failed) {
        }
        if (m_state == State::Failed)
            return;
    } else {
        m_state = State::Following;
    }
    if (m_watcher)
        watchPath();
    reportDamaged();
    if (m_state != before || m_parser.damaged() != damagedBefore)
        emit statusChanged();
}

void LogFollower::fail(const QString &why)
{
    m_state = State::Failed;
    m_failure = why;
    m_file.close();
    if (m_reportDamaged)
        TrendMessages::printError(why);
    emit statusChanged();
}

void LogFollower::reportDamaged()
{
    const QList<qint64> lines = m_parser.takeDamagedLines();
    const qint64 found = m_parser.damaged() - m_damagedSaid;
    m_damagedSaid = m_parser.damaged();
    if (!m_reportDamaged || found == 0)
        return;
    for (const qint64 line : lines)
        TrendMessages::printError(TrendMessages::damagedRow(m_path, line));
    if (found > lines.size())
        TrendMessages::printError(
            TrendMessages::moreDamagedRows(m_path, found - lines.size(), m_parser.damaged()));
}
