/*
 * Turns the program's arguments into checked options and writes the help text, both driven by one
 * static table of options. An entry in that table holds one or more uses, which tie the option to
 * certain commands and give its value, its help and the function that stores it in CliOptions.
 * Parsing looks ahead for the command word, since that decides which use applies, then reads the
 * arguments from left to right and hands the operands to the command. Rules that span several
 * options are checked last, once the command is known. The first mistake found ends the parse with
 * a message to print.
 */
#include "commandline.h"

#include "baudtable.h"
#include "clicommands.h"
#include "climessages.h"
#include "helplayout.h"
#include "linetiming.h"
#include "networkaddress.h"
#include "plantmessages.h"
#include "portmap.h"
#include "settings.h"
#include "station.h"

#ifdef TAVEN9_MQTT
#include "mqtturl.h"
#endif

#include <QCoreApplication>
#include <QRegularExpression>
#include <algorithm>
#include <optional>
#include <type_traits>

namespace {

// One day, the upper limit of --every, in the milliseconds that readSeconds returns.
constexpr qint64 MaxEveryMs = 86400 * 1000;
// The longest path the system opens.
constexpr qsizetype LongestPath = 4095;

// COMn with a port number that maps to a device, or a device's path (on Windows COMn also by its
// device name, \\.\COMn, and no path): anything else would only be refused when the port is
// opened.
bool isPortText(const QString &text)
{
#ifndef Q_OS_WIN
    // A path may not hold a NUL character, because the system's calls take paths as C strings, and
    // the name would end there and open something else. Whether the device exists is not looked at
    // here.
    if (text.startsWith(QLatin1Char('/')))
        return text.size() <= LongestPath && !text.contains(QChar(0));
#endif
    // A text that looks like a network address is judged as one and nothing else, so a malformed
    // address is refused here and does not go on to the COM pattern.
    if (looksLikeNetworkAddress(text))
        return parseNetworkAddress(text).ok();
    // Built once and kept, as compiling the pattern costs more than matching it. Case does not
    // matter, so com3 passes as COM3 does.
    static const QRegularExpression com(
        QRegularExpression::anchoredPattern(QStringLiteral("COM([0-9]+)")),
        QRegularExpression::CaseInsensitiveOption);
    // portNameOf runs before the match so that a port written by its device name is judged by the
    // same pattern. The --port entry stores the result of the same call, so what was checked here
    // is what the options keep.
    const QRegularExpressionMatch match = com.match(portNameOf(text));
    // The pattern accepts digits of any length, and the range is decided here: COM0 matches the
    // pattern but lies below 1 and is refused.
    return match.hasMatch() && readWholeNumber(match.captured(1), 1, HighestPort).has_value();
}

// What --port takes, and its help.
QString portWhat()
{
#ifdef Q_OS_WIN
    return QCoreApplication::translate("CliOptions",
                                       "COMn (n from 1 to %1, such as COM3; also by its device "
                                       "name, \\\\.\\COM3), or rfc2217://HOST:PORT, "
                                       "socket://HOST:PORT, modbus-tcp://HOST:PORT")
        .arg(HighestPort);
#else
    return QCoreApplication::translate(
               "CliOptions",
               "COMn (n from 1 to %1, such as COM3), a device's path starting with /, "
               "or "
               "rfc2217://HOST:PORT, socket://HOST:PORT, modbus-tcp://HOST:PORT")
        .arg(HighestPort);
#endif
}

QString portHelp()
{
#ifdef Q_OS_WIN
    return QCoreApplication::translate(
               "CliOptions",
               "the port: COMn (n from 1 to %1), the system's serial port of that number, also "
               "written as its device name \\\\.\\COMn; or a line over the network, "
               "rfc2217://HOST:PORT, socket://HOST:PORT, modbus-tcp://HOST:PORT (default COM1)")
        .arg(HighestPort);
#else
    return QCoreApplication::translate(
               "CliOptions",
               "the port: COMn (n from 1 to %1), looked up in the port map as the "
               "window "
               "does; or a device's path starting with /; or a line over the network, "
               "rfc2217://HOST:PORT, socket://HOST:PORT, modbus-tcp://HOST:PORT "
               "(default COM1)")
        .arg(HighestPort);
#endif
}

// The rates as text, for the messages and the help, and also as the list that --baud compares its
// value with.
QStringList portRates()
{
    QStringList rates;
    for (qint32 rate : TransmitterRates)
        rates << QString::number(rate);
    return rates;
}

// The rates the search can try: the window's search table.
QList<qint32> searchTable()
{
    return initArr_Long(QString::fromLatin1(BaudTableRates));
}

QString searchRatesText()
{
    QStringList rates;
    for (qint32 rate : searchTable())
        rates << QString::number(rate);
    return QCoreApplication::translate("CliOptions",
                                       "one or more of %1, separated by commas, each once")
        .arg(rates.join(QCoreApplication::translate("CliOptions", ", ")));
}

// Rates of the search table separated by commas, each once, in the order to try them.
std::optional<QList<qint32>> readRates(const QString &text)
{
    // Digits only: no sign, space or line end around a rate.
    static const QRegularExpression digits(QStringLiteral("\\A[0-9]{1,6}\\z"));
    // Taken once before the loop, because searchTable parses its text anew on each call.
    const QList<qint32> table = searchTable();
    QList<qint32> rates;
    for (const QString &part : text.split(QLatin1Char(','))) {
        // toInt gives 0 for a text that is no number and ignores white space around one, so its
        // result counts only together with the digits test below. For "9600,,19200" the middle
        // part is empty, fails that test and refuses the whole list.
        const qint32 rate = part.toInt();
        // One bad part refuses the entire list, so the caller never gets part of it: "9600,9600"
        // fails at its second part, because the rate is already in the result.
        if (!digits.match(part).hasMatch() || !table.contains(rate) || rates.contains(rate))
            return std::nullopt;
        rates << rate;
    }
    return rates;
}

// Seconds with at most three decimals, as milliseconds.
std::optional<qint64> readSeconds(const QString &text)
{
    // Both groups have a fixed largest length, so the numbers below cannot overflow. Digits are
    // required on both sides of a point: "1.5" and "1" match, ".5" and "1." do not.
    static const QRegularExpression form(
        QRegularExpression::anchoredPattern(QStringLiteral("([0-9]{1,5})(?:\\.([0-9]{1,3}))?")));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    // The decimals are padded with zeros on the right to three digits, which makes them
    // milliseconds: "1.5" gives 1 * 1000 + 500 = 1500, "0.05" gives 0 + 50 = 50. Without decimals
    // the second group is empty and becomes "000". Working in whole numbers avoids the rounding of
    // a floating-point value.
    const qint64 ms = match.captured(1).toLongLong() * 1000 +
                      match.captured(2).leftJustified(3, QLatin1Char('0')).toLongLong();
    // Five digits reach up to 99999 seconds, beyond the limit, so the range needs its own test.
    // "86400" is still taken and "86400.001" is not; 0 is allowed.
    if (ms > MaxEveryMs)
        return std::nullopt;
    return ms;
}

// The limits are filled in from the constants that takeStation checks against, so the message
// follows when those change.
QString stationWhat()
{
    return QCoreApplication::translate(
               "CliOptions",
               "a station address from %1 to %2 (%3 reaches every transmitter at once; %4 to %5 "
               "are reserved, but reach a unit that was set there)")
        .arg(Station::First)
        .arg(Station::Last)
        .arg(Station::Broadcast)
        .arg(Station::Last + 1)
        .arg(Station::LastReachable);
}

QString stationListWhat()
{
    return QCoreApplication::translate(
               "CliOptions",
               "station addresses from %1 to %2 separated by commas, such as 1,2,7 (%3 to %4 are "
               "reserved, but reach a unit that was set there; %5, every transmitter at once, "
               "only alone)")
        .arg(Station::First)
        .arg(Station::Last)
        .arg(Station::Last + 1)
        .arg(Station::LastReachable)
        .arg(Station::Broadcast);
}

// Narrower than what --address accepts: the broadcast address and the reserved ones cannot be
// handed out, and takeStationRange refuses them.
QString rangeWhat()
{
    return QCoreApplication::translate("CliOptions",
                                       "a range of station addresses A-B (%1 to %2, A not above B)")
        .arg(Station::First)
        .arg(Station::Last);
}

// One station for every command: 0 is every transmitter at once.
bool takeStation(CliOptions &o, const QString &value, QString &why)
{
    // Caught before the number is read, so that a list given to another command gets a message
    // naming the command that takes it, not the plain refusal of a bad number. A call from
    // takeStations never enters this branch, as it passes on texts without a comma only.
    if (value.contains(QLatin1Char(','))) {
        why = CliMessages::onlyFor(
            QCoreApplication::translate("CliOptions", "several station addresses in --address"),
            QLatin1String(command(CommandId::Watch).name));
        return false;
    }
    const std::optional<qint64> n =
        readWholeNumber(value, Station::Broadcast, Station::LastReachable);
    // `why` stays empty here, which makes parseCommandLine write the usual "takes ..." message
    // from stationWhat and the value.
    if (!n)
        return false;
    // The cast loses nothing as long as Station::LastReachable fits into eight bits.
    o.address = quint8(*n);
    // The list is replaced along with `address`, so that `address` stays its first entry. If
    // --address is given twice, the later one counts alone.
    o.addresses = {o.address};
    o.addressGiven = true;
    return true;
}

// Several stations, each once; station 0 alone only, as several replies to it would collide.
bool takeStations(CliOptions &o, const QString &value, QString &why)
{
    const QStringList parts = value.split(QLatin1Char(','));
    // A single station goes the common way, and that is why `watch --address 0` is accepted
    // although 0 is refused inside a list.
    if (parts.size() == 1)
        return takeStation(o, value, why);
    // Collected locally and copied to the options only when the whole list has passed, so a
    // refusal halfway leaves the options as they were.
    QList<quint8> stations;
    for (const QString &part : parts) {
        const std::optional<qint64> n =
            readWholeNumber(part, Station::Broadcast, Station::LastReachable);
        if (!n)
            return false;
        // Tested before the duplicates, so "0,0" is refused for the broadcast address at its first
        // part, not for naming a station twice.
        if (*n == Station::Broadcast) {
            why = QCoreApplication::translate(
                      "CliOptions",
                      "--address: station address %1 reaches every transmitter at once, and "
                      "cannot be one of several: \"%2\"")
                      .arg(Station::Broadcast)
                      .arg(quotedText(value));
            return false;
        }
        if (stations.contains(quint8(*n))) {
            why = QCoreApplication::translate("CliOptions",
                                              "--address names station address %1 twice: \"%2\"")
                      .arg(*n)
                      .arg(quotedText(value));
            return false;
        }
        stations << quint8(*n);
    }
    // The three fields change together: "1,2,7" leaves addresses at 1, 2, 7 and address at 1, so
    // code that looks at `address` alone sees the first station of the list.
    o.addresses = stations;
    o.address = stations.first();
    o.addressGiven = true;
    return true;
}

// "A-B": stations that a request can go to alone, the lower first.
bool takeStationRange(CliOptions &o, const QString &value, QString &)
{
    // Exactly one hyphen is allowed. "-1-5" splits into three parts, the first of them empty, and
    // is refused, and so is a lone "5".
    const QStringList ends = value.split(QLatin1Char('-'));
    if (ends.size() != 2)
        return false;
    const std::optional<qint64> first = readWholeNumber(ends[0], Station::First, Station::Last);
    const std::optional<qint64> last = readWholeNumber(ends[1], Station::First, Station::Last);
    // The two ends may be equal: "5-5" is a range of one station. "10-5" is refused rather than
    // turned round.
    if (!first || !last || *first > *last)
        return false;
    o.firstAddress = quint8(*first);
    o.lastAddress = quint8(*last);
    return true;
}

// The bounds are template arguments because OptionUse::what is a plain function pointer without
// parameters, so they cannot be passed when it is called. The same bounds have to be given to
// takeWhole in the table, or the message would promise another range than the one checked.
template <qint64 Min, qint64 Max> QString wholeNumberWhat()
{
    return CliMessages::wholeNumber(Min, Max);
}

// 32767 is the largest qint16, the type that CommonOptions::timeoutMs keeps. The bounds given to
// takeWhole for --timeout have to agree with this text.
QString msWhat()
{
    return QCoreApplication::translate("CliOptions", "milliseconds from 1 to 32767");
}

QString fileNameWhat()
{
    return QCoreApplication::translate("CliOptions", "a file name");
}

// The broker's URL, refused (never shown) when it holds a password.
bool takeMqttUrl(CliOptions &o, const QString &value, QString &why)
{
#ifdef TAVEN9_MQTT
    // The value is quoted in the error message only when `why` is empty, so a text in `why` is
    // what keeps the URL out of the message. Only the success of the parse is used here; the
    // options keep the URL as it was typed.
    if (!parseMqttUrl(value, why))
        return false;
    o.mqttUrl = value;
    return true;
#else
    // parseCommandLine refuses an unavailable option before it calls the option's taker, so in a
    // build without MQTT this branch only keeps the table the same for both builds.
    Q_UNUSED(o);
    Q_UNUSED(value);
    why = PlantMessages::mqttNotBuilt();
    return false;
#endif
}

// What the MQTT options say in a build without MQTT.
#ifdef TAVEN9_MQTT
constexpr QString (*MqttUnavailable)() = nullptr;
#else
// A non-null pointer marks the MQTT options as unavailable: the parser refuses them with this text
// and the help leaves them out. The entries themselves stay in the table, so they are still
// recognized and not called unknown.
constexpr QString (*MqttUnavailable)() = PlantMessages::mqttNotBuilt;
#endif

// The type of the value a member keeps: that of an optional's value.
template <typename T> struct Kept
{
    using Type = T;
};
// Lets takeWhole cast to the number inside the optional. For timeoutMs, a std::optional<qint16>,
// the type is qint16; for retries, a plain int, the general template above gives int.
template <typename T> struct Kept<std::optional<T>>
{
    using Type = T;
};

// A whole number from Min to Max, kept in `Member`.
template <auto Member, qint64 Min, qint64 Max>
bool takeWhole(CliOptions &o, const QString &value, QString &)
{
    // The member is written only when the value is in range, so a refused value leaves the default
    // alone. Min and Max have to fit the member's type, since the cast below does not check again:
    // 32767 fits the qint16 of timeoutMs, 2147483647 the qint64 of count.
    const std::optional<qint64> n = readWholeNumber(value, Min, Max);
    // decltype of `o.*Member` is a reference type, which would not match the optional's
    // specialization of Kept, so the reference is removed first.
    if (n)
        o.*Member = typename Kept<std::remove_reference_t<decltype(o.*Member)>>::Type(*n);
    return n.has_value();
}

// A switch: given, it sets `Member` to `On`.
template <auto Member, bool On = true> bool takeSwitch(CliOptions &o, const QString &, QString &)
{
    // On is false for an option that turns something off: --no-follow clears `follow`, which is
    // true by default.
    o.*Member = On;
    return true;
}

// A file the command reads or writes: any name but an empty one.
template <auto Member> bool takeFileName(CliOptions &o, const QString &value, QString &)
{
    // Stored before the test, which does no harm because a false return ends the parse. An empty
    // name can come from "--metrics=" or from an empty argument in quotes.
    o.*Member = value;
    return !value.isEmpty();
}

// One use of an option: the commands it serves (none: every command that no other use of it
// names), the value it takes and what that may be, its line in the help, and where it is kept.
struct OptionUse
{
    // Option::useFor returns the first use that names the command, so within one option a command
    // belongs in one use only; a second use naming it would never be reached.
    QList<CommandId> commands;
    const char *value = nullptr; // the value's name in the help; none: it takes no value
    // Has to be set wherever `value` is, as the parser calls it without a null test when a value
    // is absent or refused.
    QString (*what)() = nullptr; // what the value may be, for messages
    // Called for each use the help lists, without a null test. It is a function rather than a text
    // so that the translation is looked up when the help is written, not when the table is built.
    QString (*help)() = nullptr;
    // Keeps `value` in the options; false refuses it, with `why` said when it is not the
    // plain "takes `what`".
    bool (*take)(CliOptions &options, const QString &value, QString &why) = nullptr;
    // Checked after the whole command line has been read, so the option may stand anywhere on it.
    bool required = false; // the commands need it

