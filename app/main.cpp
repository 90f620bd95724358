#include "adaptermap.h"
#include "language.h"
#include "mainwindow.h"
#include "terminationsignals.h"
#include "windowoptions.h"
#include "windowprogram.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    useStartingConsole(argc);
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
