#include "adaptermap.h"
#include "language.h"
#include "mainwindow.h"
#include "terminationsignals.h"
#include "windowoptions.h"

#include <QApplication>

#ifdef Q_OS_WIN
#include <cstdio>
#include <windows.h>

namespace {

// A window program has no console of its own: what --help, --version and --ports print goes to
// the console of the prompt that started it, unless it is redirected.
void useStartingConsole(int argc)
{
    if (argc < 2 || GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) != FILE_TYPE_UNKNOWN ||
        !AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    std::freopen("CONOUT$", "w", stdout);
    std::freopen("CONOUT$", "w", stderr);
}

} // namespace
#endif

int main(int argc, char *argv[])
{
#ifdef Q_OS_WIN
    useStartingConsole(argc);
#endif
    if (const std::optional<int> status = runWindowOptions(argc, argv))
        return *status;
    QApplication app(argc, argv);
    // The window speaks Chinese whatever the locale.
    Language::useChinese();
    // Desktops match the window to its menu entry and icon by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral(TAVEN9_APP_ID));
    // SIGINT, SIGTERM and SIGHUP end the event loop; the window then goes and takes the port
    // with it, lock file and all.
    const TerminationSignals termination;
    // An adapter plugged in for the first time gets a COM number of its own.
    adaptersMappedAtStart();
    MainWindow window;
    window.centreOnScreen();
    window.show();
    // Closing the window ends the program; the window takes the port with it.
    return app.exec();
}
