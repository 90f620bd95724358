#pragma once

#include "baudtable.h"
#include "deviceview.h"
#include "replykind.h"

#include <QString>
#include <QtGlobal>
#include <array>
#include <cstddef>
#include <iterator>

// The transmitter's settings, one row each: everything the window, the command line, the
// backups and the restore order know of a setting comes from its row. A row that lacks a part,
// or that clashes with another, stops the compile at the check below, with the reason.

// How much of its register a setting fills.
enum class Width : quint8
{
    Word,    // the whole register, 0 to 65535
    LowByte, // the low byte: written with a high byte of 0, read without looking at the high byte
};

// Where a setting's write comes in a restore: the ordinary settings first, then those that change
// how the transmitter talks or is reached, the rate last of all.
enum class RestoreStep : quint8
{
    Ordinary,
    Protocol,
    StationAddress, // the request's station follows it
    Rate,           // the line's rate follows it
};

// Whole numbers from `min` to `max`, both ends included.
struct FieldRange
{
    qint64 min;
    qint64 max;
};

// One value of a setting that takes a list of them. It is shown as a word where it has one (text
// and JSON), otherwise as `number`.
struct SettingCode
{
    quint16 code;                 // the register value
    qint32 number = 0;            // a rate, a protocol number
    const char *word = nullptr;   // "on"
    const char *json = nullptr;   // the word in JSON: "true"
    const char *button = nullptr; // the window's button that writes this code by itself, if any
    bool writable = true;         // false: the transmitter knows it, the tool never writes it
};

struct CodeList
{
    const SettingCode *codes = nullptr;
    std::size_t size = 0;

    constexpr const SettingCode *begin() const { return codes; }
    constexpr const SettingCode *end() const { return codes + size; }
    constexpr bool empty() const { return size == 0; }
    // The entry of `code`, or nullptr for a code outside the list.
    constexpr const SettingCode *find(quint16 code) const
    {
        for (const SettingCode &entry : *this)
            if (entry.code == code)
                return &entry;
        return nullptr;
    }
};

// The window's control that shows a setting and that its write takes the value from.
struct WindowField
{
    enum Kind : quint8
    {
        None,
        Text,   // a number in a text box
        Choice, // a code as the selected entry of a list box
        Lamp,   // a code as the lamp's colour (code × 255); each code is written by its own button
    };
    Kind kind = None;
    TextField text = TextField::addr;
    ChoiceField choice = ChoiceField::bt;
};

struct SettingRow
{
    ReplyKind kind = ReplyKind::None; // RequestKind while its read is awaited; names the setting
    const char *name = nullptr;       // on the command line, in JSON, in backups and reports
    quint16 reg = 0;
    Width width = Width::Word;
    FieldRange range{0, -1}; // a number's values; a setting with a list takes its codes
    CodeList codes;          // a setting that takes a list of values
    const char *readButton = nullptr;
    const char *writeButton = nullptr; // none where each code has a button of its own
    WindowField field;
    RestoreStep restore = RestoreStep::Ordinary;
    bool kept = true;                  // a backup holds it, a restore writes it
    const char *unit = nullptr;        // of the value as shown, in a backup: "s", "Bd"
    const char *description = nullptr; // for the help, in English (context "Settings")

    // This row with one part set.
    template <typename Part> constexpr SettingRow with(Part SettingRow::*part, Part value) const
    {
        SettingRow row = *this;
        row.*part = value;
        return row;
    }

