#include "logfollower.h"

#include "trenddata.h"
#include "trendmessages.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

namespace {

// What one pass of the event loop reads: a big log comes in pieces, and the window stays alive.
constexpr qint64 PassLines = 50000;
// The most rows a chart holds, about a month of a bus of eight at a reading a second (some
// 400 MB): a log beyond it is read that far, and the status line says so.
constexpr std::size_t MostRows = 20'000'000;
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
    FileFailure failure;
    if (!m_reader.open(m_path, failure)) {
        error = TrendMessages::logRefused(m_path, failure);
        return false;
    }
    m_parser.restart();
    // The first look: a file that is not a log is known by its first line.
    QByteArray line;
    while (!m_parser.started() && !m_parser.notALog()) {
        const LineReader::Next next = m_reader.next(line);
        if (next == LineReader::Next::Line) {
            m_parser.line(line, data());
        } else if (next == LineReader::Next::TooLong) {
            m_parser.lineTooLong();
        } else if (next == LineReader::Next::End) {
            m_parser.unfinished(m_reader.rest());
            break;
        } else {
            error = TrendMessages::cannotRead(m_path, m_reader.failure().reason);
            m_reader.close();
            return false;
        }
    }
    if (m_parser.notALog()) {
        error = TrendMessages::notALog(m_path);
        m_reader.close();
        return false;
    }
    return true;
}

bool LogFollower::readAll(QString &error)
{
    if (!open(error))
        return false;
    while (!readSome(PassLines)) {
        if (m_state == State::Failed) {
            error = m_failure;
            return false;
        }
    }
    // A last line without its line end is a row all the same.
    if (!m_reader.rest().isEmpty()) {
        m_parser.line(m_reader.rest(), data());
        data().settle();
    }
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

bool LogFollower::readSome(qint64 lines)
{
    const qint64 rowsBefore = m_parser.rows();
    bool atEnd = false;
    QByteArray line;
    for (qint64 n = 0; n < lines && !atEnd; ++n) {
        switch (m_reader.next(line)) {
        case LineReader::Next::Line:
            m_parser.line(line, data());
            break;
        case LineReader::Next::TooLong:
            m_parser.lineTooLong();
            break;
        case LineReader::Next::End:
            m_parser.unfinished(m_reader.rest());
            atEnd = true;
            break;
        case LineReader::Next::Failed:
            fail(TrendMessages::cannotRead(m_path, m_reader.failure().reason));
            return true;
        }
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
    if (m_state == State::Failed || !m_reader.isOpen())
        return;
    const bool atEnd = readSome(PassLines);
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
    const auto readToEnd = [this] {
        while (!readSome(PassLines) && m_state != State::Failed) {
        }
        return m_state != State::Failed;
    };
    // What the file we have open holds comes first: the rows written before a rotation.
    if (!readToEnd())
        return;
    if (!m_reader.changedUnderneath()) {
        m_state = State::Following;
    } else if (!QFileInfo::exists(m_path)) {
        // Rotated, and no new log yet: the old one is still read.
        m_state = State::Gone;
    } else {
        // Cut, or another file under the name: read from its start.
        FileFailure failure;
        if (!m_reader.open(m_path, failure)) {
            fail(TrendMessages::logRefused(m_path, failure));
            return;
        }
        m_parser.restart();
        m_state = State::Following;
        if (!readToEnd())
            return;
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
    m_reader.close();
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
