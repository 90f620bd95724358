#include "commandline.h"
#include "mainwindow.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    if (const std::optional<int> status = runCommandLine(argc, argv))
        return *status;
    QApplication app(argc, argv);
    // Desktops match the window to its menu entry and icon by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral(TAVEN9_APP_ID));
    MainWindow window;
    window.centreOnScreen();
    window.show();
    // Closing the window ends the program; the window takes the port with it.
    return app.exec();
}
