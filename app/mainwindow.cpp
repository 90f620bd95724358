#include "mainwindow.h"

#include "baudtable.h"
#include "commands.h"
#include "framestyle.h"
#include "language.h"
#include "numbers.h"
#include "readings.h"
#include "showreading.h"
#include "windowfonts.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QIcon>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <algorithm>
#include <limits>

MainWindow::MainWindow(QWidget *parent) : QWidget(parent)
{
    // Its texts are Chinese whatever the locale, those it shares with the command line (the
    // port's failures, the number checks) as well.
    Language::useChinese();
    registerSongTiSubstitute();
    setupUi(this);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(size());
    applyWindowFonts(*this);
    applyKeyboardRules();
    // Created after the frames, so it outlives them when the window's children go.
    auto *frameStyle = new FrameStyle;
    frameStyle->setParent(this);
    for (QGroupBox *frame : findChildren<QGroupBox *>())
        frame->setStyle(frameStyle);
    // Tab stops four digits apart keep the send line on one line of the monitor, its bytes in
    // even columns.
    txtMonitor->setTabStopDistance(
        QFontMetricsF(txtMonitor->font()).horizontalAdvance(QStringLiteral("0000")));
    txtMonitor->verticalScrollBar()->setAccessibleName(QStringLiteral("收发监视滚动条"));
    Command5->setVisible(false);
    findFields();
    setUpComboBoxes();
    // The first control of the tab order has the focus when the window opens.
    txtMonitor->setFocus();

    search.Timer2.setParent(this);
    search.Timer2.setObjectName(QStringLiteral("Timer2"));
    search.Timer2.setInterval(AutoSearch::TickMs);

    connectPortButtons();
    connectDeviceCommands();
    connectSearchButtons();
    // Deep in nested waits only these presses are dropped; typing, "停止" and the port buttons
    // always work.
    m_link.setStartsTransmission(
        [this](const QObject *control) { return m_sendingButtons.contains(control); });

    // Ready to use: the search's rate table, then the port controls as the (closed) port is.
    BaudTable = initArr_Long(QString::fromLatin1(BaudTableRates));
    SetButtonState();
}

void MainWindow::applyKeyboardRules()
{
    // Tab moves on from the monitor as from every other control.
    txtMonitor->setTabChangesFocus(true);
    // Return and keypad Enter press the focused button, as Space does.
    for (QPushButton *button : findChildren<QPushButton *>())
        button->setAutoDefault(true);
}

void MainWindow::setUpComboBoxes()
{
    for (QComboBox *box : {ComboPort, Combt, bt, protocol}) {
        // The box shows its initial text with no entry selected.
        const QString initial = box->currentText();
        box->setCompleter(nullptr);
        box->setCurrentIndex(-1);
        box->setEditText(initial);
        QLineEdit *edit = box->lineEdit();
        // A screen reader meets the box's text under the box's own name.
        edit->setAccessibleName(box->accessibleName());
        // The box's frame already pads the text; without the line edit's own two pixels a side
        // "COM10" to "COM20" stand whole in the narrow port box.
        edit->setTextMargins(-2, 0, -2, 0);
        // Qt would select an entry that matches the typed text when the box loses focus; typed
        // text is never a selection here.
        QObject::disconnect(edit, &QLineEdit::editingFinished, box, nullptr);
        // Typing drops the selection, so no stale entry stands behind the operator's text.
        connect(edit, &QLineEdit::textEdited, box, [box, edit](const QString &typed) {
            if (box->currentIndex() == -1)
                return;
            const int cursor = edit->cursorPosition();
            box->setCurrentIndex(-1);
            edit->setText(typed);
            edit->setCursorPosition(cursor);
        });
    }

    // bt never stays on 43000: not after its text changes, an entry is chosen (by the operator or
    // by a reply), or it loses the focus.
    connect(bt, &QComboBox::editTextChanged, this, &MainWindow::keep43000Away);
    connect(bt, &QComboBox::currentIndexChanged, this, &MainWindow::keep43000Away);
    bt->installEventFilter(this);
    bt->lineEdit()->installEventFilter(this);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut && (watched == bt || watched == bt->lineEdit()))
        keep43000Away();
    return QWidget::eventFilter(watched, event);
}