    bool isCommon() const { return commands.isEmpty(); }
};

// One entry of the option table. The parser tells options and uses apart by their addresses, so
// code that needs to compare them has to take them from options() and not from a copy.
struct Option
{
    const char *name;
    const char *shortName = nullptr;
    // Never empty: useFor falls back on the first use when no command is known.
    QList<OptionUse> uses;
    // --help and --version do nothing but say what they say.
    ParsedCommandLine::Outcome outcome = ParsedCommandLine::Outcome::Run;
    // Why this build cannot do what it asks for (nullptr: it can): such an option is refused
    // with that text, and the help leaves it out.
    QString (*unavailable)() = nullptr;

    // The use that names `command`, else the one for every command; without a command, the
    // one for every command, else the first.
    const OptionUse *useFor(const Command *command) const
    {
        // Uses that name the command go before the common one, whatever their order in the list.
        // With --address, watch gets the use that takes a list of stations, while read falls
        // through to the common use with its single station.
        for (const OptionUse &use : uses)
            if (command && use.commands.contains(command->id))
                return &use;
        for (const OptionUse &use : uses)
            if (use.isCommon())
                return &use;
        // With a command, nullptr says that the option does not belong to it. Without one, a use
        // is still needed to read on; for --csv that is the one for scan, the first in its list.
        // The command's absence or its unknown name is then reported by takeCommand.
        return command ? nullptr : &uses.first();
    }
    // The commands that can take it, in the order of the command table.
    QStringList commandNames() const
    {
        // Built by asking useFor about each command, so an option with a common use lists them
        // all.
        QStringList names;
        for (const Command &c : commands())
            if (useFor(&c))
                names << QLatin1String(c.name);
        return names;
    }
    // What to say of a value given to it where it takes none: another command's use may take
    // one ("--csv FILE is only for watch").
    QString valueElsewhere() const
    {
        // For `scan --csv=log.csv` the use for scan takes no value, but the one for watch does,
        // and the result reads "--csv FILE is only for watch". For `--json=1` no use takes a
        // value, the loop ends without a result and the plain text below is returned.
        for (const OptionUse &other : uses) {
            if (!other.value)
                continue;
            QStringList names;
            // Compares addresses, which works because useFor returns pointers into this same list.
            // A command that has a use of its own is thereby left out of the common one.
            for (const Command &c : commands())
                if (useFor(&c) == &other)
                    names << QLatin1String(c.name);
            return CliMessages::onlyFor(term(other), CliMessages::choices(names));
        }
        return QCoreApplication::translate("CliOptions", "%1 takes no value")
            .arg(QLatin1String(name));
    }
    // In the help: "-h, --help", "--port PORT".
    QString term(const OptionUse &use) const
    {
        // Also used in messages, through valueElsewhere, so a change of the layout here shows
        // outside the help too.
        QString shown = QLatin1String(name);
        if (shortName)
            shown = QLatin1String(shortName) + QStringLiteral(", ") + shown;
        if (use.value)
            shown += QLatin1Char(' ') + QLatin1String(use.value);
        return shown;
    }
};

using Id = CommandId;

// Every option of the command line: the common ones first, then each command's own, in the order
// the help lists them.
const QList<Option> &options()
{
    // Built on the first call and never changed afterwards, so the pointers that findOption and
    // useFor return stay valid until the program ends. The lambdas capture nothing, which lets
    // them convert to the plain function pointers of OptionUse.
    static const QList<Option> table = {
        {"--port",
         nullptr,
         {{{},
           "PORT",
           portWhat,
           portHelp,
           [](CliOptions &o, const QString &value, QString &) {
               if (!isPortText(value))
                   return false;
               // Kept in the reduced form that isPortText matched, so the rest of the program does
               // not meet both spellings of one port.
               o.port = portNameOf(value);
               o.portGiven = true;
               return true;
           }}}},
        {"--baud",
         nullptr,
         {{{},
           "RATE",
           [] { return CliMessages::choices(portRates()); },
           [] {
               return QCoreApplication::translate(
                          "CliOptions",
                          "the baud rate the port is opened at (default 9600), one of: %1")
                   .arg(portRates().join(QLatin1Char(' ')));
           },
           [](CliOptions &o, const QString &value, QString &) {
               // The value has to equal one of the texts exactly, so "09600" and "+9600" are
               // refused although they name a listed number. After this test toInt cannot fail.
               if (!portRates().contains(value))
                   return false;
               o.rate = value.toInt();
               o.rateGiven = true;
               return true;
           }}}},
        {"--address",
         nullptr,
         {{{Id::Watch},
           "N",
           stationListWhat,
           [] {
               return QCoreApplication::translate(
                   "CliOptions",
                   "several station addresses separated by commas (such as 1,2,7), each "
                   "once");
           },
           takeStations},
          {{},
           "N",
           stationWhat,
           [] {
               return QCoreApplication::translate(
                          "CliOptions",
                          "the transmitter's station address, %1 to %2 (default %3, the broadcast "
                          "address: every transmitter answers it and takes a write to it); %4 to "
                          "%5 are reserved, but are taken, to reach a unit that another tool set "
                          "there and give it an address from %1 to %2")
                   .arg(Station::First)
                   .arg(Station::Last)
                   .arg(Station::Broadcast)
                   .arg(Station::Last + 1)
                   .arg(Station::LastReachable);
           },
           takeStation}}},
        {"--timeout",
         nullptr,
         {{{},
           "MS",
           msWhat,
           [] {
               // Both figures are computed by the function that sets the default, so the help
               // cannot drift from it. With 19 bytes of 10 bits, twice the line time is 380 bits:
               // at 9600 baud that is 39.6 ms, rounded up to 40, giving 140; at 115200 baud it is
               // 3.3 ms, rounded up to 4, giving 104.
               return QCoreApplication::translate(
                          "CliOptions",
                          "milliseconds each request waits for its reply, 1 to 32767 (default: 100 "
                          "plus twice the time the request and the longest reply take on the line, "
                          "%1 at 9600 baud, %2 at 115200 baud)")
                   .arg(CliOptions::defaultTimeoutMs(9600))
                   .arg(CliOptions::defaultTimeoutMs(115200));
           },
           takeWhole<&CliOptions::timeoutMs, 1, 32767>}}},
        {"--retries",
         nullptr,
         {{{},
           "N",
           wholeNumberWhat<0, 100>,
           [] {
               // Counts the repeats and not the requests: with the default of 2, up to three
               // requests go out.
               return QCoreApplication::translate(
                   "CliOptions",
                   "how often the same request is sent again when no valid reply comes, 0 "
                   "to 100 (default 2)");
           },
           takeWhole<&CliOptions::retries, 0, 100>}}},
        {"--json",
         nullptr,
         {{{},
           nullptr,
           nullptr,
           [] {
               return QCoreApplication::translate(
                   "CliOptions", "one JSON object for each command (one a line for watch)");
           },
           takeSwitch<&CliOptions::json>}}},
        {"--monitor",
         nullptr,
         {{{},
           nullptr,
           nullptr,
           [] {
               return QCoreApplication::translate(
                   "CliOptions",
                   "writes the monitor's send, receive and search lines to standard error "
                   "as they are");
           },
           takeSwitch<&CliOptions::monitor>}}},
        {"--echo",
         nullptr,
         {{{},
           nullptr,
           nullptr,
           [] {
               return QCoreApplication::translate(
                   "CliOptions",
                   "the line sends each request back as it went out (a 2-wire adapter "
                   "without echo suppression): each request's echo is dropped before the "
                   "reply is received");
           },
           takeSwitch<&CliOptions::echo>}}},
        {"--help",
         "-h",
         {{{},
           nullptr,
           nullptr,
           [] { return QCoreApplication::translate("CliOptions", "shows this help"); }}},
         ParsedCommandLine::Outcome::Help},
        {"--version",
         "-v",
         {{{},
           nullptr,
           nullptr,
           [] { return QCoreApplication::translate("CliOptions", "shows the version"); }}},
         ParsedCommandLine::Outcome::Version},

        {"--no-follow",
         nullptr,
         {{{Id::Set, Id::Restore},
           nullptr,
           nullptr,
           [] {
               return QCoreApplication::translate("CliOptions", "no reading back after the write");
           },
           takeSwitch<&CliOptions::follow, false>}}},
        {"--every",
         nullptr,
         {{{Id::Watch},
           "SECONDS",
           [] {
               return QCoreApplication::translate(
                   "CliOptions", "seconds from 0 to 86400 (at most three decimals)");
           },
           [] {
               return QCoreApplication::translate(
                   "CliOptions",
                   "seconds between the starts of two reads, decimals allowed (default 1)");
           },
           [](CliOptions &o, const QString &value, QString &) {
               // A refused value leaves everyMs at its default. "0.5" stores 500.
               const std::optional<qint64> ms = readSeconds(value);
               if (ms)
                   o.everyMs = *ms;
               return ms.has_value();
           }}}},
        {"--count",
         nullptr,
         {{{Id::Watch},
           "N",
           wholeNumberWhat<1, 2147483647>,
           [] {
               // Without the option `count` holds no value, and that is how an endless watch is
               // told from a counted one; no number stands for "endless".
               return QCoreApplication::translate("CliOptions",
                                                  "how many reads (default: until interrupted)");
           },
           takeWhole<&CliOptions::count, 1, 2147483647>}}},
        {"--from",
         nullptr,
         {{{Id::Scan},
           "A",
           wholeNumberWhat<Station::First, Station::Last>,
           [] {
               // Each end of the scan is checked by itself here, because --to may still follow on
               // the command line. A rule that ties the two together has to wait for
               // Command::check, which runs when all options are in.
               return QCoreApplication::translate(
                          "CliOptions",
                          "the first station address of the scan, %1 to %2 (default %1)")
                   .arg(Station::First)
                   .arg(Station::Last);
           },
           takeWhole<&CliOptions::scanFrom, Station::First, Station::Last>}}},
        {"--to",
         nullptr,
         {{{Id::Scan},
           "B",
           wholeNumberWhat<Station::First, Station::Last>,
           [] {
               return QCoreApplication::translate(
                          "CliOptions",
                          "the last station address of the scan, %1 to %2 (default %2)")
                   .arg(Station::First)
                   .arg(Station::Last);
           },
           takeWhole<&CliOptions::scanTo, Station::First, Station::Last>}}},
        {"--rates",
         nullptr,
         {{{Id::Search},
           "LIST",
           searchRatesText,
           [] {
               // The number of rates and the lowest one are written out in this text and are not
               // taken from the table, so they have to be changed by hand along with
               // BaudTableRates.
               return QCoreApplication::translate(
                   "CliOptions",
                   "tries only these rates, in this order, separated by commas (such as "
                   "9600,19200; default: all eleven, from 300 up)");
           },
           [](CliOptions &o, const QString &value, QString &) {
               // searchRates already holds the full table, set by parseCommandLine before any
               // option is read. A valid list replaces it as a whole.
               const std::optional<QList<qint32>> rates = readRates(value);
               if (rates)
                   o.searchRates = *rates;
               return rates.has_value();
           }},
          {{Id::Scan},
           "all|LIST",
           searchRatesText,
           [] {
               return QCoreApplication::translate(
                   "CliOptions",
                   "all: scans at each of the transmitter's baud rates in turn, the common "
                   "ones first; or, as for search, a LIST of rates, only these (not with "
                   "--baud; default: the rate of --baud alone)");
           },
           [](CliOptions &o, const QString &value, QString &) {
               // The assignment yields true, which is also what tells the parser that the value
               // was taken. scanRateList stays as it is, so `allRates` is the field that says
               // every rate is wanted.
               if (value == QLatin1String("all"))
                   return o.allRates = true;
               const std::optional<QList<qint32>> rates = readRates(value);
               if (rates)
                   o.scanRateList = *rates;
               return rates.has_value();
           }}}},
        {"--window",
         nullptr,
         {{{Id::Watch},
           "MS",
           wholeNumberWhat<1, 32767>,
           [] {
               // Both uses of --window store into windowMs, but the number means different things:
               // for watch it is the whole wait of a request, for scan the margin added to the
               // line time.
               return QCoreApplication::translate(
                   "CliOptions",
                   "with several stations, milliseconds each request waits (default: the "
                   "line time plus 50)");
           },
           takeWhole<&CliOptions::windowMs, 1, 32767>},
          {{Id::Scan},
           "MS",
           wholeNumberWhat<1, 32767>,
           [] {
               return QCoreApplication::translate(
                   "CliOptions",
                   "the margin in milliseconds that each address waits beyond the line time "
                   "of its request and reply (default: from the port: 2 ms on a "
                   "pseudo-terminal, 4 characters more on a built-in UART, an FTDI adapter's "
                   "latency_timer and 2 ms, 20 ms on other adapters and lines); twice the "
                   "longest delay a station shows, if that is more");
           },
           takeWhole<&CliOptions::windowMs, 1, 32767>}}},
        {"--read",
         nullptr,
         {{{Id::Scan},
           "temps",
           [] { return QStringLiteral("temps"); },
           [] {
               return QCoreApplication::translate(
                   "CliOptions", "also reads the three temperatures of stations that answer");
           },
           [](CliOptions &o, const QString &value, QString &) {
               // The comparison is done first; its result is both stored and returned. Any value
               // but "temps" therefore leaves readTemps false and is refused.
               return o.readTemps = value == QLatin1String("temps");
           }}}},
        // CSV on standard output for scan; for watch a log file.
        {"--csv",
         nullptr,
         {{{Id::Scan},
           nullptr,
           nullptr,
           [] {
               // The only option with one use that takes a value and one that does not. Before the
               // command word is known, the argument after it cannot be told to be its value,
               // which matters to firstOperand.
               return QCoreApplication::translate(
                   "CliOptions",
                   "one CSV line for each address instead of text (--json: one JSON object "
                   "for each; not both)");
           },
           takeSwitch<&CliOptions::csv>},
          {{Id::Watch},
           "FILE",
           [] { return QCoreApplication::translate("CliOptions", "a log file name"); },
           [] {
               return QCoreApplication::translate(
                   "CliOptions",
                   "one line a read in a log file (written line by line, appended, never "
                   "overwritten; a timeout, a missing station or a lost port writes a gap "
                   "line)");
           },
           takeFileName<&CliOptions::csvPath>}}},
        {"--mqtt",
         nullptr,
         {{{Id::Watch},
           "URL",
           PlantMessages::urlForm,
           [] {
               return QCoreApplication::translate(
                   "CliOptions",
                   "publishes each reading and gap to an MQTT broker: mqtt://[USER@]HOST[:PORT]/"
                   "PREFIX (port 1883), or mqtts://... with TLS (port 8883); each station's "
                   "latest as JSON to PREFIX/STATION and online or offline to PREFIX/status, "
                   "retained; a broker that is away does not stop the watch; no password in the "
                   "URL (see --mqtt-password-file)");
           },
           takeMqttUrl}},
         ParsedCommandLine::Outcome::Run,
         MqttUnavailable},
        {"--mqtt-ca",
         nullptr,
         {{{Id::Watch},
           "FILE",
           fileNameWhat,
           [] {
               return QCoreApplication::translate(
                   "CliOptions", "with mqtts://, the CA certificates (PEM) that the broker's "
                                 "certificate must come from (default: the system's)");
           },
           takeFileName<&CliOptions::mqttCa>}},
         ParsedCommandLine::Outcome::Run,
         MqttUnavailable},
        {"--mqtt-password-file",
         nullptr,
         {{{Id::Watch},
           "FILE",
           fileNameWhat,
           [] {
               return QCoreApplication::translate(
                   "CliOptions",
                   "the broker's password: the first line of FILE, which other users must not be "
                   "able to read (default: $TAVEN9_MQTT_PASSWORD, if set); the URL names the "
                   "user");
           },
           takeFileName<&CliOptions::mqttPasswordFile>}},
         ParsedCommandLine::Outcome::Run,
         MqttUnavailable},
        {"--metrics",
         nullptr,
         {{{Id::Watch},
           "FILE",
           fileNameWhat,
           [] {
               return QCoreApplication::translate(
                   "CliOptions",
                   "Prometheus metrics of each station (temperatures, up, last reading, counters "
                   "of requests, time-outs, bad replies and port losses) in FILE, replaced whole "
                   "after each round, for node-exporter's textfile collector (a name ending in "
                   ".prom)");
           },
           takeFileName<&CliOptions::metricsPath>}}},
        {"--dry-run",
         nullptr,
         {{{Id::Restore},
           nullptr,
           nullptr,
           [] { return QCoreApplication::translate("CliOptions", "only reads, writes nothing"); },
           takeSwitch<&CliOptions::dryRun>}}},
        {"--with-address",
         nullptr,
         {{{Id::Restore},
           nullptr,
           nullptr,
           [] {
               return QCoreApplication::translate(
                   "CliOptions",
                   "writes the file's station address too (by default the station address "
                   "is not changed)");
           },
           takeSwitch<&CliOptions::withAddress>}}},
        {"--profile",
         nullptr,
         {{{Id::Commission},
           "FILE",
           fileNameWhat,
           [] {
               // The `true` that closes this use, and the one of --addresses, is
               // OptionUse::required: commission is refused without either of them.
               return QCoreApplication::translate(
                   "CliOptions", "the settings to write (a backup file, or a file with some of the "
                                 "settings only)");
           },
           takeFileName<&CliOptions::profile>,
           true}}},
        {"--addresses",
         nullptr,
         {{{Id::Commission},
           "A-B",
           rangeWhat,
           [] {
               return QCoreApplication::translate(
                          "CliOptions", "the station addresses to hand out in turn, %1 to %2")
                   .arg(Station::First)
                   .arg(Station::Last);
           },
           takeStationRange,
           true}}},
        {"--report",
         nullptr,
         {{{Id::Commission},
           "FILE",
           [] { return QCoreApplication::translate("CliOptions", "a CSV file name"); },
           [] {
               return QCoreApplication::translate(
                   "CliOptions", "the report (CSV); station addresses already in it are skipped "
                                 "(default: none, the rows go to standard output only)");
           },
           takeFileName<&CliOptions::report>}}},
        {"--once",
         nullptr,
         {{{Id::Commission},
           nullptr,
           nullptr,
           [] { return QCoreApplication::translate("CliOptions", "only one transmitter"); },
           takeSwitch<&CliOptions::once>}}},
    };
    return table;
}

// Matches whole names only, so a shortened --addr is unknown rather than a guess at --address. A
// name joined to its value by "=" has to be split off before the call.
const Option *findOption(const QString &name)
{
    for (const Option &option : options())
        if (name == QLatin1String(option.name) ||
            (option.shortName && name == QLatin1String(option.shortName)))
            return &option;
    return nullptr;
}

// --help asks for nothing else: it wins over every other argument, mistakes included.
bool asksForHelp(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        // Whatever follows "--" is an operand, so a --help behind it asks for nothing.
        if (argument == QLatin1String("--"))
            return false;
        // Arguments are looked at without regard to the option before them, so in `watch --csv
        // --help` the word is a request for help and not a file name.
        const Option *option = findOption(argument);
        if (option && option->outcome == ParsedCommandLine::Outcome::Help)
            return true;
    }
    return false;
}

