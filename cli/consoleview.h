#pragma once

#include "deviceview.h"
#include "linkview.h"

#include <QString>
#include <array>
#include <optional>

// What the window's controls are to the link and the transmitter's commands, on a terminal: the
// fields hold what the command line puts in them and what the reply decoders write, the monitor
// lines go to standard error when asked for, and every message box becomes a message there.
class ConsoleView : public LinkView, public DeviceView
{
public:
    explicit ConsoleView(bool monitor) : m_monitor(monitor) {}

    // LinkView: no port controls to set, and a stream is never cleared.
    void SetButtonState() override {}
    void clearMonitor() override {}
    void appendMonitorLine(const QString &line) override;
    // LinkView, DeviceView
    void showMessage(const QString &text) override;

    // DeviceView
    QString text(TextField field) const override { return m_texts[std::size_t(field)]; }
    void setText(TextField field, const QString &text) override
    {
        m_texts[std::size_t(field)] = text;
    }
    // A code is kept as it came, inside its list or not: there is no box to keep it in the list,
    // nor to keep the rate list off 43000, so the program can say what the transmitter holds.
    int selectedIndex(ChoiceField field) const override { return m_choices[std::size_t(field)]; }
    void select(ChoiceField field, int index) override { m_choices[std::size_t(field)] = index; }
    void setLampColor(quint32 bgr) override { m_lamp = bgr; }

    // The lamp's colour as the last reply set it, none before.
    std::optional<quint32> lampColor() const { return m_lamp; }

private:
    bool m_monitor;
    std::array<QString, std::size_t(TextField::TC3) + 1> m_texts;
    std::array<int, std::size_t(ChoiceField::protocol) + 1> m_choices = {-1, -1};
    std::optional<quint32> m_lamp;
};
