#pragma once

#include "mainwindow.h"
#include "pty.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTest>

// The real window, shown and active, with its message boxes recorded instead of blocking, and a
// private ports directory in which the test maps COM ports to devices of its own.
struct WindowDriver
{
    PortsDirectory ports;
    MainWindow w;
    QStringList messages;

    WindowDriver()
    {
        w.setMessageSink([this](const QString &text) { messages << text; });
        w.show();
        QApplication::setActiveWindow(&w);
    }

    template <typename T> T *get(const QString &name)
    {
        T *control = w.findChild<T *>(name);
        if (!control)
            qFatal("no control %s", qPrintable(name));
        return control;
    }
    QComboBox *combo(const QString &name) { return get<QComboBox>(name); }
    QPushButton *button(const QString &name) { return get<QPushButton>(name); }
    void click(const QString &name) { QTest::mouseClick(button(name), Qt::LeftButton); }
    // A click as the mouse makes it, through the window system: the window has the press first.
    void clickOnScreen(const QString &name)
    {
        QPushButton *target = button(name);
        QTest::mouseClick(w.windowHandle(), Qt::LeftButton, {},
                          target->mapTo(&w, target->rect().center()));
    }
    QString text(const QString &name) { return get<QLineEdit>(name)->text(); }
    void setText(const QString &name, const QString &text) { get<QLineEdit>(name)->setText(text); }

    // Opens COM3, mapped to `device`, with the port buttons as the operator does; true if it
    // opened without a message.
    bool open(const QString &device, int rate = 9600)
    {
        ports.map(3, device);
        combo(QStringLiteral("ComboPort"))->setEditText(QStringLiteral("COM3"));
        combo(QStringLiteral("Combt"))->setEditText(QString::number(rate));
        const qsizetype before = messages.size();
        click(QStringLiteral("cmdOpenPort"));
        return w.link().PortOpen() && messages.size() == before;
    }

    // The port controls as the operator sees them: E enabled, - disabled.
    QString portControls()
    {
        auto state = [](QWidget *widget) { return widget->isEnabled() ? 'E' : '-'; };
        return QStringLiteral("ComboPort %1 open %2 close %3")
            .arg(state(combo(QStringLiteral("ComboPort"))))
            .arg(state(button(QStringLiteral("cmdOpenPort"))))
            .arg(state(button(QStringLiteral("cmdClosePort"))));
    }

    // Chooses list entry `index` with the mouse in the drop-down list.
    void pick(QComboBox *box, int index)
    {
        box->showPopup();
        QAbstractItemView *list = box->view();
        QTRY_VERIFY(list->isVisible());
        const QRect entry = list->visualRect(list->model()->index(index, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, entry.center());
        QTRY_VERIFY(!list->isVisible());
    }

    // Replaces the box's text by typing, then moves the focus on (the box gives it up).
    void type(QComboBox *box, const QString &text)
    {
        box->setFocus();
        box->lineEdit()->selectAll();
        QTest::keyClicks(box->lineEdit(), text);
        get<QLineEdit>(QStringLiteral("TC"))->setFocus();
    }
};