    // The parts of a row, each named as the table gives it.
    constexpr SettingRow word(qint64 min, qint64 max) const
    {
        return with(&SettingRow::width, Width::Word).with(&SettingRow::range, FieldRange{min, max});
    }
    constexpr SettingRow lowByte(qint64 min, qint64 max) const
    {
        return with(&SettingRow::width, Width::LowByte)
            .with(&SettingRow::range, FieldRange{min, max});
    }
    template <std::size_t N>
    constexpr SettingRow oneOf(const std::array<SettingCode, N> &list) const
    {
        return with(&SettingRow::width, Width::LowByte)
            .with(&SettingRow::codes, CodeList{list.data(), N});
    }
    constexpr SettingRow readBy(const char *button) const
    {
        return with(&SettingRow::readButton, button);
    }
    constexpr SettingRow writtenBy(const char *button) const
    {
        return with(&SettingRow::writeButton, button);
    }
    constexpr SettingRow shownIn(TextField box) const
    {
        return with(&SettingRow::field, WindowField{WindowField::Text, box, ChoiceField::bt});
    }
    constexpr SettingRow shownIn(ChoiceField box) const
    {
        return with(&SettingRow::field, WindowField{WindowField::Choice, TextField::addr, box});
    }
    constexpr SettingRow shownByLamp() const
    {
        return with(&SettingRow::field, WindowField{WindowField::Lamp});
    }
    constexpr SettingRow restoredAs(RestoreStep step) const
    {
        return with(&SettingRow::restore, step);
    }
    constexpr SettingRow inUnit(const char *shownUnit) const
    {
        return with(&SettingRow::unit, shownUnit);
    }
    constexpr SettingRow describedAs(const char *text) const
    {
        return with(&SettingRow::description, text);
    }
    constexpr SettingRow notKept() const { return with(&SettingRow::kept, false); }

    // The values a write takes: a number's range, or from the lowest code to the highest.
    constexpr FieldRange values() const
    {
        if (codes.empty())
            return range;
        FieldRange all{codes.codes[0].code, codes.codes[0].code};
        for (const SettingCode &entry : codes) {
            all.min = entry.code < all.min ? entry.code : all.min;
            all.max = entry.code > all.max ? entry.code : all.max;
        }
        return all;
    }
    constexpr bool hasCodes() const { return !codes.empty(); }
};

constexpr SettingRow setting(ReplyKind kind, const char *name, quint16 reg)
{
    SettingRow row;
    row.kind = kind;
    row.name = name;
    row.reg = reg;
    return row;
}

// The measurements: read only, never kept. The command line reads the live ones by the name
// LiveTemperaturesName, as it reads a setting by its own.
inline constexpr char LiveTemperaturesName[] = "temps";
inline constexpr quint16 TemperatureRegister = 0x0000;      // the first channel, read by the probe
inline constexpr quint16 LiveTemperaturesRegister = 0x0028; // the three channels, 0x0028 to 0x002A
inline constexpr int LiveTemperatureCount = 3;

// The transmitter's rates by code: 43000 (code 8) is known to it and never set by the tool.
constexpr std::array<SettingCode, TransmitterRates.size()> rateCodes()
{
    std::array<SettingCode, TransmitterRates.size()> codes{};
    for (std::size_t i = 0; i < codes.size(); ++i) {
        codes[i].code = quint16(i);
        codes[i].number = TransmitterRates[i];
        codes[i].writable = int(i) != UnsupportedRateCode;
    }
    return codes;
}
inline constexpr std::array<SettingCode, TransmitterRates.size()> RateCodes = rateCodes();
inline constexpr std::array<SettingCode, 2> ProtocolCodes = {{{0, 1}, {1, 2}}};
// "on or off", as the switch is spoken of; each state is written by a button of its own.
inline constexpr std::array<SettingCode, 2> SwitchCodes = {{
    {1, 0, "on", "true", "Command19"},
    {0, 0, "off", "false", "Command22"},
}};

