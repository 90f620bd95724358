#include "helplayout.h"

#include <QList>
#include <QStringList>

namespace {

bool isWide(char32_t c)
{
    // East Asian Wide and Fullwidth: what a terminal gives two columns.
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) ||
           (c >= 0x3041 && c <= 0x33FF) || (c >= 0x3400 && c <= 0x4DBF) ||
           (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

bool isOneOf(char32_t c, const char16_t *marks)
{
    for (; *marks; ++marks)
        if (c == *marks)
            return true;
    return false;
}

// Marks that a line does not start with, and those it does not end with.
bool closes(char32_t c)
{
    return isOneOf(c, u"，。、；：！？）」』】〉》”’…,.;:!?)]}");
}
bool opens(char32_t c)
{
    return isOneOf(c, u"（「『【〈《“‘([{");
}
// A full-width closing mark: a line may end after it whatever comes next.
bool endsAClause(char32_t c)
{
    return isOneOf(c, u"，。、；：！？）」』】〉》");
}

struct Word
{
    QString text;
    int columns = 0;
    bool spaceBefore = false;
};

// The pieces of one line of text between which it may break.
QList<Word> words(const QString &line)
{
    const QList<uint> chars = line.toUcs4();
    const auto narrowMark = [&chars](qsizetype i) {
        return i >= 0 && i < chars.size() && chars[i] != U' ' && !isWide(chars[i]);
    };
    // Wide characters that follow a narrow one without a space belong to its word ("主机:端口"),
    // up to a mark that ends a clause or opens one.
    QList<bool> inWord(chars.size(), false);
    for (qsizetype i = 0; i < chars.size(); ++i)
        inWord[i] = isWide(chars[i]) &&
                    (narrowMark(i - 1) || (i > 0 && isWide(chars[i - 1]) && inWord[i - 1] &&
                                           !endsAClause(chars[i - 1]) && !opens(chars[i - 1])));
    QList<Word> pieces;
    bool space = false;
    for (qsizetype i = 0; i < chars.size(); ++i) {
        const char32_t c = chars[i];
        if (c == U' ') {
            space = true;
            continue;
        }
        bool breaks = space || pieces.isEmpty();
        if (!breaks) {
            const char32_t before = chars[i - 1];
            breaks = !closes(c) && !opens(before) &&
                     (endsAClause(before) || (isWide(before) && isWide(c) && opens(c)) ||
                      (isWide(before) && isWide(c) && !inWord[i - 1]));
        }
        if (breaks) {
            pieces.append(Word{{}, 0, space && !pieces.isEmpty()});
            space = false;
        }
        pieces.last().text += QString::fromUcs4(&c, 1);
        pieces.last().columns += isWide(c) ? 2 : 1;
    }
    return pieces;
}

// The lines of `text`, the first at most `first` columns wide, the others `rest`.
QStringList wrapped(const QString &text, int first, int rest)
{
    QStringList lines;
    for (const QString &given : text.split(QLatin1Char('\n'))) {
        QString line;
        int used = 0;
        for (const Word &word : words(given)) {
            const int room = lines.isEmpty() ? first : rest;
            const int space = word.spaceBefore && used > 0 ? 1 : 0;
            if (used > 0 && used + space + word.columns > room) {
                lines << line;
                line.clear();
                used = 0;
            } else if (space) {
                line += QLatin1Char(' ');
                used += 1;
            }
            line += word.text;
            used += word.columns;
        }
        lines << line;
    }
    return lines;
}

QString indented(const QStringList &lines, int indent)
{
    QString out;
    for (const QString &line : lines)
        out += (line.isEmpty() ? QString() : QString(indent, QLatin1Char(' ')) + line) +
               QLatin1Char('\n');
    return out;
}

} // namespace

namespace HelpLayout {

int columns(const QString &text)
{
    int n = 0;
    for (const uint c : text.toUcs4())
        n += isWide(c) ? 2 : 1;
    return n;
}

QString paragraph(const QString &text, int indent, int width)
{
    return indented(wrapped(text, width - indent, width - indent), indent);
}

QString entry(const QString &term, const QString &text, int indent, int textColumn, int width)
{
    const QString head = QString(indent, QLatin1Char(' ')) + term;
    const int room = width - textColumn;
    if (text.isEmpty())
        return head + QLatin1Char('\n');
    if (columns(head) >= textColumn)
        return head + QLatin1Char('\n') + indented(wrapped(text, room, room), textColumn);
    QStringList lines = wrapped(text, room, room);
    const QString first = head + QString(textColumn - columns(head), QLatin1Char(' ')) +
                          lines.takeFirst() + QLatin1Char('\n');
    return first + indented(lines, textColumn);
}

} // namespace HelpLayout
