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

// A field's designer name, and for a text box the caption the operator knows it by.
struct FieldNames
{
    const char *designerName;
    const char *caption = nullptr;
};
constexpr FieldNames fieldNames(TextField field)
{
    switch (field) {
    case TextField::addr:
        return {"addr", "站地址"};
    case TextField::fhGPRSaddr:
        return {"fhGPRSaddr", "站地址设置"};
    case TextField::zhsj:
        return {"zhsj", "温度更新时间(秒）"};
    case TextField::SNEDTIME:
        return {"SNEDTIME", "自动发送时间间隔（S）"};
    case TextField::TC:
        return {"TC", "实时温度"};
    case TextField::TC2:
        return {"TC2", "实时温度"};
    case TextField::TC3:
        return {"TC3", "实时温度"};
    }
    return {""};
}
constexpr FieldNames fieldNames(ChoiceField field)
{
    switch (field) {
    case ChoiceField::bt:
        return {"bt"};
    case ChoiceField::protocol:
        return {"protocol"};
    }
    return {""};
}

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