// In the order that the command line lists and reads them.
inline constexpr SettingRow SettingTable[] = {
    setting(ReplyKind::StationAddress, "address", 0x0001)
        .word(1, 247)
        .readBy("Command20")
        .writtenBy("Command21")
        .shownIn(TextField::fhGPRSaddr)
        .restoredAs(RestoreStep::StationAddress)
        .describedAs(QT_TRANSLATE_NOOP("Settings", "station address")),
    setting(ReplyKind::UpdateInterval, "interval", 0x0002)
        .word(0, 65535)
        .readBy("Command12")
        .writtenBy("Command16")
        .shownIn(TextField::zhsj)
        .inUnit("s")
        .describedAs(QT_TRANSLATE_NOOP("Settings", "temperature update interval (seconds)")),
    setting(ReplyKind::BaudRateCode, "baud", 0x0003)
        .oneOf(RateCodes)
        .readBy("Command7")
        .writtenBy("Command6")
        .shownIn(ChoiceField::bt)
        .restoredAs(RestoreStep::Rate)
        .inUnit("Bd")
        .describedAs(QT_TRANSLATE_NOOP("Settings", "the transmitter's baud rate")),
    setting(ReplyKind::AutoSendState, "autosend", 0x0004)
        .oneOf(SwitchCodes)
        .readBy("Command23")
        .shownByLamp()
        .describedAs(QT_TRANSLATE_NOOP("Settings", "automatic send (on or off)")),
    setting(ReplyKind::ProtocolCode, "protocol", 0x0006)
        .oneOf(ProtocolCodes)
        .readBy("Command24")
        .writtenBy("Command25")
        .shownIn(ChoiceField::protocol)
        .restoredAs(RestoreStep::Protocol)
        .describedAs(QT_TRANSLATE_NOOP("Settings", "automatic send protocol (1 or 2)")),
    setting(ReplyKind::AutoSendInterval, "send-interval", 0x0005)
        .lowByte(0, 255)
        .readBy("Command26")
        .writtenBy("Command27")
        .shownIn(TextField::SNEDTIME)
        .inUnit("s")
        .describedAs(QT_TRANSLATE_NOOP("Settings", "automatic send interval (seconds)")),
};
inline constexpr std::size_t SettingCount = std::size(SettingTable);

