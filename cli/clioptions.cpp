#include "clioptions.h"

#include "baudtable.h"
#include "climessages.h"
#include "linetiming.h"
#include "networkaddress.h"
#include "seriallink.h"
#include "settings.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <functional>

namespace {

const QStringList Commands = {QStringLiteral("read"),       QStringLiteral("set"),
                              QStringLiteral("watch"),      QStringLiteral("search"),
                              QStringLiteral("scan"),       QStringLiteral("ports"),
                              QStringLiteral("backup"),     QStringLiteral("restore"),
                              QStringLiteral("commission"), QStringLiteral("doctor")};

// Options that take no value, what each sets, and the commands they are for.
struct FlagOption
{
    const char *name;
    bool CliOptions::*member;
    QStringList commands; // empty: every command
};

const QList<FlagOption> &flagOptions()
{
    static const QList<FlagOption> flags = {
        {"--json", &CliOptions::json, {}},
        {"--monitor", &CliOptions::monitor, {}},
        {"--echo", &CliOptions::echo, {}},
        {"--no-follow", &CliOptions::follow, {QStringLiteral("set"), QStringLiteral("restore")}},
        {"--dry-run", &CliOptions::dryRun, {QStringLiteral("restore")}},
        {"--with-address", &CliOptions::withAddress, {QStringLiteral("restore")}},
        {"--once", &CliOptions::once, {QStringLiteral("commission")}},
    };
    return flags;
}

constexpr qint64 MaxEveryMs = 86400 * 1000;
// The port numbers that a port text can name.
constexpr qint64 HighestPort = 32767;
// The longest path the system opens.
constexpr qsizetype LongestPath = 4095;

// COMn with a port number that maps to a device, or a device's path: anything else would only be
// refused when the port is opened.
bool isPortText(const QString &text)
{
    if (text.startsWith(QLatin1Char('/')))
        return text.size() <= LongestPath && !text.contains(QChar(0));
    if (looksLikeNetworkAddress(text))
        return parseNetworkAddress(text).ok();
    static const QRegularExpression com(
        QRegularExpression::anchoredPattern(QStringLiteral("COM([0-9]+)")),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = com.match(text);
    return match.hasMatch() && readWholeNumber(match.captured(1), 1, HighestPort).has_value();
}

// --help asks for nothing else: it wins over every other argument, mistakes included.
bool asksForHelp(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        if (argument == QLatin1String("--"))
            return false;
        if (argument == QLatin1String("-h") || argument == QLatin1String("--help"))
            return true;
    }
    return false;
}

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

QString searchTableText()
{
    QStringList rates;
    for (qint32 rate : searchTable())
        rates << QString::number(rate);
    return rates.join(QCoreApplication::translate("CliOptions", ", "));
}

// Rates of the search table separated by commas, each once, in the order to try them.
std::optional<QList<qint32>> readRates(const QString &text)
{
    // Digits only: no sign, space or line end around a rate.
    static const QRegularExpression digits(QStringLiteral("\\A[0-9]{1,6}\\z"));
    const QList<qint32> table = searchTable();
    QList<qint32> rates;
    for (const QString &part : text.split(QLatin1Char(','))) {
        const qint32 rate = part.toInt();
        if (!digits.match(part).hasMatch() || !table.contains(rate) || rates.contains(rate))
            return std::nullopt;
        rates << rate;
    }
    return rates;
}

// Seconds with at most three decimals, as milliseconds.
std::optional<qint64> readSeconds(const QString &text)
{
    static const QRegularExpression form(
        QRegularExpression::anchoredPattern(QStringLiteral("([0-9]{1,5})(?:\\.([0-9]{1,3}))?")));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const qint64 ms = match.captured(1).toLongLong() * 1000 +
                      match.captured(2).leftJustified(3, QLatin1Char('0')).toLongLong();
    if (ms > MaxEveryMs)
        return std::nullopt;
    return ms;
}

// "A-B": stations that a request can go to alone, the lower first.
bool takeAddressRange(CliOptions &o, const QString &value)
{
    const QStringList ends = value.split(QLatin1Char('-'));
    if (ends.size() != 2)
        return false;
    const std::optional<qint64> first = readWholeNumber(ends[0], 1, MaxStation);
    const std::optional<qint64> last = readWholeNumber(ends[1], 1, MaxStation);
    if (!first || !last || *first > *last)
        return false;
    o.firstAddress = quint8(*first);
    o.lastAddress = quint8(*last);
    return true;
}

// An option that takes a value: what it takes, and how a value is checked and kept. `take`
// returns false for a value it refuses.
struct ValueOption
{
    QString name;
    QString what;
    std::function<bool(const QString &value)> take;
};

std::function<bool(const QString &)> whole(qint64 min, qint64 max, std::function<void(qint64)> keep)
{
    return [min, max, keep](const QString &value) {
        const std::optional<qint64> number = readWholeNumber(value, min, max);
        if (number)
            keep(*number);
        return number.has_value();
    };
}

QList<ValueOption> valueOptions(CliOptions &o, bool &everyGiven, bool &countGiven, bool &ratesGiven)
{
    using namespace CliMessages;
    QStringList rates = portRates();
    return {
        {QStringLiteral("--port"),
         QCoreApplication::translate(
             "CliOptions",
             "COMn (n from 1 to %1, such as COM3), a device's path starting with /, or "
             "rfc2217://HOST:PORT, socket://HOST:PORT, modbus-tcp://HOST:PORT")
             .arg(HighestPort),
         [&o](const QString &value) {
             if (!isPortText(value))
                 return false;
             o.port = value;
             o.portGiven = true;
             return true;
         }},
        {QStringLiteral("--baud"), choices(rates),
         [&o, rates](const QString &value) {
             if (!rates.contains(value))
                 return false;
             o.rate = value.toInt();
             o.rateGiven = true;
             return true;
         }},
        {QStringLiteral("--address"), wholeNumber(0, MaxStation),
         [&o](const QString &value) {
             o.addresses.clear();
             for (const QString &part : value.split(QLatin1Char(','))) {
                 const std::optional<qint64> n = readWholeNumber(part, 0, MaxStation);
                 if (!n || o.addresses.contains(quint8(*n)))
                     return false;
                 o.addresses << quint8(*n);
             }
             o.address = o.addresses.first();
             o.addressGiven = true;
             return true;
         }},
        {QStringLiteral("--from"), wholeNumber(1, 247),
         whole(1, 247, [&o](qint64 n) { o.scanFrom = int(n); })},
        {QStringLiteral("--to"), wholeNumber(1, 247),
         whole(1, 247, [&o](qint64 n) { o.scanTo = int(n); })},
        {QStringLiteral("--read"), QStringLiteral("temps"),
         [&o](const QString &value) {
             o.readTemps = value == QLatin1String("temps");
             return o.readTemps;
         }},
        {QStringLiteral("--window"), wholeNumber(1, 32767),
         whole(1, 32767, [&o](qint64 n) { o.windowMs = n; })},
        {QStringLiteral("--timeout"),
         QCoreApplication::translate("CliOptions", "milliseconds from 1 to 32767"),
         whole(1, 32767, [&o](qint64 n) { o.timeoutMs = qint16(n); })},
        {QStringLiteral("--retries"), wholeNumber(0, 100),
         whole(0, 100, [&o](qint64 n) { o.retries = int(n); })},
        {QStringLiteral("--every"),
         QCoreApplication::translate("CliOptions",
                                     "seconds from 0 to 86400 (at most three decimals)"),
         [&o, &everyGiven](const QString &value) {
             const std::optional<qint64> ms = readSeconds(value);
             if (ms)
                 o.everyMs = *ms;
             everyGiven = true;
             return ms.has_value();
         }},
        {QStringLiteral("--rates"),
         QCoreApplication::translate("CliOptions",
                                     "one or more of %1, separated by commas, each once")
             .arg(searchTableText()),
         [&o, &ratesGiven](const QString &value) {
             ratesGiven = true;
             // Every rate of the transmitter, for a scan.
             if (value == QLatin1String("all")) {
                 o.allRates = true;
                 return true;
             }
             const std::optional<QList<qint32>> rates = readRates(value);
             if (rates)
                 o.searchRates = *rates;
             ratesGiven = true;
             return rates.has_value();
         }},
        {QStringLiteral("--count"), wholeNumber(1, 2147483647),
         whole(1, 2147483647,
               [&o, &countGiven](qint64 n) {
                   o.count = n;
                   countGiven = true;
               })},
        {QStringLiteral("--profile"), QCoreApplication::translate("CliOptions", "a file name"),
         [&o](const QString &value) {
             o.profile = value;
             return !value.isEmpty();
         }},
        {QStringLiteral("--addresses"),
         QCoreApplication::translate("CliOptions",
                                     "a range of station addresses A-B (1 to 255, A not above B)"),
         [&o](const QString &value) { return takeAddressRange(o, value); }},
        {QStringLiteral("--report"), QCoreApplication::translate("CliOptions", "a CSV file name"),
         [&o](const QString &value) {
             o.report = value;
             return !value.isEmpty();
         }},
    };
}

// The command word among `arguments`, skipping the options and their values, as the parser
// below reads them; empty when there is none.
QString firstOperand(const QStringList &arguments, const QList<ValueOption> &options)
{
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == QLatin1String("--"))
            return arguments.value(i + 1);
        if (!argument.startsWith(QLatin1Char('-')) || argument.size() == 1 || argument[1].isDigit())
            return argument;
        const bool takesValue =
            !argument.contains(QLatin1Char('=')) &&
            std::any_of(options.begin(), options.end(),
                        [&argument](const ValueOption &v) { return v.name == argument; });
        if (takesValue)
            ++i;
    }
    return {};
}

