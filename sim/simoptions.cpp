#include "simoptions.h"

#include <QCoreApplication>
#include <QString>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <set>

std::string simUsage()
{
    return QCoreApplication::translate("SimOptions", R"(Usage: taven9-sim [options]

A virtual TAVEN9 temperature transmitter: a Modbus RTU slave (functions 03 and 06) on a
pseudo-terminal. The first line on standard output is the terminal's path; open it as the
serial port. It answers only while the line runs at its own rate, 8 data bits, no parity.

Transmitter:
  --address N          station address, 1 to 247 (default 1); it also answers address 0
  --stations LIST      several transmitters on the one line, e.g. 1,2,7: each has its own
                       registers, settings and temperatures and answers its own address; a
                       request to address 0 is answered by all of them at once, and their
                       replies collide on the line as damaged bytes. Instead of --address.
  --baud RATE          its own line rate (default 9600): 300, 600, 1200, 2400, 4800, 9600,
                       19200, 38400, 43000, 56000, 57600 or 115200
  --temps T0,T1,T2,T3  fixed temperatures in degrees, at most one decimal: T0 is register
                       0x0000, T1 to T3 are 0x0028 to 0x002A; -204.8 is the error value.
                       Without it they drift slowly around room values.
  --auto-send S        start with automatic send on, every S seconds (1 to 255); writing
                       registers 0x0004 and 0x0005 switches it as on the transmitter. The frame
                       is its address, 03, 06 and the three live temperatures, with CRC.

Line:
  --link PATH          make PATH a symbolic link to the terminal (removed on exit); a PATH
                       that exists is refused, unless it is a link that an earlier run left
                       to a terminal that is gone
  --echo               copy every byte the master sends back to it at once, before any
                       reply, as a 2-wire adapter without echo suppression does
  --line-timing        hold each reply until its request and its reply would have crossed the
                       line, 10 bits a byte at the line rate
  --mismatch MODE      at a line rate not its own: "silent" (default) sends nothing, "noise"
                       sends the garbage a receiver would make of it

Network (one client at a time each; the terminal stays open as well):
  --listen HOST:PORT   serve the line as raw RTU bytes over TCP, as a serial device server's
                       raw port does (port 0: one the system picks)
  --listen-modbus-tcp HOST:PORT
                       serve it as a Modbus TCP gateway in front of the line: requests with
                       the TCP header, exception 0B when the transmitter does not answer
  --any-address        allow addresses other than loopback (127.0.0.0/8, ::1) above
  Each listening address is printed on a line of its own after the terminal's path. A client
  has the line open as a program on the terminal does (so --exit-when-unused counts it).

Faults, for testing the tool (--temps, --delay, --bad-crc and --error-channel take a station
prefix, e.g. --bad-crc 7:1, to apply to that station alone):
  --delay MS           answer MS milliseconds late (on top of --line-timing)
  --bad-crc N          damage the CRC of every Nth reply
  --error-channel N    report the error value -204.8 on channel N (0 to 3); may be repeated
  --noise MS           send a burst of 1 to 4 random bytes every MS milliseconds
  --silent             hear nothing and answer nothing, as a transmitter without power
  --outage N:FROM-TO   station N hears nothing from FROM to TO seconds after start
  --seed N             seed for noise and garbage bytes (default 1)
  --ignore-writes      echo every write but keep the old value
  --silent-after-write take the first write, then hear nothing, as a transmitter that lost
                       power or the line after it

Running:
  --stats FILE         write counters (key=value lines) to FILE on exit and on SIGUSR1;
                       FILE is made or replaced only as a regular file; with several
                       stations each one's counters follow, as station_N_requests=...
  SIGUSR2              the operator swaps the unit: the first takes it off the line (silent),
                       the next puts a fresh one on it at the settings it started with
  --exit-when-unused S exit once no program but this one has had the terminal open for S
                       seconds (counted from start and from each last close); without it, it
                       runs until SIGINT or SIGTERM
  --verbose            log every frame received and sent to standard error
  -h, --help           show this text
  -v, --version        show the version
)")
        .toStdString();
}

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

