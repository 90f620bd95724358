#include "mainwindow.h"
#include "terminationsignals.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // SIGINT, SIGTERM and SIGHUP end the event loop; the window then goes and takes the port
    // with it, lock file and all.
    const TerminationSignals termination;
    MainWindow window;
    window.centreOnScreen();
    window.show();
    // Closing the window ends the program; the window takes the port with it.
    return app.exec();
}
