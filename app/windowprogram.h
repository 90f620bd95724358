#pragma once

#include <cstdio>

class QCommandLineParser;
class QString;

// What the window programs (taven9, taven9-trend) share on their command line.

// Qt's own options, which QGuiApplication and QApplication read themselves (-platform NAME,
// -style NAME, -reverse, ...): hidden from the help, allowed, and those that take a value keep
// it.
void addQtOwnOptions(QCommandLineParser &parser);

// On Windows a window program has no console of its own: what its options print goes to the
// console of the prompt that started it, unless it is redirected. Does nothing elsewhere.
void useStartingConsole(int argc);

// Writes `text` in the locale's encoding and flushes it: false when it did not all go out (errno
// says why).
bool printText(FILE *stream, const QString &text);
