#include "simoptions.h"

#include "helplayout.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <set>

std::string simText(const QString &form, std::initializer_list<std::string> args)
{
    // One pass, so that a %2 within a value stays as it is.
    const std::string text = form.toStdString();
    std::string out;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char next = at + 1 < text.size() ? text[at + 1] : '\0';
        if (text[at] == '%' && next >= '1' && next <= '9' &&
            std::size_t(next - '1') < args.size()) {
            out += *(args.begin() + (next - '1'));
            ++at;
        } else {
            out += text[at];
        }
    }
    return out;
}

namespace {

std::optional<unsigned long> parseUnsigned(const std::string &text, unsigned long max)
{
    if (text.empty() || text.size() > 10)
        return std::nullopt;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    }
    const unsigned long value = std::strtoul(text.c_str(), nullptr, 10);
    if (value > max)
        return std::nullopt;
    return value;
}

std::vector<std::string> split(const std::string &text, char separator)
{
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    for (;;) {
        const auto end = text.find(separator, start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

// A station address that a unit may have, or nothing.
std::optional<std::uint8_t> parseStation(const std::string &text)
{
    const auto station = parseUnsigned(text, Transmitter::LastAddress);
    if (!station || *station < Transmitter::FirstAddress)
        return std::nullopt;
    return std::uint8_t(*station);
}

// "N:rest" names station N; anything else is for every station.
std::optional<unsigned long> stationPrefix(std::string &text)
{
    const auto colon = text.find(':');
    if (colon == std::string::npos)
        return std::nullopt;
    const auto station = parseStation(text.substr(0, colon));
    if (!station)
        return 0; // names no station: refused with the option
    text.erase(0, colon + 1);
    return *station;
}

// Seconds with at most three decimals.
std::optional<double> parseSeconds(const std::string &text)
{
    const auto point = text.find('.');
    const auto whole = parseUnsigned(text.substr(0, point), 86400);
    if (!whole)
        return std::nullopt;
    if (point == std::string::npos)
        return double(*whole);
    const std::string fraction = text.substr(point + 1);
    const auto thousandths = parseUnsigned(fraction, 999);
    if (!thousandths || fraction.size() > 3)
        return std::nullopt;
    return double(*whole) + double(*thousandths) / std::pow(10.0, double(fraction.size()));
}

} // namespace

std::optional<std::int16_t> parseTenths(const std::string &text)
{
    std::string::size_type at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        negative = text[at++] == '-';
    long whole = 0;
    int wholeDigits = 0;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
        whole = whole * 10 + (text[at++] - '0');
        if (++wholeDigits > 5)
            return std::nullopt;
    }
    int tenth = 0;
    int fractionDigits = 0;
    if (at < text.size() && text[at] == '.') {
        ++at;
        if (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
            tenth = text[at++] - '0';
            fractionDigits = 1;
        }
    }
    if (at != text.size() || (wholeDigits == 0 && fractionDigits == 0))
        return std::nullopt;
    const long tenths = (whole * 10 + tenth) * (negative ? -1 : 1);
    if (tenths < std::numeric_limits<std::int16_t>::min() ||
        tenths > std::numeric_limits<std::int16_t>::max())
        return std::nullopt;
    return std::int16_t(tenths);
}

namespace {

// What reading the command line carries from one option to the next.
struct SimParse
{
    SimOptions options;
    std::vector<std::uint8_t> addresses; // --stations
    bool addressGiven = false;
    // What an option with a station prefix sets, applied once the stations are known.
    std::vector<std::pair<std::uint8_t, std::function<void(StationSetup &)>>> perStation;
    std::string name; // the option being read
    // The station that the value's prefix names; none for every station.
    std::optional<std::uint8_t> only;
    std::string error;

    bool fail(const std::string &message)
    {
        error = message;
        return false;
    }
    bool number(const std::string &text, unsigned long min, unsigned long max, unsigned long &out)
    {
        const auto parsed = parseUnsigned(text, max);
        if (!parsed || *parsed < min)
            return fail(
                simText(QCoreApplication::translate(
                            "SimOptions", "%1 takes a whole number from %2 to %3, not \"%4\""),
                        {name, std::to_string(min), std::to_string(max), text}));
        out = *parsed;
        return true;
    }
    // `apply` for the station that the prefix named, or `forEvery` for all of them.
    void set(std::function<void(StationSetup &)> apply, const std::function<void()> &forEvery)
    {
        if (only)
            perStation.emplace_back(*only, std::move(apply));
        else
            forEvery();
    }
};

enum class Section
{
    Transmitter,
    Line,
    Network,
    Faults,
    Running,
};

// One option: its name and value in the help, the part of the help it stands in, its help line
// and where its value is kept. A row without `take` is a line of the help alone (a signal).
struct SimOption
{
    const char *name;
    const char *shortName;
    const char *value; // none: a switch
    Section section;
    QString (*help)();
    bool (*take)(SimParse &parse, const std::string &value);
    bool prefixed = false; // the value may start with a station, "7:1"
    bool says = false;     // --help and --version: the program says it and ends

    QString term() const
    {
        QString shown = QString::fromLatin1(name);
        if (shortName)
            shown = QString::fromLatin1(shortName) + QStringLiteral(", ") + shown;
        if (value)
            shown += QLatin1Char(' ') + QString::fromLatin1(value);
        return shown;
    }
};

// A switch: given, it sets `Member`.
template <auto Member> bool setSwitch(SimParse &p, const std::string &)
{
    p.options.*Member = true;
    return true;
}

// A whole number from Min to Max, kept in `Member`.
template <auto Member, unsigned long Min, unsigned long Max>
bool keepNumber(SimParse &p, const std::string &value)
{
    unsigned long n = 0;
    if (!p.number(value, Min, Max, n))
        return false;
    p.options.*Member = unsigned(n);
    return true;
}

// A file or an address: anything but an empty one, which names `what` it needs.
bool keepText(SimParse &p, std::string &kept, const std::string &value, const QString &needs)
{
    kept = value;
    if (value.empty())
        return p.fail(simText(needs, {p.name}));
    return true;
}

const std::vector<SimOption> &simOptions()
{
    static const std::vector<SimOption> table = {
        {"--address", nullptr, "N", Section::Transmitter,
         [] {
             return QCoreApplication::translate(
                 "SimOptions", "station address, 1 to 247 (default 1); it also answers address 0");
         },
         [](SimParse &p, const std::string &value) {
             unsigned long n = 0;
             if (!p.number(value, Transmitter::FirstAddress, Transmitter::LastAddress, n))
                 return false;
             p.options.transmitter.address = std::uint8_t(n);
             p.addressGiven = true;
             return true;
         }},
        {"--stations", nullptr, "LIST", Section::Transmitter,
         [] {
             return QCoreApplication::translate(
                 "SimOptions",
                 "several transmitters on the one line, e.g. 1,2,7: each has its own "
                 "registers, settings and temperatures and answers its own address; a "
                 "request to address 0 is answered by all of them at once, and their "
                 "replies collide on the line as damaged bytes. Instead of --address.");
         },
         [](SimParse &p, const std::string &value) {
             p.addresses.clear();
             std::set<std::uint8_t> seen;
             for (const std::string &part : split(value, ',')) {
                 const auto address = parseStation(part);
                 if (!address || !seen.insert(*address).second)
                     return p.fail(simText(QCoreApplication::translate(
                                               "SimOptions",
                                               "--stations takes a list of different station "
                                               "addresses from 1 to 247, e.g. 1,2,7, not \"%1\""),
                                           {value}));
                 p.addresses.push_back(*address);
             }
             return true;
         }},
        {"--baud", nullptr, "RATE", Section::Transmitter,
         [] {
             return QCoreApplication::translate(
                 "SimOptions",
                 "its own line rate (default 9600): 300, 600, 1200, 2400, 4800, 9600, "
                 "19200, 38400, 43000, 56000, 57600 or 115200");
         },
         [](SimParse &p, const std::string &value) {
             const auto rate = parseUnsigned(value, 1000000);
             if (!rate || Transmitter::codeOfRate(std::uint32_t(*rate)) < 0)
                 return p.fail(
                     simText(QCoreApplication::translate(
                                 "SimOptions",
                                 "--baud takes one of 300, 600, 1200, 2400, 4800, 9600, 19200, "
                                 "38400, 43000, 56000, 57600, 115200, not \"%1\""),
                             {value}));
             p.options.transmitter.rate = std::uint32_t(*rate);
             return true;
         }},
        {"--temps", nullptr, "T0,T1,T2,T3", Section::Transmitter,
         [] {
             return QCoreApplication::translate(
                 "SimOptions", "fixed temperatures in degrees, at most one decimal: T0 is register "
                               "0x0000, T1 to T3 are 0x0028 to 0x002A; -204.8 is the error value. "
                               "Without it they drift slowly around room values.");
         },
         [](SimParse &p, const std::string &value) {
             const auto parts = split(value, ',');
             bool good = parts.size() == 4;
             std::array<std::optional<std::int16_t>, 4> temperatures;
             for (std::size_t c = 0; good && c < 4; ++c) {
                 temperatures[c] = parseTenths(parts[c]);
                 good = temperatures[c].has_value();
             }
             if (!good)
                 return p.fail(simText(
                     QCoreApplication::translate(
                         "SimOptions",
                         "--temps takes four temperatures T0,T1,T2,T3 in degrees with at most "
                         "one decimal, from -3276.8 to 3276.7 (e.g. 25.0,25.1,-0.5,-204.8), not "
                         "\"%1\""),
                     {value}));
             p.set([temperatures](StationSetup &s) { s.transmitter.temperatures = temperatures; },
                   [&] { p.options.transmitter.temperatures = temperatures; });
             return true;
         },
         true},
        {"--auto-send", nullptr, "S", Section::Transmitter,
         [] {
             return QCoreApplication::translate(
                 "SimOptions",
                 "start with automatic send on, every S seconds (1 to 255); writing "
                 "registers 0x0004 and 0x0005 switches it as on the transmitter. The frame "
                 "is its address, 03, 06 and the three live temperatures, with CRC.");
         },
         [](SimParse &p, const std::string &value) {
             unsigned long n = 0;
             if (!p.number(value, 1, 255, n))
                 return false;
             p.options.transmitter.autoSend = true;
             p.options.transmitter.autoInterval = std::uint16_t(n);
             return true;
         }},

        {"--link", nullptr, "PATH", Section::Line,
         [] {
             return QCoreApplication::translate(
                 "SimOptions",
                 "make PATH a symbolic link to the terminal (removed on exit); a PATH that "
                 "exists is refused, unless it is a link that an earlier run left to a "
                 "terminal that is gone");
         },
         [](SimParse &p, const std::string &value) {
             return keepText(p, p.options.linkPath, value,
                             QCoreApplication::translate("SimOptions", "--link needs a path"));
         }},
        {"--echo", nullptr, nullptr, Section::Line,
         [] {
             return QCoreApplication::translate(
                 "SimOptions",
                 "copy every byte the master sends back to it at once, before any reply, "
                 "as a 2-wire adapter without echo suppression does");
         },
         setSwitch<&SimOptions::echo>},
        {"--line-timing", nullptr, nullptr, Section::Line,
         [] {
             return QCoreApplication::translate(
                 "SimOptions",
                 "hold each reply until its request and its reply would have crossed the "
                 "line, 10 bits a byte at the line rate");
         },
         setSwitch<&SimOptions::lineTiming>},
        {"--mismatch", nullptr, "MODE", Section::Line,
         [] {
             return QCoreApplication::translate(
                 "SimOptions",
                 "at a line rate not its own: \"silent\" (default) sends nothing, \"noise\" "
                 "sends the garbage a receiver would make of it");
         },
         [](SimParse &p, const std::string &value) {
             if (value != "silent" && value != "noise")
                 return p.fail(simText(
                     QCoreApplication::translate(
                         "SimOptions", "--mismatch takes \"silent\" or \"noise\", not \"%1\""),
                     {value}));
             p.options.mismatchNoise = value == "noise";
             return true;
         }},

        {"--listen", nullptr, "HOST:PORT", Section::Network,
         [] {
             return QCoreApplication::translate(
                 "SimOptions",
                 "serve the line as raw RTU bytes over TCP, as a serial device server's raw "
                 "port does (port 0: one the system picks)");
         },
         [](SimParse &p, const std::string &value) {
             return keepText(p, p.options.listen, value,
                             QCoreApplication::translate("SimOptions", "%1 needs HOST:PORT"));
         }},
        {"--listen-modbus-tcp", nullptr, "HOST:PORT", Section::Network,
         [] {
             return QCoreApplication::translate(
                 "SimOptions",
                 "serve it as a Modbus TCP gateway in front of the line: requests with the "
                 "TCP header, exception 0B when the transmitter does not answer");
         },
         [](SimParse &p, const std::string &value) {
             return keepText(p, p.options.listenModbusTcp, value,
                             QCoreApplication::translate("SimOptions", "%1 needs HOST:PORT"));
         }},
        {"--any-address", nullptr, nullptr, Section::Network,
         [] {
             return QCoreApplication::translate(
                 "SimOptions", "allow addresses other than loopback (127.0.0.0/8, ::1) above");
         },
         setSwitch<&SimOptions::anyAddress>},

        {"--delay", nullptr, "MS", Section::Faults,
         [] {
             return QCoreApplication::translate(
                 "SimOptions", "answer MS milliseconds late (on top of --line-timing)");
         },
         [](SimParse &p, const std::string &value) {
             unsigned long n = 0;
             if (!p.number(value, 0, 600000, n))
                 return false;
             p.set([n](StationSetup &s) { s.delayMs = unsigned(n); },
                   [&] { p.options.delayMs = unsigned(n); });
             return true;
         },
         true},
        {"--bad-crc", nullptr, "N", Section::Faults,
         [] {
             return QCoreApplication::translate("SimOptions", "damage the CRC of every Nth reply");
         },
         [](SimParse &p, const std::string &value) {
             unsigned long n = 0;
             if (!p.number(value, 1, 1000000000, n))
                 return false;
             p.set([n](StationSetup &s) { s.badCrcEvery = unsigned(n); },
                   [&] { p.options.badCrcEvery = unsigned(n); });
             return true;
         },
         true},
        {"--error-channel", nullptr, "N", Section::Faults,
         [] {
             return QCoreApplication::translate(
                 "SimOptions",
                 "report the error value -204.8 on channel N (0 to 3); may be repeated");
         },
         [](SimParse &p, const std::string &value) {
             unsigned long n = 0;
             if (!p.number(value, 0, 3, n))
                 return false;
             p.set([n](StationSetup &s) { s.transmitter.errorChannel[n] = true; },
                   [&] { p.options.transmitter.errorChannel[n] = true; });
             return true;
         },
         true},
        {"--noise", nullptr, "MS", Section::Faults,
         [] {
             return QCoreApplication::translate(
                 "SimOptions", "send a burst of 1 to 4 random bytes every MS milliseconds");
         },
         keepNumber<&SimOptions::noiseEveryMs, 1, 3600000>},
        {"--silent", nullptr, nullptr, Section::Faults,
         [] {
             return QCoreApplication::translate(
                 "SimOptions", "hear nothing and answer nothing, as a transmitter without power");
         },
         setSwitch<&SimOptions::silent>},
        {"--outage", nullptr, "N:FROM-TO", Section::Faults,
         [] {
             return QCoreApplication::translate(
                 "SimOptions", "station N hears nothing from FROM to TO seconds after start");
         },
         [](SimParse &p, const std::string &value) {
             std::string text = value;
             const auto n = stationPrefix(text);
             const auto dash = text.find('-');
             const auto from = parseSeconds(text.substr(0, dash));
             std::optional<double> to;
             if (dash != std::string::npos)
                 to = parseSeconds(text.substr(dash + 1));
             if (!n || *n == 0 || !from || !to || *to <= *from)
                 return p.fail(simText(QCoreApplication::translate(
                                           "SimOptions",
                                           "--outage takes a station and a time span in seconds, "
                                           "N:FROM-TO (e.g. 2:3-6.5), not \"%1\""),
                                       {value}));
             const std::pair<double, double> span{*from, *to};
             p.perStation.emplace_back(std::uint8_t(*n),
                                       [span](StationSetup &s) { s.outage = span; });
             return true;
         }},
        {"--seed", nullptr, "N", Section::Faults,
         [] {
             return QCoreApplication::translate("SimOptions",
                                                "seed for noise and garbage bytes (default 1)");
         },
         keepNumber<&SimOptions::seed, 0, 4294967295UL>},
        {"--ignore-writes", nullptr, nullptr, Section::Faults,
         [] {
             return QCoreApplication::translate("SimOptions",
                                                "echo every write but keep the old value");
         },
         setSwitch<&SimOptions::ignoreWrites>},
        {"--silent-after-write", nullptr, nullptr, Section::Faults,
         [] {
             return QCoreApplication::translate(
                 "SimOptions",
                 "take the first write, then hear nothing, as a transmitter that lost "
                 "power or the line after it");
         },
         setSwitch<&SimOptions::silentAfterWrite>},

        {"--stats", nullptr, "FILE", Section::Running,
         [] {
             return QCoreApplication::translate(
                 "SimOptions",
                 "write counters (key=value lines) to FILE on exit and on SIGUSR1; FILE is "
                 "made or replaced only as a regular file; with several stations each "
                 "one's counters follow, as station_N_requests=...");
         },
         [](SimParse &p, const std::string &value) {
             return keepText(
                 p, p.options.statsPath, value,
                 QCoreApplication::translate("SimOptions", "--stats needs a file name"));
         }},
        {"SIGUSR2", nullptr, nullptr, Section::Running,
         [] {
             return QCoreApplication::translate(
                 "SimOptions",
                 "the operator swaps the unit: the first takes it off the line (silent), "
                 "the next puts a fresh one on it at the settings it started with");
         },
         nullptr},
        {"--exit-when-unused", nullptr, "S", Section::Running,
         [] {
             return QCoreApplication::translate(
                 "SimOptions",
                 "exit once no program but this one has had the terminal open for S "
                 "seconds (counted from start and from each last close); without it, it "
                 "runs until SIGINT or SIGTERM");
         },
         keepNumber<&SimOptions::exitWhenUnusedSeconds, 1, 86400>},
        {"--verbose", nullptr, nullptr, Section::Running,
         [] {
             return QCoreApplication::translate(
                 "SimOptions", "log every frame received and sent to standard error");
         },
         setSwitch<&SimOptions::verbose>},
        {"--help", "-h", nullptr, Section::Running,
         [] { return QCoreApplication::translate("SimOptions", "show this text"); },
         [](SimParse &p, const std::string &) { return p.options.help = true; }, false, true},
        {"--version", "-v", nullptr, Section::Running,
         [] { return QCoreApplication::translate("SimOptions", "show the version"); },
         [](SimParse &p, const std::string &) { return p.options.version = true; }, false, true},
    };
    return table;
}

const SimOption *findSimOption(const std::string &name)
{
    for (const SimOption &option : simOptions())
        if (option.take && (name == option.name || (option.shortName && name == option.shortName)))
            return &option;
    return nullptr;
}

// "a, b and c" in the locale's language.
QString listed(const QStringList &words)
{
    if (words.size() < 2)
        return words.join(QString());
    return QCoreApplication::translate("SimOptions", "%1 and %2")
        .arg(words.mid(0, words.size() - 1).join(QCoreApplication::translate("SimOptions", ", ")),
             words.last());
}

QString sectionTitle(Section section)
{
    switch (section) {
    case Section::Transmitter:
        return QCoreApplication::translate("SimOptions", "Transmitter:");
    case Section::Line:
        return QCoreApplication::translate("SimOptions", "Line:");
    case Section::Network:
        return QCoreApplication::translate(
            "SimOptions", "Network (one client at a time each; the terminal stays open as well):");
    case Section::Faults: {
        QStringList prefixed;
        for (const SimOption &option : simOptions())
            if (option.prefixed)
                prefixed << QString::fromLatin1(option.name);
        return QCoreApplication::translate(
                   "SimOptions",
                   "Faults, for testing the tool (%1 take a station prefix, e.g. --bad-crc 7:1, to "
                   "apply to that station alone):")
            .arg(listed(prefixed));
    }
    case Section::Running:
        return QCoreApplication::translate("SimOptions", "Running:");
    }
    return {};
}

// What a part of the help says after its options.
QString sectionNote(Section section)
{
    if (section == Section::Network)
        return QCoreApplication::translate(
            "SimOptions",
            "Each listening address is printed on a line of its own after the terminal's "
            "path. A client has the line open as a program on the terminal does (so "
            "--exit-when-unused counts it).");
    return {};
}

} // namespace

std::string simUsage()
{
    // Where the texts of the options start.
    constexpr int TextColumn = 23;
    QString help =
        QCoreApplication::translate("SimOptions", "Usage: taven9-sim [options]") +
        QStringLiteral("\n\n") +
        HelpLayout::paragraph(
            QCoreApplication::translate(
                "SimOptions",
                "A virtual TAVEN9 temperature transmitter: a Modbus RTU slave (functions 03 and "
                "06) "
                "on a pseudo-terminal. The first line on standard output is the terminal's path; "
                "open it as the serial port. It answers only while the line runs at its own rate, "
                "8 data bits, no parity."),
            0);
    for (Section section : {Section::Transmitter, Section::Line, Section::Network, Section::Faults,
                            Section::Running}) {
        help += QLatin1Char('\n') + HelpLayout::paragraph(sectionTitle(section), 0);
        for (const SimOption &option : simOptions())
            if (option.section == section)
                help += HelpLayout::entry(option.term(), option.help(), 2, TextColumn);
        const QString note = sectionNote(section);
        if (!note.isEmpty())
            help += HelpLayout::paragraph(note, 2);
    }
    return help.toStdString();
}

std::optional<SimOptions> parseSimOptions(const std::vector<std::string> &args, std::string &error)
{
    SimParse p;
    // --help asks for nothing else: it wins over every other argument, mistakes included.
    for (const std::string &arg : args) {
        const SimOption *option = findSimOption(arg);
        if (option && option->says && std::string(option->name) == "--help") {
            p.options.help = true;
            return p.options;
        }
    }
    for (std::size_t i = 0; i < args.size(); ++i) {
        // --name=value as well as --name value, as taven9-cli takes them.
        p.name = args[i];
        std::optional<std::string> given;
        const auto equals = p.name.find('=');
        if (p.name.rfind("--", 0) == 0 && equals != std::string::npos) {
            given = p.name.substr(equals + 1);
            p.name.resize(equals);
        }
        const SimOption *option = findSimOption(p.name);
        if (!option) {
            error = simText(
                QCoreApplication::translate("SimOptions", "unknown option \"%1\" (see --help)"),
                {p.name});
            return std::nullopt;
        }
        std::string value;
        if (option->value) {
            if (given) {
                value = *given;
            } else if (i + 1 < args.size()) {
                value = args[++i];
            } else {
                error = simText(QCoreApplication::translate("SimOptions", "%1 needs a value"),
                                {p.name});
                return std::nullopt;
            }
        }
        p.only.reset();
        if (option->prefixed) {
            const std::string whole = value;
            const auto station = stationPrefix(value);
            if (station && *station == 0) {
                error = simText(
                    QCoreApplication::translate(
                        "SimOptions", "%1 takes a station prefix from 1 to 247, not \"%2\""),
                    {p.name, whole});
                return std::nullopt;
            }
            if (station)
                p.only = std::uint8_t(*station);
        }
        if (!option->take(p, value)) {
            error = p.error;
            return std::nullopt;
        }
        if (option->says)
            return p.options;
        if (given && !option->value) {
            error =
                simText(QCoreApplication::translate("SimOptions", "%1 takes no value"), {p.name});
            return std::nullopt;
        }
    }
    SimOptions &options = p.options;
    if (p.addressGiven && !p.addresses.empty()) {
        error = simText(QCoreApplication::translate(
            "SimOptions", "--address and --stations exclude each other: give the one station in "
                          "--stations"));
        return std::nullopt;
    }
    if (p.addresses.empty())
        p.addresses.push_back(options.transmitter.address);
    for (std::uint8_t address : p.addresses) {
        StationSetup station;
        station.transmitter = options.transmitter;
        station.transmitter.address = address;
        station.delayMs = options.delayMs;
        station.badCrcEvery = options.badCrcEvery;
        options.stations.push_back(station);
    }
    for (auto &[address, apply] : p.perStation) {
        const auto it = std::find_if(
            options.stations.begin(), options.stations.end(),
            [a = address](const StationSetup &s) { return s.transmitter.address == a; });
        if (it == options.stations.end()) {
            error =
                simText(QCoreApplication::translate(
                            "SimOptions", "station %1 is named in an option but is not on the line "
                                          "(--address, --stations)"),
                        {std::to_string(address)});
            return std::nullopt;
        }
        apply(*it);
    }
    return options;
}
