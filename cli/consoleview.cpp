#include "consoleview.h"

#include "climessages.h"
#include "output.h"

void ConsoleView::appendMonitorLine(const QString &line)
{
    // The window's own line, CR LF and all.
    if (m_monitor)
        writeErr(line);
}

void ConsoleView::showMessage(const QString &text)
{
    writeErr(CliMessages::fromBox(text));
}