// An operand rather than an option: a negative number is one, so that `set interval -5` is
// refused by its range.
bool isOperand(const QString &argument)
{
    // The size is tested before the second character is read, so a lone "-" counts as an operand
    // without reaching past its end. An empty argument is an operand as well.
    return !argument.startsWith(QLatin1Char('-')) || argument.size() == 1 || argument[1].isDigit();
}

// The command word among `arguments`, skipping the options and their values, as the parser
// below reads them: an option takes the next argument where every use of it takes a value.
// Empty when there is none.
QString firstOperand(const QStringList &arguments)
{
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        // value() returns an empty string when "--" is the last argument, which then means that
        // there is no command.
        if (argument == QLatin1String("--"))
            return arguments.value(i + 1);
        if (isOperand(argument))
            return argument;
        // An option written with "=" carries its value in the same argument, so it must not make
        // the loop skip the next one.
        const Option *option = argument.contains(QLatin1Char('=')) ? nullptr : findOption(argument);
        // In `--baud 9600 read address` the 9600 is skipped and "read" is found. --csv takes a
        // value for one of its commands only, so nothing is skipped after it: `--csv log.csv
        // watch` gives "log.csv", which names no command, and the parse ends by refusing that word
        // as the command. Written after the command, --csv FILE is read as meant.
        if (option && std::all_of(option->uses.begin(), option->uses.end(),
                                  [](const OptionUse &use) { return use.value != nullptr; }))
            ++i;
    }
    return {};
}