void MainWindow::keep43000Away()
{
    // The transmitter's rate list holds 43000 at code 8, which the tool does not support.
    if (bt->currentIndex() == UnsupportedRateCode)
        bt->setCurrentIndex(Rate9600Index);
}

void MainWindow::connectPortButtons()
{
    connect(cmdOpenPort, &QPushButton::clicked, this, &MainWindow::cmdOpenPort_Click);
    connect(cmdClosePort, &QPushButton::clicked, this, [this] { m_link.ClosePort(); });
}

// The request commands' buttons are bound here, one row of the command table each.
void MainWindow::connectDeviceCommands()
{
    for (const CommandRow &row : deviceCommands()) {
        if (&row == &commandRow(Request::Probe))
            continue; // the search sends it, connected below
        // findFields has made sure the form has it.
        QPushButton *button = findChild<QPushButton *>(QLatin1String(row.button));
        connect(button, &QPushButton::clicked, this,
                [this, &row] { runCommand(row, m_link, *this); });
        m_sendingButtons.insert(button);
    }
    registerReadings(m_link, [this](const Reading &reading) { showReading(reading); });
}

void MainWindow::connectSearchButtons()
{
    connect(Command1, &QPushButton::clicked, this, [this] {
        // A line whose rate is set on the device server cannot be searched from here.
        const QString fixed = SerialLink::rateFixedReason(ComboPort->currentText());
        if (fixed.isEmpty())
            m_search.start();
        else
            showMessage(fixed);
    });
    connect(Command4, &QPushButton::clicked, &m_search, &AutoSearch::stop);
    // Never visible, so never pressed: each attempt of the search sends the same probe itself.
    connect(Command5, &QPushButton::clicked, &m_search, &AutoSearch::probe);
    m_sendingButtons.insert(Command1);
}

void MainWindow::showReading(const Reading &reading)
{
    ::showReading(reading, *this, ReplyValue);
}

void MainWindow::clearForSearch()
{
    TC->setText(QStringLiteral(" "));
    select(ChoiceField::bt, 0);
    fhGPRSaddr->setText(QStringLiteral(" "));
}

void MainWindow::cmdOpenPort_Click()
{
    search.SearchIndex = Rate9600Index;
    const QString portText = ComboPort->currentText();
    const QString rateText = Combt->currentText();
    constexpr qint64 min = std::numeric_limits<qint32>::min();
    constexpr qint64 max = std::numeric_limits<qint32>::max();
    const NumberReading rate = readRoundedNumber(rateText, min, max);
    if (!rate.ok()) {
        // Zero and negative rates reach the port, which refuses them: the message names only
        // the rates that can work.
        showMessage(invalidNumberMessage(QStringLiteral("波特率"), rateText, rate.error, 1, max));
        return;
    }
    m_link.OpenPort(portText, qint32(rate.value));
}

void MainWindow::SetButtonState()
{
    ComboPort->setEnabled(!m_link.PortOpen());
    cmdOpenPort->setEnabled(!m_link.PortOpen());
    cmdClosePort->setEnabled(m_link.PortOpen());
}

void MainWindow::clearMonitor()
{
    txtMonitor->clear();
}

void MainWindow::appendMonitorLine(const QString &line)
{
    // Inserting at the end gives exactly the old text and the line, without re-setting it all.
    QTextCursor end(txtMonitor->document());
    end.movePosition(QTextCursor::End);
    end.insertText(line);
    // The newest line stands at the bottom of the view. Every line ends with CR LF, so the
    // text's own last line is empty; scrolling to it would push the send line of a search
    // attempt out of the three lines the box shows.
    QScrollBar *bar = txtMonitor->verticalScrollBar();
    const bool endsEmpty = txtMonitor->document()->lastBlock().text().isEmpty();
    bar->setValue(std::max(0, bar->maximum() - (endsEmpty ? 1 : 0)));
}