// Checks the command and its operands; empty when they are right.
QString takeCommand(CliOptions &o, const QStringList &operands)
{
    using namespace CliMessages;
    if (operands.isEmpty())
        return missingCommand(Commands);
    o.command = operands[0];
    const QStringList rest = operands.mid(1);
    if (o.command == QLatin1String("read")) {
        const QStringList names = settingNames() << QStringLiteral("all");
        if (rest.isEmpty())
            return missingName(o.command, names);
        for (const QString &name : rest) {
            if (!names.contains(name))
                return takes(QCoreApplication::translate("CliOptions", "the setting name of read"),
                             choices(names), name);
            for (const QString &one :
                 name == QLatin1String("all") ? settingNames() : QStringList{name})
                if (!o.names.contains(one))
                    o.names << one;
        }
        return {};
    }
    if (o.command == QLatin1String("set")) {
        if (rest.isEmpty())
            return missingName(o.command, writableNames());
        o.setName = rest[0];
        if (rest.size() == 1 && writableNames().contains(o.setName))
            return needsValue(QStringLiteral("set ") + o.setName, whatItTakes(o.setName));
        o.setValue = rest.value(1);
        const QString refusal = writeRequest(o.setName, o.setValue).error;
        if (!refusal.isEmpty())
            return refusal;
        if (rest.size() > 2)
            return extraArgument(QStringLiteral("set ") + o.setName, rest[2]);
        return {};
    }
    if (o.command == QLatin1String("backup") || o.command == QLatin1String("restore")) {
        if (rest.isEmpty() && o.command == QLatin1String("restore"))
            return missingFile(o.command);
        o.file = rest.value(0);
        if (rest.size() > 1)
            return extraArgument(o.command, rest[1]);
        return {};
    }
    if (!Commands.contains(o.command))
        return takes(QCoreApplication::translate("CliOptions", "the command"), choices(Commands),
                     o.command);
    if (!rest.isEmpty())
        return extraArgument(o.command, rest[0]);
    return {};
}

} // namespace

