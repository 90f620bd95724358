/*
 * Reads decimal text into whole numbers within a range. scanNumber() splits the text into sign and
 * digits and notes where it stopped; roundScanned() rounds the result and checks the range. Both
 * readers go through these two and differ in strictness: readRoundedNumber() wants the whole
 * trimmed text to be a number, while readLeadingNumber() ignores what follows the number.
 */
#include "numbers.h"

#include "numbermessages.h"

namespace {

bool isAsciiDigit(QChar c)
{
    // QChar::isDigit() would also take the digits of other scripts.
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

struct Scan
{
    bool negative = false;
    QString whole;    // digits before the point
    QString fraction; // digits after it
    // Where scanning stopped; short of the text's size, something follows the number.
    qsizetype end = 0;

    bool hasDigits() const { return !whole.isEmpty() || !fraction.isEmpty(); }
};

Scan scanNumber(const QString &text, qsizetype pos)
{
    Scan scan;
    if (pos < text.size() && (text[pos] == QLatin1Char('-') || text[pos] == QLatin1Char('+'))) {
        scan.negative = text[pos] == QLatin1Char('-');
        ++pos;
    }
    while (pos < text.size() && isAsciiDigit(text[pos]))
        scan.whole += text[pos++];
    // Digits may be missing on either side of the point: "5." and ".5" both pass, and hasDigits()
    // turns down a lone point.
    if (pos < text.size() && text[pos] == QLatin1Char('.')) {
        ++pos;
        while (pos < text.size() && isAsciiDigit(text[pos]))
            scan.fraction += text[pos++];
    }
    scan.end = pos;
    return scan;
}

NumberReading roundScanned(const Scan &scan, qint64 min, qint64 max)
{
    QString whole = scan.whole;
    // Leading zeros must not count towards the 18 digits; the last digit stays, so "000" becomes
    // "0".
    while (whole.size() > 1 && whole.front() == QLatin1Char('0'))
        whole.remove(0, 1);
    // More than 18 digits cannot fit any range this program asks for.
    if (whole.size() > 18)
        return {NumberError::OutOfRange, 0};
    // Eighteen digits fit a qint64 with room to spare, so neither the conversion nor the rounding
    // step below can overflow.
    qint64 magnitude = whole.isEmpty() ? 0 : whole.toLongLong();

    if (!scan.fraction.isEmpty()) {
        const QChar first = scan.fraction.front();
        bool roundUp = first > QLatin1Char('5');
        // An exact half goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4, while 2.501 is
        // more than half and gives 3.
        if (first == QLatin1Char('5')) {
            bool moreThanHalf = false;
            for (qsizetype i = 1; i < scan.fraction.size() && !moreThanHalf; ++i)
                moreThanHalf = scan.fraction[i] != QLatin1Char('0');
            roundUp = moreThanHalf || (magnitude % 2 == 1);
        }
        if (roundUp)
            ++magnitude;
    }
    const qint64 value = scan.negative ? -magnitude : magnitude;
    // The range is checked after rounding: with a maximum of 10, 10.4 passes as 10 and 10.6 fails
    // as 11.
    if (value < min || value > max)
        return {NumberError::OutOfRange, value};
    return {NumberError::None, value};
}

} // namespace

QString shownInput(const QString &text)
{
    constexpr qsizetype Longest = 32;
    // A longer text keeps 31 characters, and the ellipsis makes 32.
    return text.size() <= Longest ? text : text.left(Longest - 1) + QChar(0x2026);
}

NumberReading readRoundedNumber(const QString &text, qint64 min, qint64 max)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {NumberError::Empty, 0};
    const Scan scan = scanNumber(trimmed, 0);
    if (!scan.hasDigits() || scan.end != trimmed.size())
        return {NumberError::NotANumber, 0};
    return roundScanned(scan, min, max);
}

NumberReading readLeadingNumber(const QString &text, qint64 min, qint64 max)
{
    qsizetype pos = 0;
    while (pos < text.size() && (text[pos] == QLatin1Char(' ') || text[pos] == QLatin1Char('\t')))
        ++pos;
    const Scan scan = scanNumber(text, pos);
    // Without digits the value is 0, still held to the range: a minimum of 1 makes it OutOfRange.
    if (!scan.hasDigits())
        return roundScanned(Scan{}, min, max);
    return roundScanned(scan, min, max);
}

QString invalidNumberMessage(const QString &field, const QString &text, NumberError error,
                             qint64 min, qint64 max)
{
    using namespace NumberMessages;
    QString reason;
    switch (error) {
    case NumberError::Empty:
        reason = numberMissing();
        break;
    case NumberError::NotANumber:
        reason = notANumber(text);
        break;
    case NumberError::OutOfRange:
        reason = numberOutOfRange(text);
        break;
    case NumberError::None:
        break;
    }
    return invalidNumber(field, reason, min, max);
}
