#include "showreading.h"

#include "deviceview.h"
#include "readings.h"

namespace {

QString shownTemperature(Temperature temperature, const QString &errorText, float &ReplyValue)
{
    return temperatureText(temperature.high(), temperature.low(), errorText, ReplyValue);
}

} // namespace

void showReading(const Reading &reading, DeviceView &window, float &ReplyValue)
{
    switch (reading.kind) {
    case ReplyKind::LiveTemperatures: {
        const TextField boxes[] = {TextField::TC, TextField::TC2, TextField::TC3};
        for (std::size_t i = 0; i < 3; ++i)
            window.setText(boxes[i], shownTemperature(reading.temperatures[i],
                                                      temperatureErrorText(), ReplyValue));
        break;
    }
    case ReplyKind::UpdateInterval:
        window.setText(TextField::zhsj, QString::number(reading.updateInterval));
        break;
    case ReplyKind::StationAddress:
        window.setText(TextField::fhGPRSaddr, QString::number(reading.stationAddress));
        break;
    case ReplyKind::BaudRateCode:
        window.select(ChoiceField::bt, reading.baudRateCode);
        break;
    case ReplyKind::AutoSendState:
        // 1 (on) gives red, 0 (off) black, as 0x00BBGGRR
        window.setLampColor(quint32(reading.autoSendCode) * 255);
        break;
    case ReplyKind::ProtocolCode:
        window.select(ChoiceField::protocol, reading.protocolCode);
        break;
    case ReplyKind::AutoSendInterval:
        window.setText(TextField::SNEDTIME, QString::number(reading.autoSendInterval));
        break;
    case ReplyKind::Probe:
        window.setText(TextField::TC,
                       shownTemperature(reading.temperatures[0], probeErrorText(), ReplyValue));
        window.setText(TextField::fhGPRSaddr, QString::number(reading.stationAddress));
        window.select(ChoiceField::bt, reading.baudRateCode);
        break;
    case ReplyKind::None:
        break;
    }
}
