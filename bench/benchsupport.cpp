/*
 * Supplies the benchmarks with clocks, memory figures, statistics and output. Times are in
 * milliseconds and memory in KiB, read from the system's clocks and from Linux's /proc. Results go
 * to standard output as Markdown while progress and failures go to standard error, so the report
 * can be redirected on its own. A summary row is also appended to a file when the environment
 * names one.
 */
#include "benchsupport.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <numeric>
#include <sys/resource.h>

namespace {

double clockMs(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Finds the line that starts with `key` and returns its number: "VmHWM:   12345 kB" loses the key
// and the padding, and the first word left is 12345. The key must include the colon. -1 means that
// the file or the line could not be found.
qint64 statusKiB(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix(key);
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

} // namespace

double threadCpuMs()
{
    return clockMs(CLOCK_THREAD_CPUTIME_ID);
}

// User and system time together, over all threads of the process.
double processCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval &tv) {
        return double(tv.tv_sec) * 1e3 + double(tv.tv_usec) / 1e3;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

double wallMs()
{
    return clockMs(CLOCK_MONOTONIC);
}

qint64 peakRssKiB()
{
    return statusKiB("VmHWM:");
}

qint64 currentRssKiB()
{
    return statusKiB("VmRSS:");
}

// On Linux, writing 5 to this file sets the peak back to the present resident size, so a later
// `peakRssKiB` covers only what came after.
bool resetPeakRss()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

double median(std::vector<double> values)
{
    return percentile(std::move(values), 50);
}

// Nearest rank: the result is always one of the values, never an interpolation. For 15 values and
// p = 50 the rank is ceil(7.5) = 8, index 7; for 10 values it is the 5th, the lower of the middle
// two. The clamp keeps p = 0 on the first value. No values give NaN. The vector is a copy, so
// sorting leaves the caller's order alone.
double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return std::nan("");
    std::sort(values.begin(), values.end());
    const double rank = std::ceil(p / 100.0 * double(values.size()));
    const size_t index = size_t(std::clamp(rank, 1.0, double(values.size()))) - 1;
    return values[index];
}

double mean(const std::vector<double> &values)
{
    if (values.empty())
        return std::nan("");
    return std::accumulate(values.begin(), values.end(), 0.0) / double(values.size());
}

QString number(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

void MarkdownTable::print() const
{
    const auto row = [](const QStringList &cells) {
        return QStringLiteral("| ") + cells.join(QStringLiteral(" | ")) + QStringLiteral(" |");
    };
    report(row(m_header));
    QStringList rule;
    // The first column holds names and keeps the default alignment; the others hold figures and
    // are aligned right.
    for (qsizetype i = 0; i < m_header.size(); ++i)
        rule << (i == 0 ? QStringLiteral("---") : QStringLiteral("--:"));
    report(row(rule));
    for (const QStringList &cells : m_rows)
        report(row(cells));
    report();
}

void report(const QString &line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    // Flushed line by line, so finished results are out even if the program dies later, and keep
    // their place among the progress lines.
    std::fflush(stdout);
}

void progress(const QString &line)
{
    std::fputs(line.toUtf8().constData(), stderr);
    std::fputc('\n', stderr);
}

// Does not return, so callers go on without a check of their own.
void fail(const QString &why)
{
    progress(QStringLiteral("benchmark failed: ") + why);
    std::exit(1);
}

void summarize(const QString &comparison, const QString &target, const QString &figure, bool met)
{
    const QString path = qEnvironmentVariable("TAVEN9_BENCH_SUMMARY");
    if (path.isEmpty())
        return;
    QFile file(path);
    // Appending lets several benchmark programs add their rows to one table. No header is written
    // here, and a file that cannot be opened is passed over silently.
    if (file.open(QIODevice::Append)) {
        const QStringList cells{comparison, target, figure, verdict(met)};
        file.write(
            (QStringLiteral("| ") + cells.join(QStringLiteral(" | ")) + QStringLiteral(" |\n"))
                .toUtf8());
    }
}

QString verdict(bool met)
{
    return met ? QStringLiteral("met") : QStringLiteral("**not met**");
}

// Nobody is there to read a message during a benchmark, so one from the link ends the run.
void BenchView::showMessage(const QString &text)
{
    fail(QStringLiteral("the link showed a message: ") + text);
}
