#pragma once

#include <QString>
#include <QtGlobal>

// Which file a name stands for: a log that was rotated or replaced is another file under the
// same name.
struct FileIdentity
{
    quint64 device = 0;
    quint64 file = 0;

    bool operator==(const FileIdentity &other) const
    {
        return device == other.device && file == other.file;
    }
    bool operator!=(const FileIdentity &other) const { return !(*this == other); }
};

// A log that the user named, open for reading as another program appends to it. Only a regular
// file is opened (a FIFO or a device would block or never end), and never in a way that blocks
// or keeps another program from rotating it. The one place that opens the trend's logs.
class FollowedFile
{
public:
    FollowedFile() = default;
    ~FollowedFile();
    FollowedFile(const FollowedFile &) = delete;
    FollowedFile &operator=(const FollowedFile &) = delete;

    // False with `error` saying why (the system's reason, or what the name is instead).
    bool open(const QString &path, QString &error);
    void close();
    bool isOpen() const { return m_fd >= 0; }

    // Up to `size` bytes from the current position: the number read, 0 at the end, -1 on a
    // failure (`error` says which).
    qint64 read(char *buffer, qint64 size, QString &error);
    // Back to the start, for a file that was truncated.
    bool rewind();
    qint64 position() const { return m_position; }
    // The file's size now, -1 when it cannot be known.
    qint64 size() const;
    FileIdentity identity() const { return m_identity; }

    // The file that `path` names now, and its size; false when there is none.
    static bool identify(const QString &path, FileIdentity &identity, qint64 &size);

private:
    int m_fd = -1;
    qint64 m_position = 0;
    FileIdentity m_identity;
};
