#pragma once

#include <QString>

class DeviceView;
struct Reading;
struct SettingRow;

// The probe's error text stands behind a space.
inline QString probeErrorText()
{
    return QStringLiteral(" 错误");
}

// Shows `reading` in the window's fields: temperatures as text (each converted through
// byte_to_Integer into `ReplyValue`), numbers in decimal, codes as the selection of their list
// (an unknown one selects nothing and shows the number), the automatic-send code as the lamp's
// colour.
void showReading(const Reading &reading, DeviceView &window, float &ReplyValue);
// One setting's value in the field its row names.
void showSetting(const SettingRow &setting, quint16 value, DeviceView &window);
