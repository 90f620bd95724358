#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <array>

class TrendData;

// Reads what `taven9-cli watch --csv` writes, as it comes: the header (after a byte-order mark,
// which a log from Windows may begin with), then one row a line: UTC with milliseconds, monotonic
// seconds, station, port, port id, rate, three temperatures (or "error") and "ok", or three empty
// fields and why there is no reading. A row that does not fit is skipped and counted. Bytes come
// in pieces of any size: a line is read when its line end has come.
class LogParser
{
public:
    // Takes the bytes that follow those fed so far; complete rows go into `data`.
    void feed(const char *bytes, qsizetype size, TrendData &data);
    // No more bytes come for now (the end of the file): a last line without its line end is read
    // as well.
    void finish(TrendData &data);
    // The file begins again (it was truncated, or another file took its name): what comes is read
    // from its start, where a byte-order mark and a header may stand again.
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

    void line(const char *begin, const char *end, TrendData &data);
    bool header(const char *begin, const char *end);
    bool row(const char *begin, const char *end, TrendData &data);
    void damagedRow();

    QByteArray m_partial;
    bool m_skipping = false; // in a line too long to be a row, until its end
    bool m_atStart = true;   // before the first byte of the file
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
