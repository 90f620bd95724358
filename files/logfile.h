#pragma once

#include "filefailure.h"

#include <QByteArray>
#include <QString>

// A file of rows the user names (a watch's log, a commissioning report), appended to by one
// write a row, so that a crash or kill -9 loses at most the row being written, and every line
// of the file stays whole:
// - "-" and /dev/stdout are standard output;
// - a name that exists must be a regular file once its links are followed (resolveUserPath);
// - a file that open() makes (O_CREAT|O_EXCL) or finds empty gets the header, under a lock, so
//   that two programs starting on one new file at once give one header;
// - an existing file whose last line has no line end gets one before the first row;
// - a row that does not go whole is cut back out of the file (or, where that fails, the next row
//   starts with a line end of its own).
class LogFile
{
public:
    LogFile() = default;
    ~LogFile();
    LogFile(const LogFile &) = delete;
    LogFile &operator=(const LogFile &) = delete;

    // Opens `path` for rows and writes what must come before the first (the header, a line end),
    // or for a file that needs neither a zero-length write that the system may refuse. False
    // with `failure` when the name is no regular file, a link may not be followed, or the file
    // takes nothing; a file made here is then removed again.
    bool open(const QString &path, const QByteArray &header, FileFailure &failure);
    bool isOpen() const { return m_fd >= 0; }
    bool toStandardOutput() const { return m_standardOutput; }
    // Whether open() made the file.
    bool created() const { return m_created; }

    // Appends `row` (one or more whole lines, each ending in "\n") in one write. False with
    // `failure` when it did not go whole; the file then holds whole lines only, as before.
    bool append(const QByteArray &row, FileFailure &failure);

    void close();

private:
    int m_fd = -1;
    bool m_standardOutput = false;
    bool m_created = false;
    bool m_unfinished = false; // the file ends inside a row that could not be cut back out
};
