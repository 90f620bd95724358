#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <array>

class TrendData;

// Reads what `taven9-cli watch --csv` writes, a line at a time as a line reader gives them:
// the header, then one row a line: UTC with milliseconds, monotonic seconds, station, port, port
// id, rate, three temperatures (or "error") and "ok", or three empty fields and why there is no
// reading. A row that does not fit is skipped and counted.
class LogParser
{
public:
    // Longer than any row a watch writes (about 100 bytes, a long port name included).
    static constexpr qsizetype LongestLine = 4096;

    // The next line of the file, without its line end; a row goes into `data`.
    void line(QByteArrayView line, TrendData &data);
    // A line longer than LongestLine, which the reader skipped.
    void lineTooLong();
    // What has come so far of a line that has not ended: a file whose start cannot become the
    // header is known as no log at once.
    void unfinished(QByteArrayView start);
    // The file begins again (it was truncated, or another file took its name): what comes is read
    // from its start, where a header may stand again.
    void restart();

    // The first line was not the header of a watch's log: nothing of it was read.
    bool notALog() const { return m_notALog; }
    // Whether the header has been read.
    bool started() const { return m_columnsKnown; }
    qint64 rows() const { return m_rows; }
    qint64 damaged() const { return m_damaged; }
    // The line numbers of the damaged rows found since the last call (at most a few of them).
    QList<qint64> takeDamagedLines();

    // The header's first field, by which a watch's log is known.
    static QByteArray headerStart();

private:
    enum Column
    {
        Utc,
        Station,
        Port,
        Temp1,
        Temp2,
        Temp3,
        Status,
        ColumnCount
    };

    bool header(const char *begin, const char *end);
    bool row(const char *begin, const char *end, TrendData &data);
    void damagedRow();

    bool m_columnsKnown = false;
    bool m_notALog = false;
    std::array<int, ColumnCount> m_column{};
    int m_fieldCount = 0;
    qint64 m_line = 0;
    qint64 m_rows = 0;
    qint64 m_damaged = 0;
    QList<qint64> m_damagedLines;
    QByteArray m_portBytes;
    QString m_port;
};
