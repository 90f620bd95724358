#pragma once

#include "autosearch.h"
#include "deviceview.h"
#include "linkview.h"
#include "seriallink.h"
#include "ui_mainwindow.h"

#include <QSet>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <map>

class QComboBox;
class QLineEdit;
struct Reading;

// The one window: its controls keep their designer names. It is the view of the serial link
// and of the transmitter's commands and replies, and owns the port for the whole run.
class MainWindow : public QWidget, public LinkView, public DeviceView, private Ui::MainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);

    SerialLink &link() { return m_link; }

    // LinkView
    void SetButtonState() override;
    void clearMonitor() override;
    void appendMonitorLine(const QString &line) override;
    // LinkView, DeviceView: every message box of the window goes through here.
    void showMessage(const QString &text) override;
    bool messageShowing() const override;

    // DeviceView
    QString text(TextField field) const override;
    void setText(TextField field, const QString &text) override;
    int selectedIndex(ChoiceField field) const override;
    void select(ChoiceField field, int index) override;
    void setLampColor(quint32 bgr) override;

    // The monitor's text with CR LF line ends, as the program writes its lines.
    QString monitorText() const;

    // Replaces the modal box, for tests; an empty function restores it.
    void setMessageSink(std::function<void(const QString &)> sink)
    {
        m_messageSink = std::move(sink);
    }

    // Puts the window in the middle of its screen, the window manager's frame included: called
    // before the window is shown, it centres it again once the frame has come.
    void centreOnScreen();

    // Shows a reading of the transmitter's values in the fields.
    void showReading(const Reading &reading);

    // The auto-search's tick (Timer2, stopped until a search starts) and the rate it tries.
    SearchState search;
    // The last temperature decoded from a reply.
    float ReplyValue = 0;

private:
    void applyKeyboardRules();
    void setUpComboBoxes();
    void connectPortButtons();
    void connectDeviceCommands();
    void connectSearchButtons();
    void keep43000Away();
    void cmdOpenPort_Click();
    void clearForSearch();
    void findFields();
    QLineEdit *textBox(TextField field) const;
    QComboBox *choiceBox(ChoiceField field) const;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;

    SerialLink m_link{*this};
    AutoSearch m_search{
        {m_link, *this, [this](qint32 rate) { m_link.OpenPort(ComboPort->currentText(), rate); },
         [this] { clearForSearch(); }, [this](const Reading &reading) { showReading(reading); }},
        search};
    std::function<void(const QString &)> m_messageSink;
    // The buttons whose press puts a request on the line: the commands' and "自动查找".
    QSet<const QObject *> m_sendingButtons;
    bool m_centreWhenFramed = false;
    std::map<TextField, QLineEdit *> m_textBoxes;
    std::map<ChoiceField, QComboBox *> m_choiceBoxes;
};
