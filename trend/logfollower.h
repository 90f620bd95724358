#pragma once

#include "linereader.h"
#include "logparser.h"
#include "trendsource.h"

#include <QString>
#include <memory>

class QFileSystemWatcher;
class QTimer;

// A watch's log, read and then followed as another program writes it: rows that come are added
// as they come; a log that is truncated is read again from its start, one that is rotated or
// replaced is read to its end and then the new file under its name from the start. Nothing is
// read twice and nothing is lost while the name is briefly gone.
class LogFollower : public TrendSource
{
    Q_OBJECT

public:
    LogFollower(const QString &path, TrendData &data, QObject *parent = nullptr);
    ~LogFollower() override;

    QString name() const override;
    QString status() const override;
    // Opens the log and reads its start (so that a file that is no log is refused at once); the
    // rest is read in the event loop, a piece at a time, and then followed.
    bool start(QString &error) override;
    bool caughtUp() const override { return m_state != State::Reading; }

    // The whole log as it is now, without following: for a picture from the command line. False
    // with `error` when it cannot be read or is not a log.
    bool readAll(QString &error);

    const QString &path() const { return m_path; }
    const LogParser &parser() const { return m_parser; }

    // Damaged rows are also said on standard error as they are found; tests keep it quiet.
    void setReportDamaged(bool report) { m_reportDamaged = report; }

private:
    enum class State
    {
        Reading,   // what the log held at the start, a piece at a time
        Following, // waiting for more
        Gone,      // the name names no file; the last file is still read until another comes
        Failed,    // a read failed, or the file under the name is not a log
    };

    bool open(QString &error);
    // Reads at most `lines` lines; true at the end of what the file holds now.
    bool readSome(qint64 lines);
    void readPass();
    void check();
    void watchPath();
    void reportDamaged();
    void fail(const QString &why);

    QString m_path;
    LineReader m_reader{LogParser::LongestLine};
    LogParser m_parser;
    State m_state = State::Reading;
    QString m_failure;
    bool m_reportDamaged = true;
    qint64 m_damagedSaid = 0;
    bool m_passQueued = false;
    std::unique_ptr<QFileSystemWatcher> m_watcher;
    std::unique_ptr<QTimer> m_poll;
};
