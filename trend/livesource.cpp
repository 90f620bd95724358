#include "livesource.h"

#include "buswatch.h"
#include "console.h"
#include "csvlog.h"
#include "stationrecord.h"
#include "terminationsignals.h"
#include "watchoutputs.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <atomic>
#include <cstdlib>

// The watch, run in a thread of its own: it follows the watch and hands each record to the
// window's thread.
class LiveWatch : public QThread, public WatchFollower
{
public:
    LiveWatch(const CliOptions &options, CsvLog *log, WatchOutputs &outputs, LiveSource &source)
        : m_options(options), m_log(log), m_outputs(outputs), m_source(source)
    {
        // Lives in the watch's thread: an event posted to it wakes a wait there.
        m_waker.moveToThread(this);
        m_outputs.follow(this);
    }

    void record(const StationRecord &record) override
    {
        QMetaObject::invokeMethod(
            &m_source,
            [source = &m_source, row = trendRow(record, m_options.port)] { source->take(row); },
            Qt::QueuedConnection);
    }
    bool goOn() const override { return !m_stop.load(); }
    // Once the thread has finished: how the watch ended.
    int status() const { return m_status; }

    // Asks the watch to end, and wakes it where it waits.
    void end()
    {
        m_stop = true;
        QCoreApplication::postEvent(&m_waker, new QEvent(QEvent::User));
    }

protected:
    void run() override
    {
        // Signals end the watch as they end taven9-cli's: the port closed, the log's rows written.
        const TerminationSignals termination(TerminationSignals::Action::NotifyOnly);
        WatchConsole console;
        const int status = int(runBusWatch(m_options, console, termination, m_log, &m_outputs));
        m_status = status;
        QMetaObject::invokeMethod(
            &m_source,
            [source = &m_source, status, why = console.lastMessage()] {
                source->finished(status, why);
            },
            Qt::QueuedConnection);
    }

private:
    // The watch's messages go to standard error as taven9-cli's do; the last is kept for the
    // window.
    class WatchConsole : public Console
    {
    public:
        WatchConsole() : Console(false) {}
        void showMessage(const QString &text) override
        {
            Console::showMessage(text);
            m_last = text;
        }
        const QString &lastMessage() const { return m_last; }

    private:
        QString m_last;
    };

    CliOptions m_options;
    CsvLog *m_log;
    WatchOutputs &m_outputs;
    LiveSource &m_source;
    QObject m_waker;
    std::atomic<bool> m_stop{false};
    int m_status = 0;
};

TrendRow trendRow(const StationRecord &record, const QString &port)
{
    TrendRow row;
    row.utcMs = record.utcMs;
    row.station = record.station;
    row.port = port;
    if (!record.reading) {
        row.gap = record.status;
        return row;
    }
    for (int c = 0; c < ChannelCount; ++c) {
        const Temperature t = record.reading->temperatures[std::size_t(c)];
        row.error[std::size_t(c)] = t.isError();
        // The degrees as the log has them (at most one decimal) and as its reader reads them
        // back, so that the chart of a live watch is the chart of its log.
        const int tenths = std::abs(int(t.tenths));
        const double degrees = double(tenths / 10) + double(tenths % 10) / 10.0;
        row.values[std::size_t(c)] = float(t.tenths < 0 ? -degrees : degrees);
    }
    return row;
}

LiveSource::LiveSource(const CliOptions &options, TrendData &data, QObject *parent)
    : TrendSource(data, parent), m_options(options), m_log(std::make_unique<CsvLog>()),
      m_outputs(std::make_unique<WatchOutputs>())
{
}

LiveSource::~LiveSource()
{
    stop();
}

bool LiveSource::start(QString &error)
{
    if (const QString refused = prepareBusWatch(m_options, *m_log, *m_outputs);
        !refused.isEmpty()) {
        error = refused;
        return false;
    }
    m_watch = std::make_unique<LiveWatch>(m_options, m_log->isOpen() ? m_log.get() : nullptr,
                                          *m_outputs, *this);
    m_watch->start();
    return true;
}

int LiveSource::stop()
{
    if (m_watch) {
        m_watch->end();
        m_watch->wait();
        if (!m_ended)
            m_ended = m_watch->status();
        m_watch.reset();
    }
    return m_ended.value_or(0);
}

void LiveSource::take(const TrendRow &row)
{
    data().add(row);
    const bool lost = row.gap == QLatin1String("port-lost");
    if (row.gap.isEmpty())
        ++m_readings;
    else
        ++m_gaps;
    if (lost != m_portLost) {
        m_portLost = lost;
        emit statusChanged();
    }
    emit rowsAdded();
}

void LiveSource::finished(int status, const QString &why)
{
    m_ended = status;
    m_endedWhy = why;
    emit statusChanged();
    emit watchEnded(status, why);
}

QString LiveSource::status() const
{
    QString text =
        tr("%1 at %2 baud: %n reading(s)", nullptr, int(qMin<qint64>(m_readings, INT_MAX)))
            .arg(m_options.port)
            .arg(m_options.rate);
    if (m_gaps > 0)
        text += tr(", %n gap row(s)", nullptr, int(qMin<qint64>(m_gaps, INT_MAX)));
    if (m_ended)
        text +=
            m_endedWhy.isEmpty() ? tr("; the watch has ended") : tr("; ended: %1").arg(m_endedWhy);
    else if (m_portLost)
        text += tr("; the port went away, waiting for it to come back");
    return text;
}
