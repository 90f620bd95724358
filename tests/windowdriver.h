#pragma once

#include "mainwindow.h"
#include "pty.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTest>

// The real window, shown, with its message boxes recorded instead of blocking, and a private
// ports directory in which the test maps COM ports to devices of its own.
struct WindowDriver
{
    PortsDirectory ports;
    MainWindow w;
    QStringList messages;

    WindowDriver()
    {
        w.setMessageSink([this](const QString &text) { messages << text; });
        w.show();
    }

    template <typename T> T *get(const char *name)
    {
        T *control = w.findChild<T *>(QLatin1String(name));
        if (!control)
            qFatal("no control %s", name);
        return control;
    }
    void click(const char *name) { QTest::mouseClick(get<QPushButton>(name), Qt::LeftButton); }
    QString text(const char *name) { return get<QLineEdit>(name)->text(); }
    void setText(const char *name, const QString &text) { get<QLineEdit>(name)->setText(text); }

    // Opens COM3, mapped to `device`, with the port buttons as the operator does.
    bool open(const QString &device, int rate = 9600)
    {
        ports.map(3, device);
        get<QComboBox>("ComboPort")->setEditText(QStringLiteral("COM3"));
        get<QComboBox>("Combt")->setEditText(QString::number(rate));
        const qsizetype before = messages.size();
        click("cmdOpenPort");
        return w.link().portOpen() && messages.size() == before;
    }

    // The port controls as the operator sees them: E enabled, - disabled.
    QString portControls()
    {
        auto state = [](QWidget *widget) { return widget->isEnabled() ? 'E' : '-'; };
        return QStringLiteral("ComboPort %1 open %2 close %3")
            .arg(state(get<QComboBox>("ComboPort")))
            .arg(state(get<QPushButton>("cmdOpenPort")))
            .arg(state(get<QPushButton>("cmdClosePort")));
    }
};
