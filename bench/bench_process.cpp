// Whole programs against the virtual transmitter at 115200 baud (no line timing): the time of one
// process that makes one read of the live temperatures, ours (`taven9-cli read temps`) against
// mbpoll and a pymodbus script, and the cost of each further read in one process, ours
// (`taven9-cli watch --every 0`) against a libmodbus loop and mbpoll (one process polling a
// list of the same station). Runs alternate between the programs.
//   bench_process TAVEN9-CLI TAVEN9-SIM LIBMODBUS-LOOP PYMODBUS-SCRIPT
#include "benchsupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program; timeRun passes it on so that the children inherit
// this process's environment.
extern char **environ;

namespace {

constexpr int OneReadRuns = 30;
constexpr int LoopRuns = 9;
constexpr int Reads = 2000;

// Runs the program to its end, its output thrown away; the wall time in ms, or a negative number
// when it failed.
double timeRun(const QStringList &command)
{
    // Owns the bytes that the `argv` pointers below refer to, so it has to stay alive and
    // unchanged until the program has been spawned.
    std::vector<QByteArray> words;
    for (const QString &word : command)
        words.push_back(word.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &word : words)
        argv.push_back(word.data());
    // The argument list has to end with a null pointer; that is how its length is found.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // These actions run in the child only: its standard output and error go to /dev/null, while
    // this process keeps its own for the report.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const double start = wallMs();
    pid_t pid = 0;
    // Looks up a name without a slash in PATH, so plain `mbpoll` works as well as a full path. The
    // error is the return value, with 0 for success.
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        fail(QStringLiteral("cannot start ") + command.first());
    // A run that has not ended in a minute is stuck: it is ended and counts as failed. The
    // process's own descriptor wakes the wait the moment it ends.
    const int ended = int(syscall(SYS_pidfd_open, pid, 0));
    pollfd exit{ended, POLLIN, 0};
    // The process descriptor becomes readable when the process ends, so a result of 1 means it
    // finished in time. If no descriptor could be opened, this step is skipped and waitpid below
    // does all the waiting.
    if (ended >= 0 && poll(&exit, 1, 60000) != 1) {
        kill(pid, SIGKILL);
        progress(QStringLiteral("%1 had not ended after 60 s: ended").arg(command.join(' ')));
    }
    int status = 0;
    // Collects the exit status, also after a kill, so no ended child is left behind. The clock is
    // read only after this, so the time covers the whole life of the process.
    waitpid(pid, &status, 0);
    const double took = wallMs() - start;
    if (ended >= 0)
        close(ended);
    // A process ended by a signal, the SIGKILL above included, did not exit normally and therefore
    // gives -1, as does a nonzero exit status.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? took : -1;
}

// One command with its results: times of successful runs go into `ms`, and failures are only
// counted, so they do not distort the medians.
struct Series
{
    Series(QString n, QStringList c) : name(std::move(n)), command(std::move(c)) {}

    QString name;
    QStringList command;
    std::vector<double> ms;
    int failed = 0;

