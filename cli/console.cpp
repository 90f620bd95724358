#include "console.h"

#include "climessages.h"
#include "output.h"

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
