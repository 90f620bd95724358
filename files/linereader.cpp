/*
 * Cuts a file into lines from chunks of at most 64 KiB: next() calls fill() when the buffer is
 * used up, gathers the pieces of a line in m_rest and hands it over at its line end. An unfinished
 * line, or one being skipped, stays in the members across calls, so reading resumes after End once
 * the file has grown. open() starts everything afresh, and changedUnderneath() compares the open
 * file with what now bears its name.
 */
#include "linereader.h"

#include "systemfile.h"
#include "userfile.h"

#include <QCoreApplication>

namespace {

// What one read takes from the file.
constexpr qint64 Chunk = 64 * 1024;

} // namespace

LineReader::LineReader(qsizetype maxLine) : m_maxLine(maxLine) {}

LineReader::~LineReader()
{
    close();
}

void LineReader::close()
{
    if (m_fd >= 0)
        SystemFile::close(m_fd);
    m_fd = -1;
    m_buffer.clear();
    m_start = 0;
    m_rest.clear();
    m_offset = 0;
    m_lineNumber = 0;
    m_skipping = false;
    m_firstRead = true;
    m_byteOrderMark = false;
    m_failure = FileFailure();
}

bool LineReader::open(const QString &path, FileFailure &failure)
{
    // Clears the counts, the rest and the failure of an earlier file; a refused open() thus leaves
    // the reader closed.
    close();
    const std::optional<ResolvedPath> resolved =
        resolveRegularFile(path, MissingName::Refused, failure);
    if (!resolved)
        return false;
    const int fd =
        SystemFile::open(resolved->path, O_RDONLY | SystemFile::NoFollow | SystemFile::NoWait);
    if (fd < 0) {
        failure = FileFailure::system(errno);
        return false;
    }
    SystemFile::Status info{};
    if (SystemFile::status(fd, info) != 0 || !SystemFile::isRegular(info)) {
        failure = FileFailure::notRegular(FileType::Other);
        SystemFile::close(fd);
        return false;
    }
    m_fd = fd;
    m_path = resolved->path;
    // Taken from the descriptor, so they identify the file really being read; changedUnderneath()
    // compares the name against them.
    m_device = quint64(info.st_dev);
    m_inode = quint64(info.st_ino);
    return true;
}

// Called only once the buffer is used up, as it overwrites it. The end of the file is no failure:
// it gives true with an empty buffer.
bool LineReader::fill()
{
    m_buffer.resize(Chunk);
    const qint64 n = SystemFile::read(m_fd, m_buffer.data(), Chunk);
    m_start = 0;
    if (n < 0) {
        m_buffer.clear();
        m_failure = FileFailure::system(errno);
        return false;
    }
    m_buffer.resize(n);
    return true;
}

LineReader::Next LineReader::next(QByteArray &line)
{
    if (m_fd < 0) {
        m_failure = FileFailure::system(EBADF);
        return Next::Failed;
    }
    for (;;) {
        if (m_start == m_buffer.size()) {
            if (!fill())
                return Next::Failed;
            if (m_buffer.isEmpty())
                return Next::End;
        }
        if (m_firstRead) {
            // The mark is decided on the first three bytes, which may come one at a time.
            m_rest.append(m_buffer.constData() + m_start, m_buffer.size() - m_start);
            m_offset += m_buffer.size() - m_start;
            m_start = m_buffer.size();
            if (m_rest.size() < Utf8ByteOrderMark.size() &&
                Utf8ByteOrderMark.startsWith(QByteArrayView(m_rest)))
                continue;
            m_firstRead = false;
            m_byteOrderMark = m_rest.startsWith(Utf8ByteOrderMark);
            // What came so far is read again as the start of the buffer.
            m_buffer = m_byteOrderMark ? m_rest.mid(Utf8ByteOrderMark.size()) : m_rest;
            m_start = 0;
            // Only the mark stays counted: 10 bytes read with a mark leave 7 in the buffer and an
            // offset of 3; the loop below counts the 7 as it takes them.
            m_offset -= m_buffer.size();
            m_rest.clear();
            continue;
        }
        const qsizetype end = m_buffer.indexOf('\n', m_start);
        const qsizetype pieceEnd = end < 0 ? m_buffer.size() : end;
        if (!m_skipping) {
            // Checked before appending, so m_rest never outgrows m_maxLine. A '\r' before the line
            // end counts too, as it is removed only later.
            if (m_rest.size() + (pieceEnd - m_start) > m_maxLine) {
                m_skipping = true;
                m_rest.clear();
            } else {
                m_rest.append(m_buffer.constData() + m_start, pieceEnd - m_start);
            }
        }
        // The line end is taken but not kept: for "ab\ncd" the piece is 2 bytes, 3 are taken, and
        // "cd" waits in m_rest.
        const qsizetype taken = (end < 0 ? m_buffer.size() : end + 1) - m_start;
        m_offset += taken;
        m_start += taken;
        if (end < 0)
            continue;
        ++m_lineNumber;
        if (m_skipping) {
            m_skipping = false;
            m_failure.kind = FileFailure::Kind::LineTooLong;
            m_failure.reason =
                QCoreApplication::translate("UserFile", "line %1 is longer than %2 and was skipped")
                    .arg(m_lineNumber)
                    .arg(sizeText(m_maxLine));
            return Next::TooLong;
        }
        line = m_rest;
        m_rest.clear();
        if (line.endsWith('\r'))
            line.chop(1);
        return Next::Line;
    }
}

bool LineReader::changedUnderneath() const
{
    if (m_fd < 0)
        return false;
    SystemFile::Status open{};
    // With 500 bytes taken and 120 left in the file, it was cut. A file that cannot be asked
    // counts as changed.
    if (SystemFile::status(m_fd, open) != 0 || qint64(open.st_size) < m_offset)
        return true;
#ifdef Q_OS_WIN
    return false;
#else
    struct stat named
    {
    };
    // A log renamed away leaves its name missing or on another inode, though the descriptor still
    // reads the old file.
    return ::stat(QFile::encodeName(m_path).constData(), &named) != 0 ||
           quint64(named.st_dev) != m_device || quint64(named.st_ino) != m_inode;
#endif
}