// "N:rest" names station N; anything else is for every station.
std::optional<unsigned long> stationPrefix(std::string &text)
{
    const auto colon = text.find(':');
    if (colon == std::string::npos)
        return std::nullopt;
    const auto station = parseUnsigned(text.substr(0, colon), 247);
    if (!station || *station < 1)
        return 0; // names no station: refused with the option
    text.erase(0, colon + 1);
    return station;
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

std::optional<SimOptions> parseSimOptions(const std::vector<std::string> &args, std::string &error)
{
    SimOptions options;
    // --help asks for nothing else: it wins over every other argument, mistakes included.
    for (const std::string &arg : args) {
        if (arg == "--help" || arg == "-h") {
            options.help = true;
            return options;
        }
    }
    std::vector<std::uint8_t> addresses;
    bool addressGiven = false;
    // What an option with a station prefix sets, applied once the stations are known.
    std::vector<std::pair<std::uint8_t, std::function<void(StationSetup &)>>> perStation;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // --name=value as well as --name value, as taven9-cli takes them.
        std::string name = args[i];
        std::optional<std::string> given;
        const auto equals = name.find('=');
        if (name.rfind("--", 0) == 0 && equals != std::string::npos) {
            given = name.substr(equals + 1);
            name.resize(equals);
        }
        bool valueTaken = false;
        auto value = [&](std::string &out) {
            valueTaken = true;
            if (given) {
                out = *given;
                return true;
            }
            if (i + 1 >= args.size()) {
                error =
                    simText(QCoreApplication::translate("SimOptions", "%1 needs a value"), {name});
                return false;
            }
            out = args[++i];
            return true;
        };
        // Takes the value's station prefix off; false for one that names no station.
        auto station = [&](std::string &text, std::optional<std::uint8_t> &out) {
            const std::string given = text;
            const auto n = stationPrefix(text);
            if (n && *n == 0) {
                error = simText(
                    QCoreApplication::translate(
                        "SimOptions", "%1 takes a station prefix from 1 to 247, not \"%2\""),
                    {name, given});
                return false;
            }
            if (n)
                out = std::uint8_t(*n);
            return true;
        };
        std::optional<std::uint8_t> only;
        auto number = [&](unsigned long min, unsigned long max, unsigned long &out,
                          bool prefixed = false) {
            std::string text;
            if (!value(text))
                return false;
            if (prefixed && !station(text, only))
                return false;
            const auto parsed = parseUnsigned(text, max);
            if (!parsed || *parsed < min) {
                error =
                    simText(QCoreApplication::translate(
                                "SimOptions", "%1 takes a whole number from %2 to %3, not \"%4\""),
                            {name, std::to_string(min), std::to_string(max), text});
                return false;
            }
            out = *parsed;
            return true;
        };
        unsigned long n = 0;
        std::string text;
        if (name == "--link") {
            if (!value(options.linkPath))
                return std::nullopt;
            if (options.linkPath.empty()) {
                error = simText(QCoreApplication::translate("SimOptions", "--link needs a path"));
                return std::nullopt;
            }
        } else if (name == "--listen" || name == "--listen-modbus-tcp") {
            std::string &target = name == "--listen" ? options.listen : options.listenModbusTcp;
            if (!value(target))
                return std::nullopt;
            if (target.empty()) {
                error = simText(QCoreApplication::translate("SimOptions", "%1 needs HOST:PORT"),
                                {name});
                return std::nullopt;
            }
        } else if (name == "--any-address") {
            options.anyAddress = true;
        } else if (name == "--address") {
            if (!number(1, 247, n))
                return std::nullopt;
            options.transmitter.address = std::uint8_t(n);
            addressGiven = true;
        } else if (name == "--stations") {
            if (!value(text))
                return std::nullopt;
            addresses.clear();
            std::set<unsigned long> seen;
            for (const std::string &part : split(text, ',')) {
                const auto address = parseUnsigned(part, 247);
                if (!address || *address < 1 || !seen.insert(*address).second) {
                    error = simText(QCoreApplication::translate(
                                        "SimOptions",
                                        "--stations takes a list of different station addresses "
                                        "from 1 to 247, e.g. 1,2,7, not \"%1\""),
                                    {text});
                    return std::nullopt;
                }
                addresses.push_back(std::uint8_t(*address));
            }
        } else if (name == "--baud") {
            if (!value(text))
                return std::nullopt;
            const auto rate = parseUnsigned(text, 1000000);
            if (!rate || Transmitter::codeOfRate(std::uint32_t(*rate)) < 0) {
                error = simText(QCoreApplication::translate(
                                    "SimOptions",
                                    "--baud takes one of 300, 600, 1200, 2400, 4800, 9600, "
                                    "19200, 38400, 43000, 56000, 57600, 115200, not \"%1\""),
                                {text});
                return std::nullopt;
            }
            options.transmitter.rate = std::uint32_t(*rate);
        } else if (name == "--temps") {
            if (!value(text) || !station(text, only))
                return std::nullopt;
            const auto parts = split(text, ',');
            bool good = parts.size() == 4;
            std::array<std::optional<std::int16_t>, 4> temperatures;
            for (std::size_t c = 0; good && c < 4; ++c) {
                temperatures[c] = parseTenths(parts[c]);
                good = temperatures[c].has_value();
            }
            if (good && only)
                perStation.emplace_back(*only, [temperatures](StationSetup &s) {
                    s.transmitter.temperatures = temperatures;
                });
            else if (good)
                options.transmitter.temperatures = temperatures;
            if (!good) {
                error = simText(
                    QCoreApplication::translate(
                        "SimOptions",
                        "--temps takes four temperatures T0,T1,T2,T3 in degrees with at most one "
                        "decimal, from -3276.8 to 3276.7 (e.g. 25.0,25.1,-0.5,-204.8), not \"%1\""),
                    {text});
                return std::nullopt;
            }
        } else if (name == "--auto-send") {
            if (!number(1, 255, n))
                return std::nullopt;
            options.transmitter.autoSend = true;
            options.transmitter.autoInterval = std::uint16_t(n);
        } else if (name == "--echo") {
            options.echo = true;
        } else if (name == "--line-timing") {
            options.lineTiming = true;
        } else if (name == "--mismatch") {
            if (!value(text))
                return std::nullopt;
            if (text != "silent" && text != "noise") {
                error = simText(
                    QCoreApplication::translate(
                        "SimOptions", "--mismatch takes \"silent\" or \"noise\", not \"%1\""),
                    {text});
                return std::nullopt;
            }
            options.mismatchNoise = text == "noise";
        } else if (name == "--delay") {
            if (!number(0, 600000, n, true))
                return std::nullopt;
            if (only)
                perStation.emplace_back(*only, [n](StationSetup &s) { s.delayMs = unsigned(n); });
            else
                options.delayMs = unsigned(n);
        } else if (name == "--bad-crc") {
            if (!number(1, 1000000000, n, true))
                return std::nullopt;
            if (only)
                perStation.emplace_back(*only,
                                        [n](StationSetup &s) { s.badCrcEvery = unsigned(n); });
            else
                options.badCrcEvery = unsigned(n);
        } else if (name == "--error-channel") {
            if (!number(0, 3, n, true))
                return std::nullopt;
            if (only)
                perStation.emplace_back(
                    *only, [n](StationSetup &s) { s.transmitter.errorChannel[n] = true; });
            else
                options.transmitter.errorChannel[n] = true;
        } else if (name == "--outage") {
            if (!value(text))
                return std::nullopt;
            const std::string given = text;
            const auto n = stationPrefix(text);
            const auto dash = text.find('-');
            const auto from = parseSeconds(text.substr(0, dash));
            std::optional<double> to;
            if (dash != std::string::npos)
                to = parseSeconds(text.substr(dash + 1));
            if (!n || *n == 0 || !from || !to || *to <= *from) {
                error = simText(QCoreApplication::translate(
                                    "SimOptions", "--outage takes a station and a time span in "
                                                  "seconds, N:FROM-TO (e.g. 2:3-6.5), not \"%1\""),
                                {given});
                return std::nullopt;
            }
            const std::pair<double, double> span{*from, *to};
            perStation.emplace_back(std::uint8_t(*n), [span](StationSetup &s) { s.outage = span; });
        } else if (name == "--noise") {
            if (!number(1, 3600000, n))
                return std::nullopt;
            options.noiseEveryMs = unsigned(n);
        } else if (name == "--silent") {
            options.silent = true;
        } else if (name == "--ignore-writes") {
            options.ignoreWrites = true;
        } else if (name == "--silent-after-write") {
            options.silentAfterWrite = true;
        } else if (name == "--seed") {
            if (!number(0, 4294967295UL, n))
                return std::nullopt;
            options.seed = std::uint32_t(n);
        } else if (name == "--stats") {
            if (!value(options.statsPath))
                return std::nullopt;
            if (options.statsPath.empty()) {
                error =
                    simText(QCoreApplication::translate("SimOptions", "--stats needs a file name"));
                return std::nullopt;
            }
        } else if (name == "--exit-when-unused") {
            if (!number(1, 86400, n))
                return std::nullopt;
            options.exitWhenUnusedSeconds = unsigned(n);
        } else if (name == "--version" || name == "-v") {
            options.version = true;
            return options;
        } else if (name == "--verbose") {
            options.verbose = true;
        } else {
            error = simText(
                QCoreApplication::translate("SimOptions", "unknown option \"%1\" (see --help)"),
                {name});
            return std::nullopt;
        }
        if (given && !valueTaken) {
            error = simText(QCoreApplication::translate("SimOptions", "%1 takes no value"), {name});
            return std::nullopt;
        }
    }
    if (addressGiven && !addresses.empty()) {
        error = simText(QCoreApplication::translate(
            "SimOptions",
            "--address and --stations exclude each other: give the one station in --stations"));
        return std::nullopt;
    }
    if (addresses.empty())
        addresses.push_back(options.transmitter.address);
    for (std::uint8_t address : addresses) {
        StationSetup station;
        station.transmitter = options.transmitter;
        station.transmitter.address = address;
        station.delayMs = options.delayMs;
        station.badCrcEvery = options.badCrcEvery;
        options.stations.push_back(station);
    }
    for (auto &[address, apply] : perStation) {
        const auto it = std::find_if(
            options.stations.begin(), options.stations.end(),
            [a = address](const StationSetup &s) { return s.transmitter.address == a; });
        if (it == options.stations.end()) {
            error = simText(QCoreApplication::translate("SimOptions",
                                                        "station %1 is named in an option but is "
                                                        "not on the line (--address, --stations)"),
                            {std::to_string(address)});
            return std::nullopt;
        }
        apply(*it);
    }
    return options;
}
