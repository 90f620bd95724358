#pragma once

#include "linkview.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <vector>

// Clocks: CPU time of the calling thread and of the whole process, and a monotonic wall clock,
// all in milliseconds.
double threadCpuMs();
double processCpuMs();
double wallMs();

// Peak and current resident memory of this process (VmHWM, VmRSS), in KiB.
qint64 peakRssKiB();
qint64 currentRssKiB();
// Starts the peak anew from the current resident memory; false where the kernel cannot.
bool resetPeakRss();

double median(std::vector<double> values);
// The p-th percentile (0..100), nearest rank.
double percentile(std::vector<double> values, double p);
double mean(const std::vector<double> &values);

QString number(double value, int decimals);

// A Markdown table, printed on standard output, which ./benchmark collects into the report.
class MarkdownTable
{
public:
    explicit MarkdownTable(QStringList header) : m_header(std::move(header)) {}
    void addRow(QStringList cells) { m_rows << cells; }
    void print() const;

private:
    QStringList m_header;
    QList<QStringList> m_rows;
};

// Prints a line of the report (standard output) and progress (standard error).
void report(const QString &line = QString());
void progress(const QString &line);
[[noreturn]] void fail(const QString &why);
// One row of the report's summary: what is compared, the target, the figure, whether it is met.
// ./benchmark collects the rows from the file named by $TAVEN9_BENCH_SUMMARY.
void summarize(const QString &comparison, const QString &target, const QString &figure, bool met);
QString verdict(bool met);

// Stands in for the window: counts monitor lines, fails on any message box.
class BenchView : public LinkView
{
public:
    void SetButtonState() override {}
    void clearMonitor() override {}
    void appendMonitorLine(const QString &) override { ++monitorLines; }
    void showMessage(const QString &text) override;

    qint64 monitorLines = 0;
};