QString MainWindow::monitorText() const
{
    return txtMonitor->toPlainText().replace(QLatin1Char('\n'), QLatin1String("\r\n"));
}

void MainWindow::showMessage(const QString &text)
{
    if (m_messageSink) {
        m_messageSink(text);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, windowTitle(), text, QMessageBox::Ok, this);
    // Typed text stands in many boxes: "<b>" is shown as typed, never taken for markup.
    box.setTextFormat(Qt::PlainText);
    // Some desktop themes give dialog buttons pictures; this box shows none at all.
    box.button(QMessageBox::Ok)->setIcon(QIcon());
    box.exec();
}

bool MainWindow::messageShowing() const
{
    return QApplication::activeModalWidget() != nullptr;
}

QLineEdit *MainWindow::textBox(TextField field) const
{
    return m_textBoxes.at(field);
}

QComboBox *MainWindow::choiceBox(ChoiceField field) const
{
    return m_choiceBoxes.at(field);
}

void MainWindow::findFields()
{
    // The controls the requests read and the readings are shown in, found by their designer
    // names: a field that the settings table names and the form lacks stops the start.
    const auto need = [this](const char *kind, const char *name) {
        QWidget *widget = findChild<QWidget *>(QLatin1String(name));
        if (!widget || !widget->inherits(kind))
            qFatal("the window's form has no %s named %s", kind, name);
        return widget;
    };
    const auto text = [&](TextField field) {
        m_textBoxes[field] =
            static_cast<QLineEdit *>(need("QLineEdit", fieldNames(field).designerName));
    };
    const auto choice = [&](ChoiceField field) {
        m_choiceBoxes[field] =
            static_cast<QComboBox *>(need("QComboBox", fieldNames(field).designerName));
    };
    for (TextField own : {TextField::addr, TextField::TC, TextField::TC2, TextField::TC3})
        text(own);
    for (const SettingRow &setting : SettingTable) {
        if (setting.field.kind == WindowField::Text)
            text(setting.field.text);
        if (setting.field.kind != WindowField::Choice)
            continue;
        choice(setting.field.choice);
        // The list's entries are the setting's codes, code n at index n.
        const int entries = m_choiceBoxes[setting.field.choice]->count();
        if (entries != int(setting.values().max + 1))
            qFatal("the window's list %s has %d entries, setting %s has codes 0 to %lld",
                   fieldNames(setting.field.choice).designerName, entries, setting.name,
                   setting.values().max);
    }
    for (const CommandRow &row : deviceCommands())
        need("QPushButton", row.button);
}

QString MainWindow::text(TextField field) const
{
    return textBox(field)->text();
}

void MainWindow::setText(TextField field, const QString &text)
{
    textBox(field)->setText(text);
}

int MainWindow::selectedIndex(ChoiceField field) const
{
    return choiceBox(field)->currentIndex();
}

void MainWindow::select(ChoiceField field, int index)
{
    QComboBox *box = choiceBox(field);
    if (index >= 0 && index < box->count()) {
        box->setCurrentIndex(index);
        return;
    }
    box->setCurrentIndex(-1);
    box->setEditText(QString::number(index));
}

void MainWindow::setLampColor(quint32 bgr)
{
    autosenden->setColor(bgr);
}

void MainWindow::centreOnScreen()
{
    const QScreen *where = screen();
    if (!where)
        return;
    const QRect area = where->availableGeometry();
    // Until a window manager has put its frame on, the window is all there is to centre.
    const QSize whole = frameGeometry().size();
    move(area.topLeft() +
         QPoint((area.width() - whole.width()) / 2, (area.height() - whole.height()) / 2));
    m_centreWhenFramed = whole == size();
}

bool MainWindow::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    // A window manager puts its frame on only after the window is shown: the whole is centred
    // again once the frame is there, before the operator has seen it anywhere else.
    // The members' children send events before the flag is made; only the later moves and
    // activations read it.
    const QEvent::Type type = event->type();
    if ((type == QEvent::Move || type == QEvent::WindowActivate) && m_centreWhenFramed &&
        frameGeometry().size() != size())
        centreOnScreen();
    return handled;
}