// Checks the command and its operands; empty when they are right.
QString takeCommand(CliOptions &o, const QStringList &operands)
{
    using namespace CliMessages;
    QStringList names;
    for (const Command &c : commands())
        names << QLatin1String(c.name);
    // Has to come before the first operand is read below, as the list may be empty.
    if (operands.isEmpty())
        return missingCommand(names);
    o.command = commandNamed(operands[0]);
    if (!o.command)
        return takes(QCoreApplication::translate("CliOptions", "the command"), choices(names),
                     operands[0]);
    // The command's own name is dropped, so takeOperands sees just what follows it and stores that
    // in the options itself.
    return o.command->takeOperands(o, operands.mid(1));
}

} // namespace

// Runs in a fixed order: help, defaults and options, the command with its operands, then the
// checks that need both. Takers write straight into the result, so after a mistake the options may
// be half filled and only the outcome and the message are of use.
ParsedCommandLine parseCommandLine(const QStringList &arguments)
{
    using namespace CliMessages;
    ParsedCommandLine parsed;
    CliOptions &o = parsed.options;
    // Set before the loop, as the options below overwrite these values; set later, they would undo
    // what the user asked for.
    o.searchRates = searchTable();
    o.scanFrom = Station::First;
    o.scanTo = Station::Last;
    // Returns a copy of the result with the message in it, so that a check can end the parse in
    // one statement.
    const auto mistake = [&parsed](const QString &text) {
        parsed.outcome = ParsedCommandLine::Outcome::Mistake;
        parsed.mistake = text;
        return parsed;
    };

    if (asksForHelp(arguments)) {
        parsed.outcome = ParsedCommandLine::Outcome::Help;
        return parsed;
    }
    // Which use of an option applies depends on the command; before the command is read, it is
    // the use for every command.
    const Command *commandAhead = commandNamed(firstOperand(arguments));
    QStringList operands;
    // What was given and the use it was read with, for the two checks after the loop that need the
    // final command. The pointers lead into the static table.
    QList<std::pair<const Option *, const OptionUse *>> given;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == QLatin1String("--")) {
            operands += arguments.mid(i + 1);
            break;
        }
        // Operands are gathered from before, between and after the options, in their order, so
        // options may stand anywhere.
        if (isOperand(argument)) {
            operands << argument;
            continue;
        }
        // Split at the first "=", so a value may hold others: "--csv=a=b.csv" gives --csv and
        // "a=b.csv". Short options are not split; "-v=1" is looked up as it stands and found
        // unknown.
        const qsizetype equals =
            argument.startsWith(QLatin1String("--")) ? argument.indexOf('=') : -1;
        const QString name = equals > 0 ? argument.left(equals) : argument;
        const Option *option = findOption(name);
        if (!option)
            return mistake(unknownOption(name));
        // Tested before the command is considered, so a build without MQTT gives this reason
        // whichever command the option stands with.
        if (option->unavailable)
            return mistake(option->unavailable());
        // --version takes effect where it is met: a mistake before it is reported instead, and
        // what follows it is not read. Such options have no `take`, so they have to leave the loop
        // here.
        if (option->outcome != ParsedCommandLine::Outcome::Run) {
            parsed.outcome = option->outcome;
            return parsed;
        }
        const OptionUse *use = option->useFor(commandAhead);
        if (!use)
            return mistake(onlyFor(name, choices(option->commandNames())));
        QString value;
        if (!use->value) {
            // A switch given a value is refused and not quietly taken. Its next argument, without
            // "=", is left alone and read in its own right.
            if (equals > 0)
                return mistake(option->valueElsewhere());
        } else if (equals > 0) {
            // May be empty, as in "--csv="; it is up to the option's taker to refuse that.
            value = argument.mid(equals + 1);
        } else if (i + 1 < arguments.size()) {
            // Taken as it is, even when it starts with a hyphen: in `--port --json` the port's
            // value is "--json", which isPortText refuses. The increment keeps the loop from
            // reading the value again as an argument.
            value = arguments[++i];
        } else {
            return mistake(needsValue(name, use->what()));
        }
        QString why;
        // Called once for each time the option is given, so a later value replaces an earlier one:
        // `--retries 1 --retries 5` leaves 5.
        if (!use->take(o, value, why))
            return mistake(!why.isEmpty() ? why : takes(name, use->what(), value));
        given.append({option, use});
    }

    // Waits until the loop is done, because the operands are complete only then.
    const QString wrong = takeCommand(o, operands);
    if (!wrong.isEmpty())
        return mistake(wrong);
    // The command found ahead can differ from the final one. In `--csv watch scan` the look-ahead
    // finds "watch", so --csv is read with that command's use and takes the word "watch" as its
    // file, which leaves "scan" as the command. Its use of --csv is another one, so the line is
    // refused here rather than run with a value read by the wrong rule.
    for (const auto &[option, use] : given)
        if (option->useFor(o.command) != use)
            return mistake(onlyFor(QLatin1String(option->name), choices(option->commandNames())));
    for (const Option &option : options()) {
        const OptionUse *use = option.useFor(o.command);
        // Compares addresses, which holds because both sides point into the table of options().
        const bool isGiven = std::any_of(given.begin(), given.end(),
                                         [&option](const auto &g) { return g.first == &option; });
        if (use && use->required && !isGiven)
            return mistake(
                missingOption(QLatin1String(o.command->name), QLatin1String(option.name)));
    }
    // Comes after the required options, so a command's check can rely on them being present. It
    // gets the options unprotected and may still adjust them.
    if (o.command->check) {
        const QString refused = o.command->check(o);
        if (!refused.isEmpty())
            return mistake(refused);
    }
    // A line whose rate the server sets: a rate asked for cannot be had. (A COM entry naming
    // such a line is found out when the port is opened.)
    if (o.rateGiven) {
        const QString fixed = rateFixedRefusal(o);
        if (!fixed.isEmpty())
            return mistake(fixed);
    }
    return parsed;
}

