#include "mainwindow.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    MainWindow window;
    window.centreOnScreen();
    window.show();
    // Closing the window ends the program; the window takes the port with it.
    return app.exec();
}
