// Start-up and memory: from process start to the window first shown (painted), and the peak
// resident memory then, of the tool against a bare program that shows the same Designer form
// with the same fonts and frame style and does nothing else; Qt's floor (one window, one
// button) beside them. All run headless (the offscreen platform) with the same hook loaded,
// alternating.
//   bench_startup TOOL BARE-FORM-PROGRAM MINIMAL-PROGRAM HOOK-LIBRARY
#include "benchsupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program; `runOnce` builds each child's environment from it.
extern char **environ;

namespace {

// Counted runs of each program. With all 15 successful, the median is the 8th smallest value, a
// time that was really measured and not an average of two.
constexpr int Runs = 15;

// The figures of one run, taken from the four fields of the result file. `runOnce` fills them in
// only when it returns true.
struct Start
{
    double ms = 0;      // process start to the first window painted
    qint64 peakKiB = 0; // peak resident memory at that moment
    qint64 widgets = 0;
    qint64 fonts = 0;
};

// CLOCK_MONOTONIC is the same clock for all processes of the machine, so a stamp taken in the
// child can be compared with one taken here. A double holds whole nanoseconds exactly up to 2^53,
// about 104 days of clock; beyond that the rounding is a few nanoseconds, nothing beside
// milliseconds.
double monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1e9 + double(now.tv_nsec);
}

struct Program
{
    QByteArray path;
    QByteArray argument; // one optional argument
};