namespace {

// The help's line for `status`; empty for a number that is none of the enum.
QString exitStatusHelp(ExitStatus status)
{
    // There is no default case, so that a compiler which warns of unhandled enumerators points
    // here when ExitStatus grows.
    switch (status) {
    case ExitStatus::Done:
        return QCoreApplication::translate("CliOptions", "done");
    case ExitStatus::NoValidReply:
        return QCoreApplication::translate(
            "CliOptions",
            "no valid reply after the retries (timeout, CRC error, wrong reply), the "
            "transmitter refused (exception reply), the search found no transmitter, or no "
            "station answered a scan or a watch of several stations");
    case ExitStatus::Mistake:
        return QCoreApplication::translate(
            "CliOptions", "a mistake in the usage or in a value, or a file that is refused (not a "
                          "regular file, a link that is not followed, a damaged backup or profile, "
                          "a log that takes nothing); no request is sent then");
    case ExitStatus::PortFailed:
        return QCoreApplication::translate(
            "CliOptions",
            "the port cannot be opened (such as locked by another program still running), "
            "or it went away while in use, with the reason the window gives");
    case ExitStatus::NotApplied:
        return QCoreApplication::translate(
            "CliOptions", "the setting was written (echoed) but did not take effect; commission: a "
                          "transmitter failed its check");
    case ExitStatus::NotAnswering:
        return QCoreApplication::translate(
            "CliOptions",
            "the setting was written (echoed), then no reply with either the new or the "
            "old settings");
    case ExitStatus::OutputFailed:
        return QCoreApplication::translate(
            "CliOptions",
            "standard output or standard error cannot be written (disk full, closed), or a log, "
            "report or backup lost what was to go into it");
    }
    // Reached when a number without an enumerator was cast to the type. The loop in helpText
    // passes such numbers and skips those with an empty text.
    return {};
}

// Where the texts of the options and the commands start, and those of a command's own list.
constexpr int TextColumn = 19;
// Two columns further in than the commands' texts, so a command's terms and options stand out
// below its summary.
constexpr int ListIndent = TextColumn + 2;

// Lists the uses that name this command, so an option with several uses shows under each command
// with the text meant for it. The column is passed in so that the options of all commands line up
// with each other.
QString ownOptionsHelp(const Command &command, int column)
{
    QString out;
    for (const Option &option : options())
        for (const OptionUse &use : option.uses)
            if (use.commands.contains(command.id) && !option.unavailable)
                out += HelpLayout::entry(option.term(use), use.help(), ListIndent, column);
    return out;
}

} // namespace