qint16 CliOptions::defaultTimeoutMs(qint32 rate)
{
    constexpr qint64 Bits = (8 + 11) * 10;
    // whole milliseconds, rounded up
    return qint16(100 + (2 * Bits * 1000 + rate - 1) / rate);
}

ParsedCommandLine parseCommandLine(const QStringList &arguments)
{
    using namespace CliMessages;
    ParsedCommandLine parsed;
    CliOptions &o = parsed.options;
    bool everyGiven = false;
    bool countGiven = false;
    bool ratesGiven = false;
    o.searchRates = searchTable();
    const QList<ValueOption> options = valueOptions(o, everyGiven, countGiven, ratesGiven);
    const auto mistake = [&parsed](const QString &text) {
        parsed.outcome = ParsedCommandLine::Outcome::Mistake;
        parsed.mistake = text;
        return parsed;
    };

    if (asksForHelp(arguments)) {
        parsed.outcome = ParsedCommandLine::Outcome::Help;
        return parsed;
    }
    QStringList given;
    const QString commandWord = firstOperand(arguments, options);
    QStringList operands;
    QList<FlagOption> flagsGiven;
    QStringList commissionGiven;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == QLatin1String("--")) {
            operands += arguments.mid(i + 1);
            break;
        }
        // A negative number is an operand, so that `set interval -5` is refused by its range.
        if (!argument.startsWith(QLatin1Char('-')) || argument.size() == 1 ||
            argument[1].isDigit()) {
            operands << argument;
            continue;
        }
        const qsizetype equals =
            argument.startsWith(QLatin1String("--")) ? argument.indexOf('=') : -1;
        const QString name = equals > 0 ? argument.left(equals) : argument;
        if (name == QLatin1String("-h") || name == QLatin1String("--help")) {
            parsed.outcome = ParsedCommandLine::Outcome::Help;
            return parsed;
        }
        if (name == QLatin1String("-v") || name == QLatin1String("--version")) {
            parsed.outcome = ParsedCommandLine::Outcome::Version;
            return parsed;
        }
        if (name == QLatin1String("--csv")) {
            // The log file of watch; for the other commands CSV on standard output.
            if (equals > 0)
                o.csvPath = argument.mid(equals + 1);
            else if (commandWord == QLatin1String("watch") && i + 1 < arguments.size())
                o.csvPath = arguments[++i];
            else
                o.csv = true;
            if (equals > 0 && o.csvPath.isEmpty())
                return mistake(
                    needsValue(name, QCoreApplication::translate("CliOptions", "a file name")));
            continue;
        }
        const auto flag =
            std::find_if(flagOptions().begin(), flagOptions().end(),
                         [&name](const FlagOption &f) { return name == QLatin1String(f.name); });
        if (flag != flagOptions().end()) {
            if (equals > 0)
                return mistake(
                    QCoreApplication::translate("CliOptions", "%1 takes no value").arg(name));
            // --no-follow is the one that turns something off.
            o.*(flag->member) = flag->member != &CliOptions::follow;
            flagsGiven << *flag;
            continue;
        }
        const auto option = std::find_if(options.begin(), options.end(),
                                         [&name](const ValueOption &v) { return v.name == name; });
        if (option == options.end())
            return mistake(unknownOption(name));
        QString value;
        if (equals > 0)
            value = argument.mid(equals + 1);
        else if (i + 1 < arguments.size())
            value = arguments[++i];
        else
            return mistake(needsValue(name, option->what));
        if (!option->take(value))
            return mistake(takes(name, option->what, value));
        given << name;
        if (name == QLatin1String("--profile") || name == QLatin1String("--addresses") ||
            name == QLatin1String("--report"))
            commissionGiven << name;
    }

    const QString wrong = takeCommand(o, operands);
    if (!wrong.isEmpty())
        return mistake(wrong);
    const QString watch = QStringLiteral("watch");
    const QString scan = QStringLiteral("scan");
    if (o.command != watch && (everyGiven || countGiven))
        return mistake(
            onlyFor(everyGiven ? QStringLiteral("--every") : QStringLiteral("--count"), watch));
    const QString search = QStringLiteral("search");
    if (o.allRates && o.command != scan)
        return mistake(takes(QStringLiteral("--rates"),
                             QCoreApplication::translate(
                                 "CliOptions", "one or more of %1, separated by commas, each once")
                                 .arg(searchTableText()),
                             QStringLiteral("all")));
    if (o.command != search && o.command != scan && ratesGiven)
        return mistake(
            onlyFor(QStringLiteral("--rates"),
                    QCoreApplication::translate("CliOptions", "%1 and %2").arg(search, scan)));
    if (o.addresses.size() > 1 && o.command != watch)
        return mistake(onlyFor(
            QCoreApplication::translate("CliOptions", "several station addresses in --address"),
            watch));
    if (o.addresses.contains(0) && o.addresses.size() > 1)
        return mistake(
            takes(QStringLiteral("--address"),
                  QCoreApplication::translate(
                      "CliOptions", "with several station addresses, a whole number from 1 to %1")
                      .arg(MaxStation),
                  QString::number(0)));
    if (!o.csvPath.isEmpty() && o.command != watch)
        return mistake(onlyFor(QStringLiteral("--csv FILE"), watch));
    if (o.csv && o.command != scan)
        return mistake(o.command == watch ? needsValue(QStringLiteral("--csv"),
                                                       QCoreApplication::translate(
                                                           "CliOptions", "a log file name"))
                                          : onlyFor(QStringLiteral("--csv"), scan));
    for (const auto &[isGiven, name] :
         {std::pair{given.contains(QLatin1String("--from")), "--from"},
          std::pair{given.contains(QLatin1String("--to")), "--to"},
          std::pair{o.readTemps, "--read"}})
        if (isGiven && o.command != scan)
            return mistake(onlyFor(QString::fromLatin1(name), scan));
    if (o.windowMs && o.command != scan && o.command != watch)
        return mistake(
            onlyFor(QStringLiteral("--window"),
                    QCoreApplication::translate("CliOptions", "%1 and %2").arg(scan, watch)));
    if (o.command == scan) {
        if (ratesGiven && o.rateGiven)
            return mistake(QCoreApplication::translate(
                "CliOptions", "--rates and --baud cannot be used together"));
        if (ratesGiven && !o.allRates)
            o.scanRateList = o.searchRates;
        if (o.scanFrom > o.scanTo)
            return mistake(QCoreApplication::translate("CliOptions", "--from %1 is above --to %2")
                               .arg(o.scanFrom)
                               .arg(o.scanTo));
        if (o.json && o.csv)
            return mistake(QCoreApplication::translate("CliOptions",
                                                       "--json and --csv cannot be used together"));
    }
    for (const FlagOption &flag : flagsGiven)
        if (!flag.commands.isEmpty() && !flag.commands.contains(o.command))
            return mistake(onlyFor(QLatin1String(flag.name), choices(flag.commands)));
    const QString commission = QStringLiteral("commission");
    if (o.command != commission && !commissionGiven.isEmpty())
        return mistake(onlyFor(commissionGiven[0], commission));
    if (o.command == commission) {
        for (const char *needed : {"--profile", "--addresses"})
            if (!commissionGiven.contains(QLatin1String(needed)))
                return mistake(missingOption(commission, QLatin1String(needed)));
    }
    // An address whose line's rate the server sets: a rate asked for cannot be had. (A COM entry
    // naming such a line is found out when the port is opened.)
    if ((o.rateGiven || o.command == search || (o.command == scan && ratesGiven)) &&
        parseNetworkAddress(o.port).ok()) {
        const QString fixed = SerialLink::rateFixedReason(o.port);
        if (!fixed.isEmpty())
            return mistake(fixed);
    }
    return parsed;
}

