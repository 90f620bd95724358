#pragma once

#include "clioptions.h"
#include "trenddata.h"
#include "trendsource.h"

#include <memory>
#include <optional>

class CsvLog;
class LiveWatch;
class WatchOutputs;
struct StationRecord;

// The stations read by the window itself, as taven9-cli watch reads them: the watch's own bus
// queue, replug handling and log (--csv), in a thread of its own so that nothing the window does
// (a dialog, a window being dragged) holds the line up. Each reading and gap becomes a row of
// the chart as it comes.
class LiveSource : public TrendSource
{
    Q_OBJECT

public:
    LiveSource(const CliOptions &options, TrendData &data, QObject *parent = nullptr);
    // Ends the watch as a signal would: the port closed, the log's rows all written.
    ~LiveSource() override;

    QString name() const override { return m_options.port; }
    QString status() const override;
    // Checks what the options ask for before anything is sent (the period against the line's
    // floor, the log), then starts the watch; false with `error` saying why it cannot start.
    bool start(QString &error) override;
    bool caughtUp() const override { return true; }

    // Ends the watch and waits for it; its exit status (0 when it was still going).
    int stop();
    // The watch's exit status once it has ended by itself (the port could not be opened, a
    // signal came); nothing while it goes on.
    std::optional<int> ended() const { return m_ended; }

signals:
    // The watch ended by itself, with this exit status and, where it failed, the reason.
    void watchEnded(int status, const QString &why);

private:
    friend class LiveWatch;
    void take(const TrendRow &row);
    void finished(int status, const QString &why);

    CliOptions m_options;
    std::unique_ptr<CsvLog> m_log;
    std::unique_ptr<WatchOutputs> m_outputs;
    std::unique_ptr<LiveWatch> m_watch;
    std::optional<int> m_ended;
    QString m_endedWhy;
    qint64 m_readings = 0;
    qint64 m_gaps = 0;
    bool m_portLost = false;
};

// A station's record as a row of the chart: the temperatures as the log writes and reads them,
// the error value as an error, a gap with its reason.
TrendRow trendRow(const StationRecord &record, const QString &port);