namespace SettingTableCheck {

// Not constexpr: a check that reaches it stops the compile, and the compiler quotes the reason.
inline void fault(const char *) {}
constexpr bool require(bool ok, const char *why)
{
    if (!ok)
        fault(why);
    return ok;
}

constexpr bool same(const char *a, const char *b)
{
    if (!a || !b)
        return a == b;
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// A name as typed on a command line and used as a JSON key: lower-case letters and hyphens.
constexpr bool plainName(const char *name)
{
    if (!name || !*name)
        return false;
    for (; *name; ++name)
        if (!((*name >= 'a' && *name <= 'z') || *name == '-'))
            return false;
    return true;
}

// True when the codes are written by buttons of their own.
constexpr bool codesWhole(const SettingRow &row)
{
    int withButton = 0;
    int writable = 0;
    for (const SettingCode &entry : row.codes) {
        require(entry.code <= 0xFF, "a code beyond the low byte");
        require((entry.word == nullptr) == (entry.json == nullptr),
                "a code with a word needs its JSON, and only such a one");
        require(row.codes.find(entry.code) == &entry, "a code given twice");
        for (const SettingCode &other : row.codes)
            require(&other == &entry || other.word == nullptr || entry.word == nullptr ||
                        !same(other.word, entry.word),
                    "two codes shown as one word");
        require(entry.word != nullptr || entry.number != 0 || row.codes.size == 1,
                "a code shown by neither word nor number");
        require(!entry.button || entry.writable, "a button for a code the tool does not write");
        withButton += entry.button ? 1 : 0;
        writable += entry.writable ? 1 : 0;
    }
    require(writable > 0, "a list of codes none of which is written");
    require(withButton == 0 || withButton == writable,
            "each code that is written needs its button, or none does");
    return withButton > 0;
}

constexpr bool rowWhole(const SettingRow &row)
{
    require(row.kind != ReplyKind::None && row.kind != ReplyKind::Probe &&
                row.kind != ReplyKind::LiveTemperatures,
            "a setting needs a reply kind of its own");
    require(plainName(row.name), "a setting needs a name of lower-case letters and hyphens");
    require(row.reg != TemperatureRegister &&
                (row.reg < LiveTemperaturesRegister ||
                 row.reg >= LiveTemperaturesRegister + LiveTemperatureCount),
            "a setting on a measurement's register");
    require(row.readButton != nullptr, "a setting needs the button that reads it");
    require(row.field.kind != WindowField::None, "a setting needs the window field it shows in");
    require(row.description != nullptr, "a setting needs its description for the help");
    if (row.hasCodes()) {
        require(row.range.min > row.range.max, "a setting with codes has no range of its own");
        require(row.field.kind != WindowField::Text, "a setting with codes is shown by a list");
        const bool ownButtons = codesWhole(row);
        require(ownButtons == (row.field.kind == WindowField::Lamp),
                "the lamp's codes, and only those, are written by buttons of their own");
        require(ownButtons == (row.writeButton == nullptr),
                "a setting needs one write button, or one for each code it writes");
    } else {
        require(row.field.kind == WindowField::Text, "a number is shown in a text box");
        require(row.range.min >= 0 && row.range.min <= row.range.max,
                "a number needs a range, lowest first");
        require(row.range.max <= (row.width == Width::Word ? 0xFFFF : 0xFF),
                "a range that does not fit the register");
        require(row.writeButton != nullptr, "a setting needs the button that writes it");
    }
    return true;
}

constexpr bool tableWhole()
{
    int stations = 0;
    int rates = 0;
    int kept = 0;
    for (std::size_t i = 0; i < SettingCount; ++i) {
        const SettingRow &row = SettingTable[i];
        rowWhole(row);
        stations += row.restore == RestoreStep::StationAddress ? 1 : 0;
        rates += row.restore == RestoreStep::Rate ? 1 : 0;
        kept += row.kept ? 1 : 0;
        for (std::size_t j = 0; j < i; ++j) {
            const SettingRow &other = SettingTable[j];
            require(other.kind != row.kind, "two settings with one reply kind");
            require(!same(other.name, row.name), "two settings with one name");
            require(other.reg != row.reg, "two settings on one register");
            require(!same(other.readButton, row.readButton) &&
                        !same(other.readButton, row.writeButton) &&
                        !same(other.writeButton, row.readButton) &&
                        (!row.writeButton || !same(other.writeButton, row.writeButton)),
                    "two settings with one button");
            require(row.field.kind == WindowField::Lamp || row.field.kind != other.field.kind ||
                        (row.field.kind == WindowField::Text
                             ? row.field.text != other.field.text
                             : row.field.choice != other.field.choice),
                    "two settings in one window field");
            require(row.field.kind != WindowField::Lamp || other.field.kind != WindowField::Lamp,
                    "two settings on the one lamp");
        }
        require(row.field.kind != WindowField::Text || row.field.text != TextField::addr,
                "the station field addr is the request's, no setting's");
    }
    require(stations == 1, "one setting is the station address the requests follow");
    require(rates == 1, "one setting is the rate the line follows");
    return kept > 0;
}

static_assert(tableWhole(), "the settings table is whole");

} // namespace SettingTableCheck

// The settings a backup keeps, in register order.
constexpr std::size_t keptCount()
{
    std::size_t n = 0;
    for (const SettingRow &row : SettingTable)
        n += row.kept ? 1 : 0;
    return n;
}
inline constexpr std::size_t KeptCount = keptCount();

// The row of the setting that `kind`'s read reads, or nullptr for a kind no setting has.
constexpr const SettingRow *findSettingRow(ReplyKind kind)
{
    for (const SettingRow &row : SettingTable)
        if (row.kind == kind)
            return &row;
    return nullptr;
}
// The same by register.
constexpr const SettingRow *settingAtRegister(quint16 reg)
{
    for (const SettingRow &row : SettingTable)
        if (row.reg == reg)
            return &row;
    return nullptr;
}
constexpr std::size_t settingIndex(const SettingRow &row)
{
    return std::size_t(&row - SettingTable);
}
// The one setting of a restore step that has one (the station address, the rate).
constexpr const SettingRow &settingFor(RestoreStep step)
{
    for (const SettingRow &row : SettingTable)
        if (row.restore == step)
            return row;
    return SettingTable[0];
}
// The setting that moves the station requests go to, and the one that moves the line's rate.
constexpr const SettingRow &stationSetting()
{
    return settingFor(RestoreStep::StationAddress);
}
constexpr const SettingRow &rateSetting()
{
    return settingFor(RestoreStep::Rate);
}

// A code as the command line shows it and `set` takes it, as text ("on", "19200") and as JSON
// ("true", "19200").
QString codeText(const SettingCode &code);
QString codeJson(const SettingCode &code);
