#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>

// A program of ours, run as the real program to its end.
struct ProgramRun
{
    int status = -1; // -1: it crashed or did not end
    QString out;
    QString err;
};

// Runs `program` with `arguments` in `environment`; one that has not ended after a minute is
// killed and counts as not ended.
// `setUp` runs in the child before the program starts (limits, signals), `input` is its standard
// input.
inline ProgramRun
runProgram(const QString &program, const QStringList &arguments,
           const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
           const std::function<void()> &setUp = {}, const QByteArray &input = {})
{
    QProcess process;
    process.setProcessEnvironment(environment);
    if (setUp)
        process.setChildProcessModifier(setUp);
    process.start(program, arguments);
    if (!input.isEmpty()) {
        process.write(input);
        process.closeWriteChannel();
    }
    ProgramRun run;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}