// Starts the program once, waits for it to end and reads what it left in the result file. That
// file alone decides success: the exit status is not looked at. False means a timeout, no file or
// a malformed one, and leaves `start` untouched; a program that cannot be spawned at all ends the
// whole benchmark.
bool runOnce(const Program &program, const QByteArray &hook, const QString &scratch, Start &start)
{
    const QString resultFile = scratch + QStringLiteral("/shown");
    // The name is the same for each run. A file left from the run before would pass for this run's
    // result if the program ended without showing a window.
    QFile::remove(resultFile);
    QList<QByteArray> env;
    for (char **e = environ; *e; ++e) {
        const QByteArray entry(*e);
        // Inherited values of these variables are dropped, so that the ones appended below are not
        // second entries of the same name, and settings of the calling shell do not reach the
        // measured programs.
        if (!entry.startsWith("LD_PRELOAD=") && !entry.startsWith("QT_QPA_PLATFORM=") &&
            !entry.startsWith("TAVEN9_"))
            env << entry;
    }
    env << "LD_PRELOAD=" + hook << "QT_QPA_PLATFORM=offscreen"
        << "TAVEN9_FIRSTSHOW_FILE=" + resultFile.toLocal8Bit()
        << "TAVEN9_PORTS_DIR=" + scratch.toLocal8Bit() + "/ports"
        << "XDG_RUNTIME_DIR=" + scratch.toLocal8Bit();
    // `envp` holds pointers into the byte arrays of `env`, so `env` must stay alive and unchanged
    // until the spawn has returned.
    std::vector<char *> envp;
    for (QByteArray &entry : env)
        envp.push_back(entry.data());
    // The null pointer marks the end of the list for `posix_spawn`.
    envp.push_back(nullptr);
    QByteArray path = program.path;
    QByteArray argument = program.argument;
    // `argv` needs writable strings, hence the local copies. With an empty argument the list ends
    // right after the path, so the program sees no argument instead of an empty one.
    char *argv[] = {path.data(), argument.isEmpty() ? nullptr : argument.data(), nullptr};
    // What the programs say on their standard error (platform notes) is of no interest here.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

    // Taken after all preparation and directly before the spawn: the cost of creating the process
    // counts, that of building its environment does not.
    const double t0 = monotonicNs();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, path.constData(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        fail(QStringLiteral("cannot start ") + QString::fromLocal8Bit(path));
    // This deadline is in milliseconds, from `wallMs`, while `t0` is in nanoseconds; the two must
    // not be mixed.
    const double deadline = wallMs() + 30000;
    int status = 0;
    for (;;) {
        // WNOHANG returns 0 at once while the child still runs, which lets the loop look at the
        // deadline as well.
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (wallMs() > deadline) {
            kill(pid, SIGKILL);
            // SIGKILL cannot be ignored, so this blocking wait ends soon. It reaps the child, and
            // no leftover process disturbs the next run.
            waitpid(pid, &status, 0);
            progress(QStringLiteral("%1 showed no window within 30 s")
                         .arg(QString::fromLocal8Bit(path)));
            return false;
        }
        // The pause keeps this process from competing with the child for the processor. Its 2 ms
        // do not blur the result, since the end time is the stamp in the file and not the moment
        // the exit is noticed here.
        usleep(2000);
    }
    QFile result(resultFile);
    if (!result.open(QIODevice::ReadOnly))
        return false;
    // One line, separated by single spaces: the time in nanoseconds, the peak memory in KiB, the
    // number of widgets, the number of fonts.
    const QList<QByteArray> fields = result.readAll().trimmed().split(' ');
    if (fields.size() != 4)
        return false;
    // Nanoseconds to milliseconds: with `t0` at 5.00e9 and a stamp of 5.12e9 the start took 120
    // ms.
    start.ms = (fields[0].toDouble() - t0) / 1e6;
    start.peakKiB = fields[1].toLongLong();
    start.widgets = fields[2].toLongLong();
    start.fonts = fields[3].toLongLong();
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 5)
        fail(QStringLiteral("usage: bench_startup TOOL BARE-FORM-PROGRAM MINIMAL-PROGRAM "
                            "HOOK-LIBRARY"));
    // The position is the index `k` used in all the arrays below: 0 the tool, 1 the bare form, 2
    // the one-button program. The ratios and the table columns depend on this order.
    const Program programs[] = {{argv[1], {}}, {argv[2], {}}, {argv[3], {}}};
    const QByteArray hook = argv[4];
    QTemporaryDir scratch;
    if (!scratch.isValid())
        fail(QStringLiteral("no temporary directory"));

    constexpr int Kinds = 3;
    std::vector<double> ms[Kinds], kib[Kinds];
    int failed[Kinds] = {};
    qint64 widgets[Kinds] = {};
    qint64 fonts[Kinds] = {};
    progress(QStringLiteral("start-up: %1 runs each").arg(Runs));
    // Starting at -1 gives 16 rounds, of which `Runs` are counted. Each round runs all three
    // programs in turn, so a slow spell of the machine falls on all of them and not on one.
    for (int i = -1; i < Runs; ++i) {
        // The first round is not counted: it brings every file the programs read into the
        // page cache, for all of them alike.
        for (int k = 0; k < Kinds; ++k) {
            Start start;
            const bool shown = runOnce(programs[k], hook, scratch.path(), start);
            // A failure in the uncounted round is passed over too, so `failed` is never more than
            // `Runs`.
            if (i < 0)
                continue;
            if (shown) {
                ms[k].push_back(start.ms);
                kib[k].push_back(double(start.peakKiB));
                // The counts are not averaged: the last successful run's stand.
                widgets[k] = start.widgets;
                fonts[k] = start.fonts;
            } else {
                ++failed[k];
            }
        }
    }
    // Both ratios need at least one value from the tool and one from the bare form. The one-button
    // program is not required here; without values its timing cells show a dash.
    if (ms[0].empty() || ms[1].empty())
        fail(QStringLiteral("no window was shown (tool: %1 of %2 runs failed, bare form: %3)")
                 .arg(failed[0])
                 .arg(Runs)
                 .arg(failed[1]));

    const double timeRatio = median(ms[0]) / median(ms[1]);
    const double memoryRatio = median(kib[0]) / median(kib[1]);
    report(QStringLiteral("## Start-up and memory"));
    report();
    report(
        QStringLiteral("From process start (just before `posix_spawn`) to the first top-level "
                       "window painted, and the peak resident memory (VmHWM) at that moment: "
                       "the tool (`taven9`) against a bare program that shows the same Designer "
                       "form (`app/mainwindow.ui`) with the same fonts and frame style, built from "
                       "the tool's own files, and does nothing else (`bench/form_window.cpp`: no "
                       "serial port, link or commands). Beside them, Qt's floor: one window with "
                       "one button (`bench/minimal_window.cpp`). All run on Qt's offscreen "
                       "platform with the same small hook loaded (`bench/firstshow.cpp`, through "
                       "`LD_PRELOAD`) that notes the moment and ends the program; %1 runs each, "
                       "alternating, after one uncounted round.")
            .arg(Runs));
    report();
    MarkdownTable table({QStringLiteral("figure"), QStringLiteral("taven9"),
                         QStringLiteral("the same form, bare"), QStringLiteral("taven9 / bare"),
                         QStringLiteral("one button")});
    // `p` is a percentile, so 100 picks the slowest run. `scale` divides the raw values: 1 leaves
    // milliseconds as they are, 1024 turns KiB into MiB.
    const auto row = [&](const QString &name, std::vector<double> *values, double p, double scale,
                         int decimals) {
        const double tool = percentile(values[0], p) / scale;
        const double bare = percentile(values[1], p) / scale;
        table.addRow({name, number(tool, decimals), number(bare, decimals), number(tool / bare, 2),
                      values[2].empty() ? QStringLiteral("–")
                                        : number(percentile(values[2], p) / scale, decimals)});
    };
    row(QStringLiteral("start to window shown, median (ms)"), ms, 50, 1, 1);
    row(QStringLiteral("start to window shown, slowest (ms)"), ms, 100, 1, 1);
    row(QStringLiteral("peak resident memory, median (MiB)"), kib, 50, 1024, 1);
    table.addRow({QStringLiteral("widgets when shown"), QString::number(widgets[0]),
                  QString::number(widgets[1]), QString(), QString::number(widgets[2])});
    table.addRow({QStringLiteral("distinct fonts of those widgets"), QString::number(fonts[0]),
                  QString::number(fonts[1]), QString(), QString::number(fonts[2])});
    table.addRow({QStringLiteral("runs without a window"), QString::number(failed[0]),
                  QString::number(failed[1]), QString(), QString::number(failed[2])});
    table.print();
    // The first `arg` call fills %1 to %4, the second the lowest markers then left, %5 to %8.
    report(QStringLiteral("Target: at most 1.3 times the bare form: start-up %1 (%2), memory %3 "
                          "(%4). The tool takes %5 ms and %6 MiB more than the bare form; the "
                          "bare form takes %7 ms and %8 MiB more than one button.")
               .arg(verdict(timeRatio <= 1.3), number(timeRatio, 2), verdict(memoryRatio <= 1.3),
                    number(memoryRatio, 2))
               .arg(number(median(ms[0]) - median(ms[1]), 1),
                    number((median(kib[0]) - median(kib[1])) / 1024, 1),
                    number(median(ms[1]) - median(ms[2]), 1),
                    number((median(kib[1]) - median(kib[2])) / 1024, 1)));
    // The target is judged on the unrounded ratio: 1.304 is printed as 1.30 and still counts as
    // not met.
    summarize(
        QStringLiteral("Start-up: process start to window shown, taven9 / the same form, bare"),
        QStringLiteral("≤ 1.3"), number(timeRatio, 2), timeRatio <= 1.3);
    summarize(QStringLiteral("Start-up: peak resident memory, taven9 / the same form, bare"),
              QStringLiteral("≤ 1.3"), number(memoryRatio, 2), memoryRatio <= 1.3);
    report();
    return 0;
}
