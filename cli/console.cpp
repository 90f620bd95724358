#include "console.h"

#include "climessages.h"

#include <cstdio>

namespace {

void write(FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

void writeOut(const QString &text)
{
    write(stdout, text);
}

void writeErr(const QString &text)
{
    write(stderr, text);
}

void Console::appendMonitorLine(const QString &line)
{
    // The window's own line, CR LF and all.
    if (m_monitor)
        writeErr(line);
}

void Console::showMessage(const QString &text)
{
    writeErr(CliMessages::fromBox(text));
}
