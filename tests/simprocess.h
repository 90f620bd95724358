#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A running taven9-sim (its path in $TAVEN9_SIM), stopped when this goes away.
class SimProcess
{
public:
    SimProcess() = default;
    ~SimProcess();
    SimProcess(const SimProcess &) = delete;
    SimProcess &operator=(const SimProcess &) = delete;

    // Starts it with `arguments` (and --stats into a private file); false if it did not come up.
    bool start(const QStringList &arguments);
    QString slavePath() const { return m_slavePath; }
    // The next line it prints after the terminal's path (a listening address), empty when none
    // comes.
    QString nextLine();

    // One counter as the simulator reports it (it rewrites its stats file on SIGUSR1).
    qint64 stat(const char *key);
    // One counter as the simulator last wrote it, without asking: it writes them all on exit.
    qint64 writtenStat(const char *key) const;

    // The simulator itself, for a test that signals it or waits for it to end.
    QProcess &process() { return m_process; }
    // A private directory that lives as long as this, for links and files of the test's own.
    QString dirPath() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_slavePath;
};
