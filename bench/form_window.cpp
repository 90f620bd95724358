// The reference for start-up and memory: the tool's own Designer form with its fonts and frame
// style, shown by a program that does nothing else (no serial port, no link, no commands). What
// the tool takes beyond it is what the tool itself adds to showing its window.
#include "framestyle.h"
#include "ui_mainwindow.h"
#include "windowfonts.h"

#include <QApplication>
#include <QGroupBox>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    registerSongTiSubstitute();
    QWidget window;
    Ui::MainWindow form;
    form.setupUi(&window);
    applyWindowFonts(window);
    auto *frameStyle = new FrameStyle;
    frameStyle->setParent(&window);
    for (QGroupBox *frame : window.findChildren<QGroupBox *>())
        frame->setStyle(frameStyle);
    form.Command5->setVisible(false);
    window.show();
    return app.exec();
}
