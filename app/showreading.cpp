/*
 * Puts a decoded reply into the window's fields through DeviceView. showReading branches on the
 * reply's kind: temperatures pass through shownTemperature, and settings through showSetting,
 * which picks the control from the setting's row. A probe reply takes both paths, and a kind that
 * matches no branch changes nothing.
 */
#include "showreading.h"

#include "deviceview.h"
#include "readings.h"
#include "settingtable.h"

namespace {

QString shownTemperature(Temperature temperature, const QString &errorText, float &ReplyValue)
{
    return temperatureText(temperature.high(), temperature.low(), errorText, ReplyValue);
}

} // namespace

void showSetting(const SettingRow &setting, quint16 value, DeviceView &window)
{
    switch (setting.field.kind) {
    case WindowField::Text:
        // The value is unsigned, so 65535 shows as "65535", not as -1.
        window.setText(setting.field.text, QString::number(value));
        break;
    case WindowField::Choice:
        window.select(setting.field.choice, value);
        break;
    case WindowField::Lamp:
        // 1 (on) gives red, 0 (off) black, as 0x00BBGGRR
        window.setLampColor(quint32(value) * 255);
        break;
    case WindowField::None:
        break;
    }
}

void showReading(const Reading &reading, DeviceView &window, float &ReplyValue)
{
    if (reading.kind == ReplyKind::LiveTemperatures) {
        const TextField boxes[] = {TextField::TC, TextField::TC2, TextField::TC3};
        const QString errorText = temperatureErrorText();
        // Boxes and temperatures pair by index, and the conversions share ReplyValue, so TC3's
        // comes last.
        for (std::size_t i = 0; i < 3; ++i)
            window.setText(boxes[i],
                           shownTemperature(reading.temperatures[i], errorText, ReplyValue));
    } else if (reading.kind == ReplyKind::Probe) {
        // The search shows what it found: the temperature, the station address and the rate.
        window.setText(TextField::TC,
                       shownTemperature(reading.temperatures[0], probeErrorText(), ReplyValue));
        for (const SettingRow *found : {&stationSetting(), &rateSetting()})
            showSetting(*found, reading.value(*found), window);
    } else if (const SettingRow *setting = findSettingRow(reading.kind)) {
        // findSettingRow gives null for a kind without a row, so the dereference stays inside this
        // condition.
        showSetting(*setting, reading.value(*setting), window);
    }
}
