#include "logparser.h"

#include "station.h"
#include "trenddata.h"
#include "userfile.h"

#include <QDateTime>
#include <cstring>
#include <string>

namespace {

// A log has ten columns; a file with many more is not one.
constexpr int MostFields = 64;
// The damaged rows named one by one after each read; the rest are counted.
constexpr int NamedDamagedLines = 5;

struct Field
{
    const char *begin = nullptr;
    const char *end = nullptr;

    bool empty() const { return begin == end; }
    bool is(const char *text) const
    {
        const std::size_t length = std::strlen(text);
        return std::size_t(end - begin) == length && std::memcmp(begin, text, length) == 0;
    }
};

// Splits a CSV line at its commas; a quoted field (a port name with a comma in it) is unquoted
// into `unquoted`, which holds it while the fields are used. Returns the number of fields, or -1
// for a line that is not CSV (an unclosed quote, too many fields).
int splitFields(const char *begin, const char *end, std::array<Field, MostFields> &fields,
                std::array<std::string, MostFields> &unquoted)
{
    int count = 0;
    const char *at = begin;
    while (true) {
        if (count == MostFields)
            return -1;
        Field &field = fields[std::size_t(count)];
        if (at < end && *at == '"') {
            std::string &text = unquoted[std::size_t(count)];
            text.clear();
            ++at;
            while (true) {
                if (at == end)
                    return -1;
                if (*at == '"') {
                    if (at + 1 < end && at[1] == '"') {
                        text += '"';
                        at += 2;
                        continue;
                    }
                    ++at;
                    break;
                }
                text += *at++;
            }
            if (at < end && *at != ',')
                return -1;
            field.begin = text.data();
            field.end = text.data() + text.size();
        } else {
            field.begin = at;
            while (at < end && *at != ',')
                ++at;
            field.end = at;
        }
        ++count;
        if (at == end)
            return count;
        ++at; // the comma
    }
}

bool digits(const char *at, int count, int &value)
{
    value = 0;
    for (int i = 0; i < count; ++i) {
        if (at[i] < '0' || at[i] > '9')
            return false;
        value = value * 10 + (at[i] - '0');
    }
    return true;
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
qint64 daysFromCivil(int year, int month, int day)
{
    year -= month <= 2;
    const qint64 era = (year >= 0 ? year : year - 399) / 400;
    const int yearOfEra = int(year - era * 400);
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

bool leapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The watch writes UTC as 2027-01-02T12:56:18.752Z; that form is read here at once, any other
// ISO 8601 form through QDateTime.
bool parseUtc(const Field &field, qint64 &ms)
{
    const char *t = field.begin;
    const qsizetype length = field.end - field.begin;
    int year, month, day, hour, minute, second, millisecond = 0;
    if ((length == 24 || length == 20) && t[4] == '-' && t[7] == '-' && t[10] == 'T' &&
        t[13] == ':' && t[16] == ':' && t[length - 1] == 'Z' && digits(t, 4, year) &&
        digits(t + 5, 2, month) && digits(t + 8, 2, day) && digits(t + 11, 2, hour) &&
        digits(t + 14, 2, minute) && digits(t + 17, 2, second) &&
        (length == 20 || (t[19] == '.' && digits(t + 20, 3, millisecond)))) {
        static const int monthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        if (month < 1 || month > 12 || day < 1 ||
            day > monthDays[month - 1] + (month == 2 && leapYear(year)) || hour > 23 ||
            minute > 59 || second > 59)
            return false;
        ms = (((daysFromCivil(year, month, day) * 24 + hour) * 60 + minute) * 60 + second) * 1000 +
             millisecond;
        return true;
    }
    const QDateTime time = QDateTime::fromString(
        QString::fromLatin1(field.begin, qsizetype(length)), Qt::ISODateWithMs);
    if (!time.isValid())
        return false;
    ms = time.toMSecsSinceEpoch();
    return true;
}

// The largest magnitude a temperature register holds, in degrees.
constexpr double LargestTemperature = 3276.8;

// A temperature as the watch writes it: "-12.5", "25", or "error" for the transmitter's error
// value (which also stands as -204.8 in a log that wrote it as a number).
bool parseTemperature(const Field &field, float &value, bool &error)
{
    error = false;
    if (field.is("error")) {
        error = true;
        return true;
    }
    const char *at = field.begin;
    const bool negative = at < field.end && *at == '-';
    if (negative)
        ++at;
    qint64 whole = 0;
    int wholeDigits = 0;
    while (at < field.end && *at >= '0' && *at <= '9' && wholeDigits < 8) {
        whole = whole * 10 + (*at++ - '0');
        ++wholeDigits;
    }
    qint64 fraction = 0;
    qint64 scale = 1;
    if (at < field.end && *at == '.') {
        ++at;
        int fractionDigits = 0;
        while (at < field.end && *at >= '0' && *at <= '9' && fractionDigits < 6) {
            fraction = fraction * 10 + (*at++ - '0');
            scale *= 10;
            ++fractionDigits;
        }
        if (fractionDigits == 0)
            return false;
    }
    if (wholeDigits == 0 || at != field.end)
        return false;
    double number = double(whole) + double(fraction) / double(scale);
    if (negative)
        number = -number;
    if (number > LargestTemperature || number < -LargestTemperature)
        return false;
    if (number * 10 == -2048) {
        error = true;
        return true;
    }
    value = float(number);
    return true;
}

// A gap's reason is a word of the watch: lower-case letters, digits and hyphens.
bool gapReason(const Field &field)
{
    if (field.empty() || field.end - field.begin > 32)
        return false;
    for (const char *at = field.begin; at < field.end; ++at) {
        const char c = *at;
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'))
            return false;
    }
    return true;
}

} // namespace

QByteArray LogParser::headerStart()
{
    return QByteArrayLiteral("utc,");
}

void LogParser::line(QByteArrayView text, TrendData &data)
{
    if (m_notALog)
        return;
    ++m_line;
    // The reader takes a byte-order mark off the first line; a mark that stands there still is
    // one all the same.
    if (m_line == 1)
        text = withoutByteOrderMark(text);
    const char *begin = text.data();
    const char *end = begin + text.size();
    // A log edited on Windows may end its lines with CR LF.
    if (end > begin && end[-1] == '\r')
        --end;
    // The header; after a restart the new file's own header, which may stand there again (a
    // file that was truncated and written on goes on without one).
    const QByteArray start = headerStart();
    if (!m_columnsKnown || (m_line == 1 && end - begin >= start.size() &&
                            std::memcmp(begin, start.constData(), size_t(start.size())) == 0)) {
        if (!header(begin, end))
            m_notALog = true;
        return;
    }
    // An empty line is no row at all.
    if (begin == end)
        return;
    if (row(begin, end, data))
        ++m_rows;
    else
        damagedRow();
}

void LogParser::lineTooLong()
{
    if (m_notALog)
        return;
    ++m_line;
    if (m_columnsKnown)
        damagedRow();
    else
        m_notALog = true;
}

void LogParser::unfinished(QByteArrayView text)
{
    // Before the header's line end only the start of a header may stand there.
    if (m_columnsKnown || m_notALog)
        return;
    if (m_line == 0) {
        // A byte-order mark, or as much of one as has come.
        qsizetype mark = 0;
        while (mark < text.size() && mark < Utf8ByteOrderMark.size() &&
               text[mark] == Utf8ByteOrderMark[mark])
            ++mark;
        text = text.sliced(mark);
    }
    const QByteArray start = headerStart();
    const QByteArrayView head = text.first(std::min(text.size(), qsizetype(start.size())));
    if (!QByteArrayView(start).startsWith(head))
        m_notALog = true;
}

void LogParser::restart()
{
    m_line = 0;
}

QList<qint64> LogParser::takeDamagedLines()
{
    QList<qint64> lines;
    lines.swap(m_damagedLines);
    return lines;
}

void LogParser::damagedRow()
{
    ++m_damaged;
    if (m_damagedLines.size() < NamedDamagedLines)
        m_damagedLines << m_line;
}

bool LogParser::header(const char *begin, const char *end)
{
    std::array<Field, MostFields> fields;
    std::array<std::string, MostFields> unquoted;
    const int count = splitFields(begin, end, fields, unquoted);
    if (count < 0)
        return false;
    static const char *const names[ColumnCount] = {"utc",      "station",  "port",  "temp1_°C",
                                                   "temp2_°C", "temp3_°C", "status"};
    std::array<int, ColumnCount> column;
    column.fill(-1);
    for (int i = 0; i < count; ++i) {
        for (int c = 0; c < ColumnCount; ++c) {
            if (fields[std::size_t(i)].is(names[c]))
                column[std::size_t(c)] = i;
        }
    }
    // The port may be missing; every other column is needed, and the first is the time.
    for (int c = 0; c < ColumnCount; ++c) {
        if (c != Port && column[std::size_t(c)] < 0)
            return false;
    }
    if (column[Utc] != 0)
        return false;
    m_column = column;
    m_fieldCount = count;
    m_columnsKnown = true;
    return true;
}

bool LogParser::row(const char *begin, const char *end, TrendData &data)
{
    std::array<Field, MostFields> fields;
    std::array<std::string, MostFields> unquoted;
    if (splitFields(begin, end, fields, unquoted) != m_fieldCount)
        return false;
    const auto field = [&](Column c) -> const Field & {
        return fields[std::size_t(m_column[std::size_t(c)])];
    };

    TrendRow row;
    if (!parseUtc(field(Utc), row.utcMs))
        return false;
    int station = 0;
    const Field &stationField = field(Station);
    const qsizetype stationDigits = stationField.end - stationField.begin;
    if (stationDigits < 1 || stationDigits > 3 ||
        !digits(stationField.begin, int(stationDigits), station) || !Station::isAddress(station))
        return false;
    row.station = quint8(station);

    const Field &status = field(Status);
    const Column temps[] = {Temp1, Temp2, Temp3};
    if (status.is("ok")) {
        for (int c = 0; c < ChannelCount; ++c) {
            if (!parseTemperature(field(temps[c]), row.values[std::size_t(c)],
                                  row.error[std::size_t(c)]))
                return false;
        }
    } else {
        if (!gapReason(status))
            return false;
        for (const Column c : temps) {
            if (!field(c).empty())
                return false;
        }
        row.gap = QString::fromLatin1(status.begin, qsizetype(status.end - status.begin));
    }

    if (m_column[Port] >= 0) {
        // Every row of a log names the same port, mostly: the text is made once.
        const Field &port = field(Port);
        const qsizetype length = port.end - port.begin;
        if (m_portBytes.size() != length ||
            std::memcmp(m_portBytes.constData(), port.begin, std::size_t(length)) != 0) {
            m_portBytes = QByteArray(port.begin, length);
            m_port = QString::fromUtf8(m_portBytes);
        }
        row.port = m_port;
    }
    data.add(row);
    return true;
}
