#pragma once

#include <QString>
#include <QtGlobal>

// The window's controls that the requests read and that readings are shown in.
enum class TextField
{
    addr,
    fhGPRSaddr,
    zhsj,
    SNEDTIME,
    TC,
    TC2,
    TC3
};
enum class ChoiceField
{
    bt,
    protocol
};

class DeviceView
{
public:
    virtual ~DeviceView() = default;

    virtual QString text(TextField field) const = 0;
    virtual void setText(TextField field, const QString &text) = 0;
    // -1 when no list entry is selected (also while the operator's typed text stands there).
    virtual int selectedIndex(ChoiceField field) const = 0;
    // Selects entry `index` as an operator's pick would (the bt box's 43000 rule runs). An index
    // outside the list selects nothing and shows the number as the box's text.
    virtual void select(ChoiceField field, int index) = 0;
    // Fill colour of the automatic-send lamp, 0x00BBGGRR.
    virtual void setLampColor(quint32 bgr) = 0;
    // A modal box with an OK button; returns when the operator has closed it.
    virtual void showMessage(const QString &text) = 0;
};
