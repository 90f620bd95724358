/*
 * Rewrites text code point by code point so that hidden characters, and backslashes where asked
 * for, come out as escapes. The test for hidden characters and the rewriting share one walk over
 * the UTF-16 units, so both see the same characters. quotedText cuts before it escapes, which
 * keeps a cut from splitting an escape.
 */
#include "quotedtext.h"

#include <QCoreApplication>

namespace {

bool isHidden(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    // Surrogate pairs arrive joined, so this category means a lone one.
    case QChar::Other_Surrogate:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

QString escape(char32_t c)
{
    switch (c) {
    case '\a':
        return QStringLiteral("\\a");
    case '\b':
        return QStringLiteral("\\b");
    case '\t':
        return QStringLiteral("\\t");
    case '\n':
        return QStringLiteral("\\n");
    case '\v':
        return QStringLiteral("\\v");
    case '\f':
        return QStringLiteral("\\f");
    case '\r':
        return QStringLiteral("\\r");
    case 0x1B:
        return QStringLiteral("\\e");
    case '\\':
        return QStringLiteral("\\\\");
    default:
        break;
    }
    if (c < 0x100)
        return QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'));
    return QStringLiteral("\\u{%1}").arg(uint(c), 4, 16, QLatin1Char('0'));
}

// Calls `each` with every code point of `text` and its length in UTF-16 units; a lone surrogate
// is a code point of its own.
template <typename Each> void forEachCodePoint(const QString &text, Each each)
{
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            each(QChar::surrogateToUcs4(c, text[i + 1]), 2);
            i += 2;
        } else {
            each(char32_t(c.unicode()), 1);
            ++i;
        }
    }
}

bool hasHidden(const QString &text)
{
    bool hidden = false;
    forEachCodePoint(text, [&hidden](char32_t c, qsizetype) { hidden = hidden || isHidden(c); });
    return hidden;
}

} // namespace

Backslashes systemBackslashes()
{
#ifdef Q_OS_WIN
    return Backslashes::Kept;
#else
    return Backslashes::Escaped;
#endif
}

QString escapedText(const QString &text, Backslashes backslashes)
{
    if (backslashes == Backslashes::Kept && !hasHidden(text))
        return text;
    QString shown;
    shown.reserve(text.size());
    qsizetype at = 0;
    forEachCodePoint(text, [&](char32_t c, qsizetype units) {
        // Under Kept the loop is reached because something is hidden, so C:\a with a line feed
        // behind it becomes C:\\a\n.
        if (c == '\\' || isHidden(c))
            shown += escape(c);
        else
            shown += text.mid(at, units);
        at += units;
    });
    return shown;
}

bool isPrintableText(const QString &text, Backslashes backslashes)
{
    // Mirrors the tests in escapedText; a change to one needs the other.
    return !hasHidden(text) &&
           (backslashes == Backslashes::Kept || !text.contains(QLatin1Char('\\')));
}

QString quotedText(const QString &text, qsizetype longest, Backslashes backslashes)
{
    if (text.size() <= longest)
        return escapedText(text, backslashes);
    // With 64, a high surrogate at index 63 moves the cut to 63. A text over the limit needs
    // `longest` of at least 1, as the unit before the cut is read.
    qsizetype cut = longest;
    // A pair of surrogates stays whole.
    if (text[cut - 1].isHighSurrogate())
        --cut;
    return escapedText(text.left(cut), backslashes) +
           QCoreApplication::translate("QuotedText", "… (%1 characters in all)").arg(text.size());
}
