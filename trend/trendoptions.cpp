/*
 * Turns the command line into a TrendOptions and, once rows are there, its --from and --to into a
 * range in milliseconds. The arguments are parsed in one go, then checked option by option while
 * the first mistake is kept; the end of the parse picks between help, that mistake, the version
 * and going on. The options for a live port are put together again as a watch command line and
 * read by parseCommandLine. A time of day stays unresolved until timeRange, because the day it
 * falls on comes from the first reading.
 */
#include "trendoptions.h"

#include "commandline.h"
#include "language.h"
#include "picture.h"
#include "station.h"
#include "trenddata.h"
#include "trendmessages.h"
#include "windowprogram.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>
#include <cerrno>
#include <cstdio>

namespace {

constexpr int SmallestWidth = 320;
constexpr int SmallestHeight = 200;
constexpr int LargestSide = 10000;

// The value returned is the program's exit status: 0 when the text was written, 6 when it was not.
int printResult(const QString &text)
{
    if (printText(stdout, text))
        return 0;
    // Saved before the second printText, which may change errno. A write that failed without
    // setting errno is reported as EIO, so the message still has a reason to give.
    const int error = errno != 0 ? errno : EIO;
    printText(stderr, TrendMessages::line(QCoreApplication::translate(
                                              "TrendOptions", "cannot write to standard output: %1")
                                              .arg(qt_error_string(error))));
    return 6;
}

// One bad word refuses the whole list, an empty one included: "1,,2" and an empty text give
// nothing. Blanks around a number are dropped and repeats are skipped, so "7, 1,7" gives 7 and 1,
// in the order typed.
std::optional<QList<quint8>> parseStations(const QString &text)
{
    QList<quint8> stations;
    for (const QString &word : text.split(QLatin1Char(','))) {
        bool ok = false;
        const int station = word.trimmed().toInt(&ok);
        if (!ok || !Station::isAddress(station))
            return std::nullopt;
        // The cast has to follow the address check: it keeps the low eight bits only, which would
        // turn 258 into station 2.
        if (!stations.contains(quint8(station)))
            stations << quint8(station);
    }
    return stations;
}

std::optional<QSize> parseSize(const QString &text)
{
    // At most five digits a side, so toInt cannot overflow before the limits are tested. The text
    // is not trimmed: "1200X600" matches, "1200 x 600" does not.
    static const QRegularExpression form(QStringLiteral("^([0-9]{1,5})[xX]([0-9]{1,5})$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QSize size(match.captured(1).toInt(), match.captured(2).toInt());
    // The limits themselves are allowed: 320x200 and 10000x10000 pass, 319x200 and 10001x600 do
    // not.
    if (size.width() < SmallestWidth || size.height() < SmallestHeight ||
        size.width() > LargestSide || size.height() > LargestSide)
        return std::nullopt;
    return size;
}

} // namespace

qint64 TimeArgument::resolve(qint64 referenceMs) const
{
    // A set `ms` decides alone; timeOfDay has a meaning only without it.
    if (ms)
        return *ms;
    // Only the local date of the reference counts, so the result may lie before it: 10:00 against
    // a first reading at 23:50 is 10:00 of that same day.
    const QDate day = QDateTime::fromMSecsSinceEpoch(referenceMs).date();
    return QDateTime(day, timeOfDay).toMSecsSinceEpoch();
}

void timeRange(const TrendOptions &o, const TrendData &data, qint64 &from, qint64 &to)
{
    // Read once, so that without rows both ends rest on the same moment and the range is one
    // millisecond long instead of empty or reversed.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 firstMs = data.empty() ? now : data.firstMs();
    const qint64 lastMs = data.empty() ? now : data.lastMs();
    from = o.from ? o.from->resolve(firstMs) : firstMs;
    // --to is taken on the day of the first reading too, not of the last: for a log of three days,
    // 10:00 ends the range on the first. Without --to, the added millisecond keeps a log with a
    // single row from giving an empty range.
    to = o.to ? o.to->resolve(firstMs) : lastMs + 1;
    // Only a time alone moves on; a full date stays as given even when it lies before --from.
    // Equal times count as well, so 10:00 to 10:00 is a whole day. addDays works on the calendar
    // and keeps the local time of day over a clock change, where adding 24 hours would shift it.
    if (o.to && !o.to->ms && to <= from)
        to = QDateTime::fromMSecsSinceEpoch(to).addDays(1).toMSecsSinceEpoch();
}

// The forms are tried from a time alone over a date with a time to a bare date, and the first that
// fits is taken.
std::optional<TimeArgument> parseTimeArgument(const QString &given)
{
    const QString text = given.trimmed();
    TimeArgument time;
    // fromString wants the whole text to match, so "10:00:30" fails the first format and is taken
    // by the second.
    for (const char *format : {"HH:mm", "HH:mm:ss", "HH:mm:ss.zzz"}) {
        const QTime t = QTime::fromString(text, QString::fromLatin1(format));
        if (t.isValid()) {
            time.timeOfDay = t;
            return time;
        }
    }
    // A date and time: with a zone (Z, +08:00) as given, without one in local time.
    QString iso = text;
    // Index 10 is the place right after yyyy-MM-dd: "2027-01-02 10:00" becomes "2027-01-02T10:00".
    // The size is tested first because a bare date ends before that index.
    if (iso.size() > 10 && iso[10] == QLatin1Char(' '))
        iso[10] = QLatin1Char('T');
    QDateTime moment = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!moment.isValid()) {
        const QDate day = QDate::fromString(iso, Qt::ISODate);
        if (!day.isValid())
            return std::nullopt;
        // A bare date means the first moment of that local day, which startOfDay finds even where
        // a clock change skips midnight.
        moment = day.startOfDay();
    }
    // Setting `ms` is what marks the argument as a full moment: resolve then ignores the
    // reference, and timeRange does not move it to the next day.
    time.ms = moment.toMSecsSinceEpoch();
    return time;
}

// The fields of `o` are filled while the checks run, so after a returned status they may be half
// set; they count only when nothing is returned.
std::optional<int> parseTrendOptions(int argc, char *argv[], TrendOptions &o)
{
    // The terminal's language needs an application object; the window makes its own later.
    int count = 1;
    // Qt removes the options it knows from the arguments it is given. A count of 1 shows it the
    // program's name alone, so argv stays whole for the loop below. The count is held by reference
    // and must outlive the application, hence a variable declared before it.
    QCoreApplication application(count, argv);
    // Has to come before the options are built, since their descriptions are translated on the
    // spot.
    Language::useLocale();
    QCoreApplication::setApplicationName(TrendMessages::program());
    QCoreApplication::setApplicationVersion(QStringLiteral(TAVEN9_VERSION));

    QCommandLineParser parser;
    // Makes "-platform" one option with a long name; by default Qt would read it as the letters p,
    // l, a and so on.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Help and version are ordinary options here: parse() merely notes them, and the end of this
    // function decides which one is answered.
    const QCommandLineOption help(
        {QStringLiteral("h"), QStringLiteral("help")},
        QCoreApplication::translate("TrendOptions", "Show this text and exit."));
    const QCommandLineOption version(
        {QStringLiteral("v"), QStringLiteral("version")},
        QCoreApplication::translate("TrendOptions", "Show the version and exit."));
    const QCommandLineOption output(
        {QStringLiteral("o"), QStringLiteral("output")},
        QCoreApplication::translate(
            "TrendOptions", "Draw the logs into FILE (.svg or .png) and exit, without a window."),
        QStringLiteral("FILE"));
    const QCommandLineOption station(
        QStringLiteral("station"),
        QCoreApplication::translate(
            "TrendOptions",
            "Only these stations, such as 1,2,7 (the others can be shown in the window)."),
        QStringLiteral("LIST"));
    const QCommandLineOption from(
        QStringLiteral("from"),
        QCoreApplication::translate(
            "TrendOptions",
            "Start at TIME: 2027-01-02 10:00 (local time), 10:00 (on the day of the first "
            "reading), or with a zone (2027-01-02T02:00Z)."),
        QStringLiteral("TIME"));
    const QCommandLineOption to(
        QStringLiteral("to"),
        QCoreApplication::translate("TrendOptions", "End at TIME, as --from takes it."),
        QStringLiteral("TIME"));
    const QCommandLineOption size(
        QStringLiteral("size"),
        QCoreApplication::translate("TrendOptions",
                                    "The picture's size in pixels (default 1200x600)."),
        QStringLiteral("WxH"));
    // The live window's options are the watch's: taven9-cli reads and checks them.
    const QCommandLineOption port(
        QStringLiteral("port"),
        QCoreApplication::translate(
            "TrendOptions",
            "Read the stations on PORT itself, as taven9-cli watch does, and follow "
            "them: COMn, a device's path, or a line over the network "
            "(rfc2217://, socket://, modbus-tcp://HOST:PORT)."),
        QStringLiteral("PORT"));
    const QCommandLineOption address(
        QStringLiteral("address"),
        QCoreApplication::translate(
            "TrendOptions", "With --port: the stations to read, such as 1,2,7 (as taven9-cli "
                            "watch takes them)."),
        QStringLiteral("LIST"));
    const QCommandLineOption baud(
        QStringLiteral("baud"),
        QCoreApplication::translate("TrendOptions", "With --port: the baud rate (default 9600)."),
        QStringLiteral("RATE"));
    const QCommandLineOption every(
        QStringLiteral("every"),
        QCoreApplication::translate(
            "TrendOptions", "With --port: seconds between the starts of two rounds (default 1)."),
        QStringLiteral("SECONDS"));
    const QCommandLineOption csv(
        QStringLiteral("csv"),
        QCoreApplication::translate(
            "TrendOptions",
            "With --port: log every reading and gap to FILE as taven9-cli watch --csv does."),
        QStringLiteral("FILE"));
    parser.addOptions(
        {help, version, output, station, from, to, size, port, address, baud, every, csv});
    // Must be done before parse(), which reports options it was not told about as errors.
    addQtOwnOptions(parser);

    QStringList arguments;
    // The program's name stays in front, as parse() skips the first entry.
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QString mistake;
    // Keeps the first mistake only, so the order of the calls is the order of importance: --output
    // x.pdf without a log complains about the missing log, not about the suffix. The checks go on
    // after a mistake, so the code between them must cope with values that failed.
    const auto check = [&](bool wrong, const QString &text) {
        if (wrong && mistake.isEmpty())
            mistake = text;
    };
    if (!parser.parse(arguments))
        mistake = parser.errorText();
    o.logs = parser.positionalArguments();
    o.output = parser.value(output);
    // An empty o.output otherwise stands for no picture at all, so "--output=" must be caught by
    // isSet; the two checks after this one pass over an empty name.
    check(parser.isSet(output) && o.output.isEmpty(),
          QCoreApplication::translate("TrendOptions", "--output takes a file name"));
    check(!o.output.isEmpty() && o.logs.isEmpty(),
          QCoreApplication::translate("TrendOptions", "--output needs a log to draw"));
    check(!o.output.isEmpty() && !pictureFormatFor(o.output),
          QCoreApplication::translate("TrendOptions",
                                      "--output %1: the picture is an .svg or a .png file")
              .arg(o.output));
    // For an option given more than once, value() returns the last one.
    if (parser.isSet(station)) {
        const std::optional<QList<quint8>> stations = parseStations(parser.value(station));
        check(!stations,
              QCoreApplication::translate(
                  "TrendOptions", "--station takes station addresses from 0 to 255 separated by "
                                  "commas, not \"%1\"")
                  .arg(parser.value(station)));
        if (stations)
            o.stations = *stations;
    }
    if (parser.isSet(from)) {
        o.from = parseTimeArgument(parser.value(from));
        check(!o.from, QCoreApplication::translate(
                           "TrendOptions",
                           "--from takes a time such as 10:00 or 2027-01-02 10:00, not \"%1\"")
                           .arg(parser.value(from)));
    }
    if (parser.isSet(to)) {
        o.to = parseTimeArgument(parser.value(to));
        check(!o.to,
              QCoreApplication::translate(
                  "TrendOptions", "--to takes a time such as 10:00 or 2027-01-02 10:00, not \"%1\"")
                  .arg(parser.value(to)));
    }
    if (parser.isSet(size)) {
        const std::optional<QSize> picture = parseSize(parser.value(size));
        // The text as typed goes in last: put in earlier, a "%2" inside it would be replaced by a
        // later arg.
        check(!picture,
              QCoreApplication::translate(
                  "TrendOptions", "--size takes WIDTHxHEIGHT in pixels, %1x%2 to %3x%3, not \"%4\"")
                  .arg(SmallestWidth)
                  .arg(SmallestHeight)
                  .arg(LargestSide)
                  .arg(parser.value(size)));
        check(o.output.isEmpty(),
              QCoreApplication::translate("TrendOptions", "--size goes with --output"));
        if (picture)
            o.size = *picture;
    }

    if (parser.isSet(port)) {
        check(!o.logs.isEmpty(),
              QCoreApplication::translate("TrendOptions",
                                          "--port reads the stations itself: give it no logs"));
        check(parser.isSet(output),
              QCoreApplication::translate("TrendOptions", "--output draws logs, not --port"));
        // The watch's own reading of these options: the same values taken, the same mistakes
        // named.
        QStringList watch{QStringLiteral("watch")};
        // Name and value travel as one word, so a value that begins with a dash is not taken for
        // an option. Options that were not given are left out, which leaves their defaults to
        // parseCommandLine: --port COM3 --every 2 becomes watch --port=COM3 --every=2.
        for (const QCommandLineOption *option : {&port, &address, &baud, &every, &csv}) {
            if (parser.isSet(*option))
                watch << QStringLiteral("--%1=%2").arg(option->names().first(),
                                                       parser.value(*option));
        }
        const ParsedCommandLine parsed = parseCommandLine(watch);
        check(parsed.outcome != ParsedCommandLine::Outcome::Run, parsed.mistake);
        if (parsed.outcome == ParsedCommandLine::Outcome::Run)
            o.live = parsed.options;
    } else {
        // Without a port these would have no effect, so the first one found is named as a mistake
        // instead of being passed over.
        for (const QCommandLineOption *option : {&address, &baud, &every, &csv}) {
            check(parser.isSet(*option),
                  QCoreApplication::translate("TrendOptions", "--%1 goes with --port")
                      .arg(option->names().first()));
        }
    }

    // --help wins over everything else on the line, mistakes included.
    if (!mistake.isEmpty() && !parser.isSet(help)) {
        printText(stderr,
                  TrendMessages::line(mistake) +
                      QCoreApplication::translate("TrendOptions", "Try 'taven9-trend --help'.\n"));
        return 2;
    }
    if (parser.isSet(help)) {
        // Qt's help text starts with a usage line of its own; section() from 1 drops it, and the
        // usage below takes its place.
        const QString options = parser.helpText().section(QLatin1Char('\n'), 1);
        return printResult(QCoreApplication::translate(
                               "TrendOptions",
                               "Usage: taven9-trend [options] [LOG.csv...]\n"
                               "       taven9-trend --port PORT [--address LIST] [--baud RATE] "
                               "[--every SECONDS] [--csv FILE]\n"
                               "Draws the temperatures of logs written by taven9-cli watch --csv "
                               "and follows each log as it grows.\n"
                               "With --output, draws them into a picture without a window.\n"
                               "With --port, reads the stations itself and follows them.\n") +
                           options);
    }
    // Reached only when there is no mistake: --version together with a bad --size ends with status
    // 2, whereas --help would still be answered.
    if (parser.isSet(version))
        return printResult(QStringLiteral("taven9-trend %1\n").arg(TAVEN9_VERSION));
    return std::nullopt;
}
