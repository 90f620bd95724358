#pragma once

#include <QString>

// Help for a terminal, in the English or the Chinese of the locale: a term (an option, a command)
// with its text in a column beside it, the text wrapped to the width of the help. Lines break at
// spaces, and between two Chinese characters unless they continue a word ("主机:端口"), never
// before a closing mark ("，", "）") nor after an opening one; a wide character takes two
// columns.
namespace HelpLayout {

// The widest a line of help may be, in columns.
inline constexpr int Width = 95;

// The columns that `text` takes on a terminal.
int columns(const QString &text);

// `text` wrapped so that no line, `indent` spaces included, is wider than `width`; a line end
// in `text` is kept as one. Every line ends in a line end.
QString paragraph(const QString &text, int indent, int width = Width);

// `term` at `indent`, its text from column `textColumn` on, wrapped as paragraph() does; a term
// too long to leave a space before that column has its text start on the next line.
QString entry(const QString &term, const QString &text, int indent, int textColumn,
              int width = Width);

} // namespace HelpLayout
