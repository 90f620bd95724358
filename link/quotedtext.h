#pragma once

#include <QString>

// How a backslash in text from outside is shown.
enum class Backslashes
{
    // Always as an escape of its own, "\\", so that an escape cannot be forged.
    Escaped,
    // As it stands where nothing else in the text needs an escape: on Windows it separates the
    // names of a path (C:\Logs\line1.csv), and a user reads back what was typed. A text that
    // has something else to escape is escaped whole, every backslash doubled, so that there, too,
    // an escape cannot be forged.
    Kept,
};

// The system's way: Kept on Windows, Escaped elsewhere.
Backslashes systemBackslashes();

// Text from outside (arguments, file names, link targets, lock files) as it may be shown on a
// terminal or in a listing: every character that a terminal or a line-oriented reader would act
// on is written as an escape. Those are the control characters (\n, \t, \e, \x07, ...), the
// invisible ones that reorder or hide text (U+202E, ...), line separators, a lone surrogate, and
// the backslash as `backslashes` says.
QString escapedText(const QString &text, Backslashes backslashes = systemBackslashes());

// Whether `text` is shown as it stands by escapedText.
bool isPrintableText(const QString &text, Backslashes backslashes = systemBackslashes());

// escapedText of at most `longest` characters of `text`; a longer text is cut there, and the cut
// says how long the whole was.
QString quotedText(const QString &text, qsizetype longest = 64,
                   Backslashes backslashes = systemBackslashes());