// The lists of options, commands and exit codes come from the tables that the parser uses. An
// option or a command added there appears here without a change to this function.
QString helpText()
{
    using HelpLayout::entry;
    using HelpLayout::paragraph;
    QString help =
        QCoreApplication::translate("CliOptions",
                                    "Usage: taven9-cli [options] command [arguments]") +
        QStringLiteral("\n\n") +
        paragraph(QCoreApplication::translate(
                      "CliOptions",
                      "Commissions and checks TAVEN9 temperature transmitters over a "
                      "serial line (Modbus RTU), for scripts and production lines: reads "
                      "and sets each setting by name, finds the baud rate, reads the "
                      "temperatures continuously. Requests and replies are exactly those "
                      "of the window, taven9."),
                  0) +
        QLatin1Char('\n') +
        QCoreApplication::translate("CliOptions", "Options (before or after the command):") +
        QLatin1Char('\n');
    // The loop below does two jobs: it writes the common options and measures the widest term of
    // all the others, which are written later under their commands.
    int ownColumn = 0;
    for (const Option &option : options())
        for (const OptionUse &use : option.uses) {
            // Skipped before it is measured, so that an option this build lacks does not widen the
            // column either.
            if (option.unavailable)
                continue;
            if (use.isCommon())
                help += entry(option.term(use), use.help(), 2, TextColumn);
            else
                ownColumn = qMax(ownColumn, HelpLayout::columns(option.term(use)));
        }
    // From a width to a column: the indent of the list and a gap of two are added. With MQTT the
    // longest term is "--mqtt-password-file FILE", 25 characters, which puts the texts at 25 + 21
    // + 2 = 48.
    ownColumn += ListIndent + 2;

    help += QLatin1Char('\n') + QCoreApplication::translate("CliOptions", "Commands:") +
            QLatin1Char('\n');
    for (const Command &command : commands()) {
        QString term = QLatin1String(command.name);
        // An empty string stands for no operands; the pointer is read without a null test, so a
        // command has to give at least "".
        if (*command.operands)
            term += QLatin1Char(' ') + QLatin1String(command.operands);
        help += entry(term, command.summary(), 2, TextColumn);
        if (command.terms) {
            const QList<HelpTerm> terms = command.terms();
            // Measured anew for each command, so a long term in one list does not push out the
            // texts of another. A widest term of 13 columns starts the texts at 21 + 13 + 2 = 36.
            int column = 0;
            for (const HelpTerm &t : terms)
                column = qMax(column, HelpLayout::columns(t.term));
            for (const HelpTerm &t : terms)
                help += entry(t.term, t.text, ListIndent, ListIndent + column + 2);
        }
        help += ownOptionsHelp(command, ownColumn);
        // nullptr is allowed here as it is for `terms`, while `summary` above is called for every
        // command and has to be set.
        if (command.details)
            help += paragraph(command.details(), TextColumn);
    }

    help +=
        QLatin1Char('\n') + QCoreApplication::translate("CliOptions", "Output:") +
        QLatin1Char('\n') +
        paragraph(QCoreApplication::translate(
                      "CliOptions",
                      "One line \"name value\" for each value; temperatures as the window shows "
                      "them, an error value as \"error\".\n"
                      "--json: temps are three numbers (null for an error value), address, "
                      "interval and send-interval are whole numbers, baud is the baud rate as a "
                      "whole number, autosend is true or false, protocol is 1 or 2; search "
                      "gives baud, address and temp. Codes outside these lists come as their "
                      "raw values in baud-code, autosend-code and protocol-code. When several "
                      "settings are read, text comes setting by setting, JSON once all have "
                      "been read. Messages go to standard error."),
                  2);

    help += QLatin1Char('\n') + QCoreApplication::translate("CliOptions", "Exit status:") +
            QLatin1Char('\n');
    constexpr int StatusColumn = 9;
    // Every status of the enum below the signals' (each has its line, or it does not compile).
    for (int code = 0; code < int(endedBySignal(0)); ++code) {
        const QString text = exitStatusHelp(ExitStatus(code));
        if (!text.isEmpty())
            help += entry(QString::number(code), text, 2, StatusColumn);
    }
#ifdef Q_OS_WIN
    // The loop above stops below the codes for signals, so this line has to be written out by
    // hand.
    help += entry(QStringLiteral("130"),
                  QCoreApplication::translate(
                      "CliOptions",
                      "ended by Ctrl+C or Ctrl+Break, with the port closed (scan prints what it "
                      "found first). An interrupted set may have been carried out by the "
                      "transmitter: check with read all"),
                  2, StatusColumn);

    help += QLatin1Char('\n') +
            paragraph(QCoreApplication::translate(
                          "CliOptions",
                          "Ports: COMn is the system's serial port of that number, as the "
                          "Device Manager lists it under \"Ports (COM & LPT)\" and taven9-cli "
                          "ports shows it; a USB adapter gets its number there when it is "
                          "first plugged in."),
                      0);
#else
    // Written out by hand, as the loop above stops below the signals' codes. The examples follow
    // from 128 plus the signal's number: SIGINT is 2 and gives 130, SIGTERM 15 gives 143, SIGPIPE
    // 13 gives 141.
    help +=
        entry(QStringLiteral("128+N"),
              QCoreApplication::translate(
                  "CliOptions",
                  "ended by signal N (130 for Ctrl-C, 143 for SIGTERM, 129 for SIGHUP, 131 for "
                  "SIGQUIT), with the port closed and its lock file removed; 141 when the "
                  "program reading standard output ends (as | head -1 does). Signals ignored at "
                  "the start (nohup, a background job) stay ignored. An interrupted set may "
                  "have been carried out by the transmitter: check with read all"),
              2, StatusColumn);

    help += QLatin1Char('\n') +
            paragraph(QCoreApplication::translate(
                          "CliOptions",
                          "Port map: COMn opens the device that the entry comn of the ports "
                          "directory links to ($TAVEN9_PORTS_DIR, else "
                          "$XDG_CONFIG_HOME/taven9/ports, else ~/.config/taven9/ports), and "
                          "/dev/ttyS(n-1) where there is no such entry. See taven9-cli(1)."),
                      0);
#endif
    return help;
}
