#pragma once

#include "framing.h"
#include "replykind.h"
#include "settingtable.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QtGlobal>
#include <array>
#include <optional>

// A temperature register: tenths of a degree, signed; -2048 is the transmitter's error value.
struct Temperature
{
    static constexpr qint16 ErrorValue = -2048;

    qint16 tenths = 0;

    bool isError() const { return tenths == ErrorValue; }
    quint8 high() const { return quint8(quint16(tenths) >> 8); }
    quint8 low() const { return quint8(quint16(tenths) & 0xFF); }
};

// What the registers of one read mean. `kind` says which read it answers and so which members it
// holds: the live temperatures all three temperatures; each setting's read its own value; the
// probe its five registers (the first temperature, then the settings on registers 0x0001 to
// 0x0004). A setting's value is its register as read: a byte-wide one (a code) the low byte as it
// came, inside its list or not.
struct Reading
{
    ReplyKind kind = ReplyKind::None;
    std::array<Temperature, 3> temperatures{};
    std::array<quint16, SettingCount> settings{}; // in the order of the settings table

    quint16 value(const SettingRow &setting) const { return settings[settingIndex(setting)]; }
    // The value of the setting that the read of `setting` reads.
    quint16 value(ReplyKind setting) const { return value(*findSettingRow(setting)); }
};

// The reading of `reply` for the read that sets `kind`, or nothing when the reply does not fit
// that read (function 03, a byte count of twice the registers read, the bytes all there) or no
// read sets `kind`: an exception reply, a short one or a late answer to a read of another size.
// A late answer to a read of the same size fits: a one-register reply to an earlier read is
// read as the setting of the read in force. `framing`: the line's, which says whether a CRC
// stands behind the registers.
std::optional<Reading> readReply(ReplyKind kind, const QByteArray &reply,
                                 Framing framing = Framing::Rtu);

// Two register bytes, high first, as a signed 16-bit number.
void byte_to_Integer(float &Nums, quint8 a, quint8 B);

// The temperature in degrees with at most one decimal, or `errorText` for the error value.
QString temperatureText(Temperature temperature, const QString &errorText);
// The same for register bytes `high` and `low`; leaves the value read in `ReplyValue`.
QString temperatureText(quint8 high, quint8 low, const QString &errorText, float &ReplyValue);

inline QString temperatureErrorText()
{
    return QCoreApplication::translate("Readings", "error");
}
