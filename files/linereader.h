#pragma once

#include "filefailure.h"

#include <QByteArray>
#include <QString>

// A text file the user names read a line at a time, however big it is: a few chunks and one line
// in memory at most. Opened as readUserFile opens (no wait, a regular file only, links followed
// as protected_symlinks would). Lines end in "\n" or "\r\n"; the first loses a UTF-8 byte-order
// mark. A file that is still growing (a log being written) is read on: next() gives End while no
// whole line has come, and the lines as they come on later calls.
class LineReader
{
public:
    static constexpr qsizetype DefaultMaxLine = 64 * 1024;

    explicit LineReader(qsizetype maxLine = DefaultMaxLine);
    ~LineReader();
    LineReader(const LineReader &) = delete;
    LineReader &operator=(const LineReader &) = delete;

    bool open(const QString &path, FileFailure &failure);
    bool isOpen() const { return m_fd >= 0; }
    void close();

    enum class Next
    {
        Line,    // `line` holds the next line, without its line end
        TooLong, // a line longer than maxLine was skipped whole (failure() says which)
        End,     // no whole line left for now; rest() holds what came of an unfinished one
        Failed,  // the system refused a read (failure())
    };
    Next next(QByteArray &line);

    // What follows the last line end: a last line without one, or one still being written.
    const QByteArray &rest() const { return m_rest; }
    // The number of the line next() gave last, from 1.
    qint64 lineNumber() const { return m_lineNumber; }
    // The bytes taken from the file so far.
    qint64 offset() const { return m_offset; }
    bool hadByteOrderMark() const { return m_byteOrderMark; }
    const FileFailure &failure() const { return m_failure; }

    // Whether the name now stands for another file (rotated, replaced) or the file is shorter
    // than what was read of it (cut): a reader that follows a log opens it again then.
    bool changedUnderneath() const;

private:
    bool fill();

    qsizetype m_maxLine;
    int m_fd = -1;
    QString m_path;
    QByteArray m_buffer;
    qsizetype m_start = 0; // where the unread part of m_buffer starts
    QByteArray m_rest;
    qint64 m_offset = 0;
    qint64 m_lineNumber = 0;
    bool m_skipping = false; // inside a line too long to keep
    bool m_firstRead = true;
    bool m_byteOrderMark = false;
    bool m_eof = false;
    quint64 m_device = 0;
    quint64 m_inode = 0;
    FileFailure m_failure;
};
