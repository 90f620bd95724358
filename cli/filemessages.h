#pragma once

#include "filefailure.h"
#include "quotedtext.h"

#include <QCoreApplication>
#include <QString>

// What the command line says about the files the user names: backups, profiles, reports, logs.
namespace FileMessages {

// "PATH: why", the name escaped as every name from outside is.
inline QString about(const QString &path, const FileFailure &failure)
{
    return QCoreApplication::translate("FileMessages", "%1: %2")
        .arg(quotedText(path), failure.reason);
}

inline QString backupRefused(const QString &path, const FileFailure &failure)
{
    if (failure.kind == FileFailure::Kind::NotRegular)
        return QCoreApplication::translate(
                   "FileMessages", "%1; a backup goes to a regular file or to standard output")
            .arg(about(path, failure));
    return about(path, failure);
}

inline QString backupNotWritten(const QString &path, const FileFailure &failure)
{
    if (failure.kind == FileFailure::Kind::ContentLost)
        return about(path, failure);
    return QCoreApplication::translate("FileMessages", "%1; no backup written")
        .arg(about(path, failure));
}

inline QString settingsRefused(const QString &path, const FileFailure &failure)
{
    if (failure.kind == FileFailure::Kind::NotRegular)
        return QCoreApplication::translate("FileMessages",
                                           "%1; settings are read from a regular file or from "
                                           "standard input (-)")
            .arg(about(path, failure));
    return about(path, failure);
}

inline QString rowsRefused(const QString &path, const FileFailure &failure)
{
    if (failure.kind == FileFailure::Kind::NotRegular)
        return QCoreApplication::translate(
                   "FileMessages", "%1; rows go to a regular file or to standard output (-)")
            .arg(about(path, failure));
    return about(path, failure);
}

// A watch's log that stopped taking rows, said when it starts and then at most once a minute:
// `rows` the rows not written since it was last said.
inline QString logFailing(const QString &path, const QString &why, int rows)
{
    return QCoreApplication::translate("FileMessages",
                                       "--csv %1: %n row(s) could not be written (%2); the watch "
                                       "goes on, and says so at most once a minute",
                                       nullptr, rows)
        .arg(quotedText(path), why);
}

inline QString logWritingAgain(const QString &path)
{
    return QCoreApplication::translate("FileMessages", "--csv %1: can be written again")
        .arg(quotedText(path));
}

// At the end of a watch whose log lost rows.
inline QString logRowsLost(const QString &path, int rows)
{
    return QCoreApplication::translate(
               "FileMessages", "--csv %1: %n row(s) could not be written to the log", nullptr, rows)
        .arg(quotedText(path));
}

} // namespace FileMessages
