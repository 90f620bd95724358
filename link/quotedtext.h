#pragma once

#include <QString>

// Text from outside (arguments, file names, link targets, lock files) as it may be shown on a
// terminal or in a listing: every character that a terminal or a line-oriented reader would act
// on is written as an escape. Those are the control characters (\n, \t, \e, \x07, ...), the
// invisible ones that reorder or hide text (U+202E, ...), line separators, a lone surrogate, and
// the backslash itself, so that an escape cannot be forged.
QString escapedText(const QString &text);

// Whether `text` is shown as it stands by escapedText.
bool isPrintableText(const QString &text);

// escapedText of at most `longest` characters of `text`; a longer text is cut there, and the cut
// says how long the whole was.
QString quotedText(const QString &text, qsizetype longest = 64);