QString helpText()
{
    return QCoreApplication::translate("CliOptions",
                                       R"(Usage: taven9-cli [options] command [arguments]

Commissions and checks TAVEN9 temperature transmitters over a serial line (Modbus RTU), for
scripts and production lines: reads and sets each setting by name, finds the baud rate, reads
the temperatures continuously. Requests and replies are exactly those of the window, taven9.

Options (before or after the command):
  --port PORT      the port: COMn (n from 1 to 32767), looked up in the port map as the window
                   does; or a device's path starting with /; or a line over the network,
                   rfc2217://HOST:PORT, socket://HOST:PORT, modbus-tcp://HOST:PORT
                   (default COM1)
  --baud RATE      the baud rate the port is opened at (default 9600), one of:
                   %1
  --address N      the transmitter's station address, 0 to 255; 0 is the broadcast address
                   (default 0); watch takes several station addresses separated by commas
                   (such as 1,2,7)
  --timeout MS     milliseconds each request waits for its reply, 1 to 32767 (default: 100
                   plus twice the time the request and the longest reply take on the line,
                   %2 at 9600 baud, %3 at 115200 baud)
  --retries N      how often the same request is sent again when no valid reply comes,
                   0 to 100 (default 2)
  --json           one JSON object for each command (one a line for watch)
  --monitor        writes the monitor's send, receive and search lines to standard error
                   as they are
  --echo           the line sends each request back as it went out (a 2-wire adapter
                   without echo suppression): each request's echo is dropped before the
                   reply is received
  --no-follow      set, restore: no reading back after the write
  -h, --help       shows this help
  -v, --version    shows the version

Commands:
  read NAME...     reads settings; NAME is one of:
                     temps          the three live temperatures
                     address        station address
                     interval       temperature update interval (seconds)
                     baud           the transmitter's baud rate
                     autosend       automatic send (on or off)
                     protocol       automatic send protocol (1 or 2)
                     send-interval  automatic send interval (seconds)
                     all            all of the above, in this order
  set NAME VALUE   sets a setting:
                     address        1 to 247
                     interval       0 to 65535
                     baud           a rate that --baud lists, but not 43000
                     autosend       on or off
                     protocol       1 or 2
                     send-interval  0 to 255
                   A new station address and baud rate take effect after the echo; then use
                   the new values with --address and --baud. After the echo the setting is
                   read back where the transmitter now answers (the new station address, the
                   new baud rate, the old ones for the other settings), and status gives:
                   applied, not applied (still answers with the old settings or reads back
                   another value, exit status 4) or applied, not answering (no reply with
                   either the new or the old settings, exit status 5). Without --address the
                   request goes to station address 0, every transmitter on the line is
                   changed, and standard error gives a warning.
  watch            reads the live temperatures again and again, one line each time:
                     --every SECONDS  seconds between the starts of two reads, decimals
                                      allowed (default 1)
                     --count N        how many reads (default: until interrupted)
                     --csv FILE       one line a read in a log file (written line by line,
                                      appended, never overwritten; a timeout, a missing
                                      station or a lost port writes a gap line)
                     --window MS      with several stations, milliseconds each request
                                      waits (default: the line time plus 50)
                   Where --address gives several stations, they are read one after the other
                   on the same line, one request at a time; a station that does not answer is
                   logged as missing and tried again at growing intervals, without slowing
                   the others; a period shorter than the line can carry (stations × the time
                   of a station's request and reply) is refused, with the lowest one given
  scan             probes the station addresses one by one (reads register 0x0001 once, no
                   retries) and gives one finding for each address: answered, exception
                   (with its code), bad-crc (bytes, but no reply), echo (only the request
                   itself came back) or silent; before it starts, standard error gives the
                   time expected and the line's lower bound, and every second the progress:
                     --from A --to B  the range of station addresses (default 1 to 247)
                     --rates all      scans at each of the transmitter's baud rates in turn,
                                      the common ones first; or, as for search,
                                      --rates LIST, only these (not with --baud)
                     --window MS      milliseconds each address waits (default: the line
                                      time of request and reply plus a margin; 50 ms until
                                      the first reply, then twice the reply delay measured,
                                      20 ms at least)
                     --read temps     also reads the three temperatures of stations that
                                      answer
                     --json, --csv    one JSON object or one CSV line for each address
                   Ctrl-C keeps the results so far and says where it stopped; exit status 0
                   when a station answered, 1 otherwise
  search           finds the baud rate: sends the window's probe to station address 0 at
                   each of the 11 rates of the window's automatic search (300 to 115200) in
                   turn, each rate waiting the time the probe and its reply take on the line
                   plus %4 ms (plus the milliseconds --timeout gives, where given); gives the
                   baud rate, station address and temperatures found. Only one transmitter
                   may be on the line; --baud, --address and --retries are not used. The
                   rate of socket:// and modbus-tcp:// lines is set on the server and
                   cannot be searched:
                     --rates LIST     tries only these rates, in this order, separated by
                                      commas (such as 9600,19200)
  ports            shows the port map (as taven9 --ports does; with --json one JSON object)
  doctor           checks why --port does not open or does not work well: the device's
                   permissions, the program that holds it, the adapter's name and driver,
                   services that take USB serial ports, the line's echo, and the round trip
                   when the transmitter at --baud and --address answers; one finding a line,
                   each with its fix; without --port it checks every mapped port and the
                   adapters not mapped; exit status 0 when the port can be used, 3 when not
  backup [FILE]    reads every setting the transmitter keeps and writes them as one JSON
                   document to FILE (or standard output); no file is written when any read
                   fails. The format: see taven9-cli(1)
  restore FILE     checks the file first, then lists the settings in which the transmitter
                   differs from the file and writes only these: the ordinary settings first,
                   then the protocol, the station address, the baud rate last, each read
                   back. A wrong file sends no request at all
                     --dry-run        only reads, writes nothing
                     --with-address   writes the file's station address too (by default the
                                      station address is not changed)
  commission       production line: waits for one transmitter after another with its factory
                   settings (at the station address and baud rate that --address and --baud
                   give, the defaults for what they do not; found by search when neither is
                   given), writes the settings file and the next unused station address of
                   the range, reads everything back, adds a CSV line to the report, and then
                   waits until this one is taken off and the next one is on the line:
                     --profile FILE   the settings to write (a backup file, or a file with
                                      some of the settings only)
                     --addresses A-B  the station addresses to hand out in turn, 1 to 255
                     --report FILE    the report (CSV); station addresses already in it are
                                      skipped
                     --once           only one transmitter

Output:
  One line "name value" for each value; temperatures as the window shows them, an error
  value as "error".
  --json: temps are three numbers (null for an error value), address, interval and
  send-interval are whole numbers, baud is the baud rate as a whole number, autosend is true
  or false, protocol is 1 or 2; search gives baud, address and temp. Codes outside these
  lists come as their raw values in baud-code, autosend-code and protocol-code. When several
  settings are read, text comes setting by setting, JSON once all have been read.
  Messages go to standard error.

Exit status:
  0      done
  1      no valid reply after the retries (timeout, CRC error, wrong reply), the transmitter
         refused (exception reply), the search found no transmitter, or no station answered
         a scan or a watch of several stations
  2      a mistake in the usage or in a value; no request is sent then
  3      the port cannot be opened (such as locked by another program still running), or it
         went away while in use, with the reason the window gives
  4      the setting was written (echoed) but did not take effect; commission: a transmitter
         failed its check
  5      the setting was written (echoed), then no reply with either the new or the old
         settings
  6      standard output or standard error cannot be written (disk full, closed)
  128+N  ended by signal N (130 for Ctrl-C, 143 for SIGTERM, 129 for SIGHUP, 131 for
         SIGQUIT), with the port closed and its lock file removed; 141 when the program
         reading standard output ends (as | head -1 does). Signals ignored at the start
         (nohup, a background job) stay ignored. An interrupted set may have been carried
         out by the transmitter: check with read all

Port map: COMn opens the device that the entry comn of the ports directory links to
($TAVEN9_PORTS_DIR, else $XDG_CONFIG_HOME/taven9/ports, else ~/.config/taven9/ports), and
/dev/ttyS(n-1) where there is no such entry. See taven9-cli(1).
)")
        .arg(portRates().join(QLatin1Char(' ')))
        .arg(CliOptions::defaultTimeoutMs(9600))
        .arg(CliOptions::defaultTimeoutMs(115200))
        .arg(LineTiming::ReplyMarginMs);
}