    void run()
    {
        const double took = timeRun(command);
        if (took < 0)
            ++failed;
        else
            ms.push_back(took);
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 5)
        fail(QStringLiteral("usage: bench_process TAVEN9-CLI TAVEN9-SIM LIBMODBUS-LOOP "
                            "PYMODBUS-SCRIPT"));
    const QString cli = QString::fromLocal8Bit(argv[1]);
    const QString loop = QString::fromLocal8Bit(argv[3]);
    const QString script = QString::fromLocal8Bit(argv[4]);
    // Checked before the simulator starts, so a missing tool ends the benchmark before any time is
    // spent. The second test accepts a name that is a path to an existing file.
    for (const char *tool : {"mbpoll", "/usr/bin/python3"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty() &&
            !QFile::exists(QString::fromLatin1(tool)))
            fail(QStringLiteral("%1 is not installed").arg(QString::fromLatin1(tool)));

    QProcess sim;
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sim.start(QString::fromLocal8Bit(argv[2]),
              {QStringLiteral("--baud"), QStringLiteral("115200"), QStringLiteral("--temps"),
               QStringLiteral("21.5,22.1,-3.2,100.4")});
    if (!sim.waitForStarted(10000))
        fail(QStringLiteral("the simulator did not start"));
    // Loops until a whole line has arrived. Ten seconds without new output, or the simulator's
    // end, also stops it; the line is then empty and the test for /dev/ below reports it.
    while (!sim.canReadLine() && sim.waitForReadyRead(10000)) {
    }
    const QString slave = QString::fromLocal8Bit(sim.readLine()).trimmed();
    if (!slave.startsWith(QLatin1String("/dev/")))
        fail(QStringLiteral("the simulator gave no terminal"));

    const QStringList ours = {cli,
                              QStringLiteral("--port"),
                              slave,
                              QStringLiteral("--baud"),
                              QStringLiteral("115200"),
                              QStringLiteral("--address"),
                              QStringLiteral("1")};
    // Repeats station 1 in the list so that one mbpoll process makes `reads` polls: 3 gives `-a
    // 1,1,1`, and `-1` goes through the list once. mbpoll counts registers from one here, so `-r
    // 41` is address 40, or 0x0028.
    const auto mbpoll = [&slave](int reads) {
        QStringList stations;
        for (int i = 0; i < reads; ++i)
            stations << QStringLiteral("1");
        return QStringList{QStringLiteral("mbpoll"),
                           QStringLiteral("-m"),
                           QStringLiteral("rtu"),
                           QStringLiteral("-b"),
                           QStringLiteral("115200"),
                           QStringLiteral("-P"),
                           QStringLiteral("none"),
                           QStringLiteral("-a"),
                           stations.join(QLatin1Char(',')),
                           QStringLiteral("-r"),
                           QStringLiteral("41"),
                           QStringLiteral("-c"),
                           QStringLiteral("3"),
                           QStringLiteral("-o"),
                           QStringLiteral("0.1"),
                           QStringLiteral("-1"),
                           slave};
    };
    // An interval of 0 leaves no pause between reads, so the difference between two counts
    // reflects the cost of the reads themselves.
    const auto watch = [&ours](int reads) {
        return ours + QStringList{QStringLiteral("watch"), QStringLiteral("--every"),
                                  QStringLiteral("0"), QStringLiteral("--count"),
                                  QString::number(reads)};
    };
    const auto libmodbus = [&](int reads) {
        return QStringList{loop, slave, QStringLiteral("115200"), QString::number(reads)};
    };

    // One read, the whole process.
    std::vector<Series> one = {
        {QStringLiteral("`taven9-cli read temps`"),
         ours + QStringList{QStringLiteral("read"), QStringLiteral("temps")}},
        {QStringLiteral("mbpoll"), mbpoll(1)},
        {QStringLiteral("pymodbus script"),
         {QStringLiteral("/usr/bin/python3"), script, slave, QStringLiteral("115200")}},
    };
    progress(QStringLiteral("process: one read, %1 runs each").arg(OneReadRuns));
    // Starts at -1 for one extra pass whose times and failures are dropped, leaving 30 counted
    // runs for each program. The inner loop goes through the programs in turn, so drift in the
    // machine's speed is shared among them.
    for (int i = -1; i < OneReadRuns; ++i)
        for (Series &s : one) {
            if (i < 0)
                timeRun(s.command); // brings each program into the page cache
            else
                s.run();
        }

    // Further reads in one process: a process of 1 + Reads reads less one of 1.
    struct Loop
    {
        Series once, many;
    };
    // The order is relied on below: entry 0 is ours and entry 1 the libmodbus loop that the others
    // are divided by. The longer runs have an empty name because the table takes its labels from
    // `once`.
    std::vector<Loop> loops = {
        {{QStringLiteral("`taven9-cli watch --every 0`"), watch(1)}, {QString(), watch(1 + Reads)}},
        {{QStringLiteral("libmodbus loop (`bench/libmodbus_loop.cpp`)"), libmodbus(1)},
         {QString(), libmodbus(1 + Reads)}},
        {{QStringLiteral("mbpoll, station list"), mbpoll(1)}, {QString(), mbpoll(1 + Reads)}},
    };
    progress(
        QStringLiteral("process: %1 reads in one process, %2 runs each").arg(Reads).arg(LoopRuns));
    // The short and the long run of a program follow each other directly, so both halves of the
    // subtraction see similar conditions.
    for (int i = 0; i < LoopRuns; ++i)
        for (Loop &l : loops) {
            l.once.run();
            l.many.run();
        }
    sim.terminate();
    sim.waitForFinished(5000);

    report(QStringLiteral("## Whole programs"));
    report();
    report(QStringLiteral(
               "Against `taven9-sim` at 115200 baud without line timing on `%1`, station 1, the "
               "live temperatures (registers 0x0028 to 0x002A); every program's output goes to "
               "`/dev/null`, runs alternate between the programs, each timed from `posix_spawn` "
               "to its end. One read: %2 runs each, after one uncounted run. mbpoll: "
               "`mbpoll -m rtu -b 115200 -P none -a 1 -r 41 -c 3 -o 0.1 -1`; the pymodbus "
               "script is `bench/pymodbus_read.py` (Debian's python3-pymodbus).")
               .arg(slave)
               .arg(OneReadRuns));
    report();
    MarkdownTable oneTable({QStringLiteral("one read, whole process (ms)"),
                            QStringLiteral("median"), QStringLiteral("slowest"),
                            QStringLiteral("/ ours (median)"), QStringLiteral("failed runs")});
    // Entry 0 is our own program, so its row in the table shows a ratio of 1.
    const double oursOne = median(one[0].ms);
    for (const Series &s : one)
        oneTable.addRow({s.name, number(median(s.ms), 1), number(percentile(s.ms, 100), 1),
                         number(median(s.ms) / oursOne, 2), QString::number(s.failed)});
    oneTable.print();
    // Starts at 1 to avoid comparing our program with itself. The ratio is the inverse of the
    // table's column: 20 ms for ours against 50 ms gives 2.50 in the table and 0.40 here, where
    // lower is better.
    for (size_t i = 1; i < one.size(); ++i) {
        const double ratio = oursOne / median(one[i].ms);
        summarize(QStringLiteral("One read, whole process, ours / %1").arg(one[i].name),
                  QStringLiteral("≤ 1.0"), number(ratio, 2), ratio <= 1.0);
    }

    report(QStringLiteral(
               "Each further read in one process: the median time of a process that makes %1 "
               "reads less that of one that makes 1, over %2, from %3 runs of each, "
               "alternating. Ours: `taven9-cli watch --every 0 --count N`; libmodbus: a loop of "
               "`modbus_read_registers` that prints each reading as a line and flushes it, as "
               "watch does; mbpoll: the station list `-a 1,1,…` with `-1`, one poll of each.")
               .arg(1 + Reads)
               .arg(Reads)
               .arg(LoopRuns));
    report();
    MarkdownTable loopTable({QStringLiteral("program"), QStringLiteral("1 read (ms)"),
                             QStringLiteral("%1 reads (ms)").arg(1 + Reads),
                             QStringLiteral("per further read (µs)"), QStringLiteral("/ libmodbus"),
                             QStringLiteral("failed runs")});
    // Microseconds per further read: medians of 1002 ms and 2 ms give 1000 ms × 1000 / 2000 = 500
    // µs. The medians are subtracted, not the individual pairs of runs.
    std::vector<double> perRead;
    for (const Loop &l : loops)
        perRead.push_back((median(l.many.ms) - median(l.once.ms)) * 1000 / Reads);
    for (size_t i = 0; i < loops.size(); ++i)
        loopTable.addRow({loops[i].once.name, number(median(loops[i].once.ms), 1),
                          number(median(loops[i].many.ms), 1), number(perRead[i], 1),
                          number(perRead[i] / perRead[1], 2),
                          QString::number(loops[i].once.failed + loops[i].many.failed)});
    loopTable.print();
    // Ours over the libmodbus loop: 520 µs against 500 µs is 1.04 and meets the limit of 1.05.
    const double ratio = perRead[0] / perRead[1];
    report(QStringLiteral("Target: each further read at most 1.05 times the libmodbus loop's: %1 "
                          "(%2).")
               .arg(verdict(ratio <= 1.05), number(ratio, 2)));
    report();
    summarize(QStringLiteral("Each further read in one process, ours / a libmodbus loop"),
              QStringLiteral("≤ 1.05"), number(ratio, 2), ratio <= 1.05);
    // A single failed run among the counted ones makes the exit status 1. Missed targets show only
    // in the report.
    int failed = 0;
    for (const Series &s : one)
        failed += s.failed;
    for (const Loop &l : loops)
        failed += l.once.failed + l.many.failed;
    return failed > 0 ? 1 : 0;
}
