/*
 * Keeps the table of subcommands with the functions that take each one's operands, check its
 * options, give its help and run it. Operand takers and option checks return a refusal text, empty
 * when all is well, and leave what they took in the options for the run function. The run
 * functions that talk to a line through one session pass their work to onSession; those that ask
 * several stations pass it to onBus. Both set up the signal handling and the console first and
 * settle the exit status afterwards. Files and the watch period are checked before either is
 * entered, so a refusal ends the command before its port opens.
 */
#include "clicommands.h"

#include "adaptermap.h"
#include "busmessages.h"
#include "buswatch.h"
#include "climessages.h"
#include "clioptions.h"
#include "commission.h"
#include "console.h"
#include "csvlog.h"
#include "doctor.h"
#include "follow.h"
#include "language.h"
#include "linetiming.h"
#include "networkaddress.h"
#include "output.h"
#include "plantmessages.h"
#include "portlisting.h"
#include "quotedtext.h"
#include "readings.h"
#include "replug.h"
#include "scan.h"
#include "session.h"
#include "settings.h"
#include "settingsfile.h"
#include "storedsettings.h"
#include "terminationsignals.h"
#include "valueoutput.h"
#include "watchoutputs.h"

#ifdef TAVEN9_MQTT
#include "mqtturl.h"
#endif

#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>
#include <utility>

namespace {

using Status = Session::Status;

// Interrupted maps to Done because onSession has already returned the signal's own status when a
// signal came, so the mapping is reached only without one.
ExitStatus exitStatusOf(Status status)
{
    // There is no default label, so a compiler that checks switches over enums can point out a
    // status added later. Such a status needs a case here: running past the switch into
    // Q_UNREACHABLE is undefined behaviour.
    switch (status) {
    case Status::Done:
    case Status::Interrupted:
        return ExitStatus::Done;
    case Status::NoValidReply:
        return ExitStatus::NoValidReply;
    case Status::PortFailed:
        return ExitStatus::PortFailed;
    case Status::NotApplied:
        return ExitStatus::NotApplied;
    case Status::NotAnswering:
        return ExitStatus::NotAnswering;
    }
    Q_UNREACHABLE();
}

// Said before anything is sent: a file that cannot be used, a period the line cannot serve.
ExitStatus refuse(const QString &message)
{
    writeErr(CliMessages::line(message));
    return ExitStatus::Mistake;
}

// A command that talks to one transmitter: signals end it between requests, and the port closes
// as the session goes. `work` runs on a session whose port `open` has opened.
ExitStatus onSession(const CliOptions &o, const std::function<Status(Session &)> &work,
                     bool open = true)
{
    // The order of these three matters: the session is given the console and the signal object,
    // and locals are destroyed in reverse, so both outlive it.
    const TerminationSignals termination(TerminationSignals::Action::NotifyOnly);
    Console console(o.monitor);
    Session session(o, console, termination);
    // With `open` false the status starts as Done and the work runs at once; it then has to open
    // the port itself. When opening fails, the work is skipped but the steps after it still run.
    Status status = open ? session.open() : Status::Done;
    if (status == Status::Done)
        status = work(session);
    // Comes before the signal is looked at, so a signal that arrives while the session finishes
    // still decides the exit status.
    session.finish();
    // A signal decides, whenever it came; then output that could not be written.
    if (termination.received() != 0)
        return endedBySignal(termination.received());
    return statusAfterOutput(exitStatusOf(status));
}

// A command that asks several stations on one line, each request on its own.
ExitStatus onBus(const CliOptions &o,
                 const std::function<ExitStatus(Console &, const TerminationSignals &)> &work)
{
    const TerminationSignals termination(TerminationSignals::Action::NotifyOnly);
    Console console(o.monitor);
    const ExitStatus done = work(console, termination);
    // Unlike in onSession, the work itself gives the status for a signal, as runBusWatch does
    // through endedBySignal. It is passed on untouched then, and only a run without a signal goes
    // through statusAfterOutput.
    return termination.received() != 0 ? done : statusAfterOutput(done);
}

// Operands of the commands that take none.
QString noOperands(CliOptions &o, const QStringList &operands)
{
    // Only the first surplus operand is named in the refusal.
    if (!operands.isEmpty())
        return CliMessages::extraArgument(QLatin1String(o.command->name), operands[0]);
    return {};
}

// Fills o.names with the settings to read, in the order first asked for and without repeats. The
// first unknown name ends it with a refusal that lists the choices.
QString takeSettingNames(CliOptions &o, const QStringList &operands)
{
    using namespace CliMessages;
    // "all" is accepted and offered as a choice, but it is expanded below and never stored, so
    // readSettings meets only real setting names.
    const QStringList names = settingNames() << QStringLiteral("all");
    if (operands.isEmpty())
        return missingName(QLatin1String(o.command->name), names);
    for (const QString &name : operands) {
        if (!names.contains(name))
            return takes(QCoreApplication::translate("CliOptions", "the setting name of read"),
                         choices(names), name);
        // Either branch gives a list that lives as long as the loop. For example, "temps all"
        // stores temps first, then the other settings in their usual order, since temps is already
        // there when "all" is expanded.
        for (const QString &one : name == QLatin1String("all") ? settingNames() : QStringList{name})
            if (!o.names.contains(one))
                o.names << one;
    }
    return {};
}

// Takes the name and the value and tries them out by building the request. The checks go from the
// name to the value to surplus operands, so a wrong value is reported before an extra word after
// it.
QString takeSetting(CliOptions &o, const QStringList &operands)
{
    using namespace CliMessages;
    const QString command = QLatin1String(o.command->name);
    if (operands.isEmpty())
        return missingName(command, writableNames());
    o.setName = operands[0];
    const QString named = command + QLatin1Char(' ') + o.setName;
    // Only a writable name without a value gets the hint about what it takes. A name that is not
    // writable goes on to writeRequest, whose error is then the refusal.
    if (operands.size() == 1 && writableNames().contains(o.setName))
        return needsValue(named, whatItTakes(o.setName));
    // value(1) gives an empty string when there is no second operand, where operands[1] would be
    // out of range.
    o.setValue = operands.value(1);
    // The request built here is used only for its error. writeSetting builds it again from the
    // stored name and value, so both must keep going through writeRequest.
    const QString refusal = writeRequest(o.setName, o.setValue).error;
    if (!refusal.isEmpty())
        return refusal;
    if (operands.size() > 2)
        return extraArgument(named, operands[2]);
    return {};
}

// Shared by backup and restore, which differ only in `needed`. The table's take functions have two
// parameters, so its rows wrap this one in a lambda that fixes the third.
QString takeFile(CliOptions &o, const QStringList &operands, bool needed)
{
    const QString command = QLatin1String(o.command->name);
    if (operands.isEmpty() && needed)
        return CliMessages::missingFile(command);
    // Stays empty when backup is given no file, which its help describes as writing to standard
    // output.
    o.file = operands.value(0);
    if (operands.size() > 1)
        return CliMessages::extraArgument(command, operands[1]);
    return {};
}

// Reads the settings one after the other into a single output. The first exchange that fails ends
// the command with its status, and finish() is then not reached.
Status readSettings(const CliOptions &o, Session &session)
{
    Output output(o.json);
    for (const QString &name : o.names) {
        // Dereferenced without a test because takeSettingNames let in only names from
        // settingNames(). Any other way of filling o.names has to keep to that.
        const Setting &setting = *findSetting(name);
        Reading reading;
        const Status status =
            session.exchange(readRow(setting), 0, QStringLiteral("read ") + name, &reading);
        if (status != Status::Done)
            return status;
        output.add(shownValue(setting, reading));
    }
    output.finish();
    return Status::Done;
}

Status writeSetting(const CliOptions &o, Session &session)
{
    // The error is not looked at here: takeSetting has already refused a name or value that gives
    // one.
    const WriteRequest write = writeRequest(o.setName, o.setValue);
    // Has to come before the write, so that the user is warned before the request goes out.
    warnIfEveryStation(o);
    const FollowedWrite done =
        writeAndFollow(session, *findStored(o.setName), write,
                       QStringLiteral("set %1 %2").arg(o.setName, o.setValue), o.follow);
    // An outcome from following the write is shown even when the status is not Done, so that the
    // printed result explains the non-zero exit status. Without an outcome, a failed write prints
    // nothing here.
    if (done.status == Status::Done || done.followed) {
        Output output(o.json);
        output.add(write.shown);
        if (done.followed)
            output.add(shownStatus(*done.followed));
        output.finish();
    }
    // The status of the write is returned even after output was printed, so printing a result does
    // not turn a failure into success.
    return done.status;
}

Status watch(const CliOptions &o, Session &session)
{
    const Setting &temps = *findSetting(QStringLiteral("temps"));
    QElapsedTimer clock;
    clock.start();
    // The planned start of the current reading in milliseconds on `clock`, not the time left to
    // wait.
    qint64 next = 0;
    bool atOnce = false; // the first reading after the device came back
    for (qint64 n = 0; !o.count || n < *o.count; ++n) {
        if (n > 0 && !std::exchange(atOnce, false)) {
            // Each reading starts one period after the one before, or at once when it is late.
            // One reading of the clock: a tick between two would make the pause negative.
            const qint64 now = clock.elapsed();
            // With a period of 1000 and the last start at 1000, now = 1400 gives next = 2000 and a
            // pause of 600. If the reading ran until 2300, next becomes 2300 and the pause 0.
            // Later periods count from there, so missed readings are not made up in a burst.
            next = qMax(next + o.everyMs, now);
            if (!session.pause(next - now))
                return Status::Interrupted;
        }
        Reading reading;
        const Status status =
            session.exchange(readRow(temps), 0, QLatin1String(o.command->name), &reading);
        // A lost port is waited for only where waitsForReplug allows it; otherwise PortFailed
        // falls through to the return below and ends the watch.
        if (status == Status::PortFailed && waitsForReplug(o)) {
            // The device went away: the readings go on once it is back; the gap is recorded.
            const qint64 away = clock.elapsed();
            if (!waitForReplug(o, session))
                return Status::Interrupted;
            // The gap runs from the failed exchange to the device's return, turned from
            // milliseconds into seconds: 4500 is recorded as 4.5.
            writeOut(gapRecord(o.json, double(clock.elapsed() - away) / 1000.0));
            // The schedule starts afresh at the return, so the time away does not count as
            // lateness.
            next = clock.elapsed();
            atOnce = true;
            // Undoes the loop's own ++n, which `continue` still runs. A port lost at n = 3 goes to
            // 2 and back to 3, so --count counts only readings that were made.
            --n; // no reading was made
            continue;
        }
        if (status != Status::Done)
            return status;
        // A new output for each reading, finished at once, so that a line appears as soon as its
        // values are there instead of being gathered as in readSettings.
        Output output(o.json);
        output.add(shownValue(temps, reading));
        output.finish();
    }
    return Status::Done;
}

// Shows the rate that was found and, where the reply carried them, the station address and the
// first temperature.
Status search(const CliOptions &o, Session &session)
{
    qint32 rate = 0;
    std::optional<Reading> values;
    const Status status = session.search(rate, values);
    if (status != Status::Done)
        return status;
    Output output(o.json);
    const QString rateText = QString::number(rate);
    // The same text serves as the plain form and the JSON form, as a number needs no quotes in
    // either.
    output.add({QStringLiteral("baud"), rateText, rateText});
    // None when the reply that ended the search held no values to show (an exception reply).
    if (values) {
        const QString address = QString::number(values->value(stationSetting()));
        output.add({QStringLiteral("address"), address, address});
        output.add(shownTemperature(QStringLiteral("temp"), values->temperatures[0]));
    }
    output.finish();
    return Status::Done;
}

// Several stations, or a log: checked before anything is sent.
ExitStatus watchBus(const CliOptions &o)
{
    // A copy, because prepareBusWatch adds the single --address to an empty station list and the
    // options given here are const.
    CliOptions bus = o;
    WatchOutputs outputs;
    CsvLog log;
    // Runs before onBus, so a period too short for the line or a file that cannot be used is
    // refused before a port is opened.
    if (const QString refusal = prepareBusWatch(bus, log, outputs); !refusal.isEmpty())
        return refuse(refusal);
    return onBus(o, [&](Console &console, const TerminationSignals &termination) {
        // A null pointer tells runBusWatch that there is no log or no other output. The log is
        // open only when a CSV path was given, since prepareBusWatch opens it only then.
        return runBusWatch(bus, console, termination, log.isOpen() ? &log : nullptr,
                           outputs.any() ? &outputs : nullptr);
    });
}

ExitStatus runRead(const CliOptions &o)
{
    // Capturing by reference is sound here because onSession runs the work before it returns;
    // nothing keeps the lambda for later.
    return onSession(o, [&o](Session &session) { return readSettings(o, session); });
}

ExitStatus runSet(const CliOptions &o)
{
    return onSession(o, [&o](Session &session) { return writeSetting(o, session); });
}

ExitStatus runWatch(const CliOptions &o)
{
    // Several stations, a log, a broker or metrics go through the bus's queue.
    if (o.addresses.size() > 1 || !o.csvPath.isEmpty() || !o.mqttUrl.isEmpty() ||
        !o.metricsPath.isEmpty())
        return watchBus(o);
    // Left for one station with none of those outputs. One station with a log takes the bus path
    // too, where the empty address list is filled from --address.
    return onSession(o, [&o](Session &session) { return watch(o, session); });
}

ExitStatus runSearch(const CliOptions &o)
{
    // The search opens the port at each rate itself.
    return onSession(
        o, [&o](Session &session) { return search(o, session); }, false);
}

ExitStatus runScanCommand(const CliOptions &o)
{
    return onBus(o, [&o](Console &console, const TerminationSignals &termination) {
        return runScan(o, console, termination);
    });
}

ExitStatus runPorts(const CliOptions &o)
{
    const AdapterMapping &mapped = adaptersMappedAtStart();
    if (o.json) {
        // The texts in it are JSON values: they do not change with the locale.
        const Language::ChineseTexts chinese;
        // `chinese` works by its lifetime alone: it must still exist while the listing is built,
        // so it belongs in the same block although nothing uses its name.
        writeOut(portListingJson(systemSerialDevices(), mapped));
    } else {
        writeOut(portListing(systemSerialDevices(), mapped));
    }
    // No port is opened and no signal is watched here, so the output check that onSession and
    // onBus make is done directly.
    return statusAfterOutput(ExitStatus::Done);
}

ExitStatus runBackup(const CliOptions &o)
{
    // A backup's file must be one that can be written, before anything is sent.
    QString error;
    if (!checkBackupFile(o.file, error))
        return refuse(error);
    return onSession(o, [&o](Session &session) { return backupCommand(o, session); });
}

ExitStatus runRestore(const CliOptions &o)
{
    // A settings file is read and checked whole before the port opens.
    QString error;
    const std::optional<StoredValues> file =
        readSettingsFile(o.file, SettingsFileKind::Backup, error);
    // `file` outlives onSession's call, so the lambda may hold a reference to it and dereference
    // it without another test.
    if (!file)
        return refuse(error);
    return onSession(o, [&](Session &session) { return restoreCommand(o, session, *file); });
}

ExitStatus runCommission(const CliOptions &o)
{
    QString error;
    const std::optional<StoredValues> profile =
        readSettingsFile(o.profile, SettingsFileKind::Profile, error);
    // Chained so that one test covers both steps: without a profile the report is not touched and
    // `error` still holds the profile's reason. Whenever `used` has a value, `profile` has one
    // too.
    const std::optional<QSet<int>> used = profile ? prepareReport(o.report, error) : std::nullopt;
    if (!used)
        return refuse(error);
    // Looks for the lowest unused address of the range: with 1 to 5 and 1, 2 and 4 used, it stops
    // at 3. When all are used it ends one past the last address, which the test below recognises.
    int free = o.firstAddress;
    while (free <= o.lastAddress && used->contains(free))
        ++free;
    if (free > o.lastAddress)
        return refuse(QCoreApplication::translate("CliCommands",
                                                  "%1: station addresses %2-%3 have all been used")
                          .arg(quotedText(o.report))
                          .arg(o.firstAddress)
                          .arg(o.lastAddress));
    // The set of used addresses is passed on, not the free one found above; that search only makes
    // sure there is at least one before the port opens.
    return onSession(
        o, [&](Session &session) { return commissionCommand(o, session, *profile, *used); });
}

// The broker's options go with --mqtt, its CA with TLS.
QString checkWatch(CliOptions &o)
{
    using namespace PlantMessages;
    if (o.mqttUrl.isEmpty()) {
        // Without a broker, an option that only serves one is refused instead of being silently
        // ignored; the CA is named first when both are given.
        if (!o.mqttCa.isEmpty())
            return needsMqtt(QStringLiteral("--mqtt-ca"));
        if (!o.mqttPasswordFile.isEmpty())
            return needsMqtt(QStringLiteral("--mqtt-password-file"));
        return {};
    }
#ifdef TAVEN9_MQTT
    // Compiled only with MQTT support, like the header that declares parseMqttUrl. Without it the
    // function goes straight to the empty return.
    QString mistake;
    if (!o.mqttCa.isEmpty() && !parseMqttUrl(o.mqttUrl, mistake)->tls)
        return caWithoutTls();
#endif
    return {};
}

QString checkSearch(CliOptions &o)
{
    // A search works by changing the baud rate, so a line whose rate cannot be set from here is
    // refused.
    return rateFixedRefusal(o);
}

QString checkScan(CliOptions &o)
{
    // Both ways of asking for several rates count, and either one rules out a single rate given
    // with --baud.
    const bool ratesGiven = o.allRates || !o.scanRateList.isEmpty();
    if (ratesGiven && o.rateGiven)
        return QCoreApplication::translate("CliOptions",
                                           "--rates and --baud cannot be used together");
    // Equal limits pass, so --from 5 --to 5 scans just that one address.
    if (o.scanFrom > o.scanTo)
        return QCoreApplication::translate("CliOptions", "--from %1 is above --to %2")
            .arg(o.scanFrom)
            .arg(o.scanTo);
    if (o.json && o.csv)
        return QCoreApplication::translate("CliOptions",
                                           "--json and --csv cannot be used together");
    // A fixed rate matters only when the scan is to change it; a scan at one rate is allowed on a
    // network line too.
    return ratesGiven ? rateFixedRefusal(o) : QString();
}

// Built from settingNames(), the same list takeSettingNames checks against, with "all" last, so
// the help and the accepted names stay in step.
QList<HelpTerm> readTerms()
{
    QList<HelpTerm> terms;
    for (const QString &name : settingNames())
        terms.append({name, settingHelp(*findSetting(name))});
    terms.append({QStringLiteral("all"),
                  QCoreApplication::translate("CliCommands", "all of the above, in this order")});
    return terms;
}

QList<HelpTerm> setTerms()
{
    QList<HelpTerm> terms;
    // whatItTakes also words the refusal for a missing value in takeSetting, so the help and the
    // error say the same.
    for (const QString &name : writableNames())
        terms.append({name, whatItTakes(name)});
    return terms;
}

} // namespace

// Each row gives the id, name, operand pattern, introduction, help terms, closing note, operand
// taker, option check and run function, in that order. A nullptr stands where a command has no
// such part.
const QList<Command> &commands()
{
    // Built once, on the first call, and kept until the program ends, so the pointers and
    // references handed out by the lookups below stay valid. The help texts are functions so that
    // they are translated when asked for, not when the table is built.
    static const QList<Command> table = {
        {CommandId::Read, "read", "NAME...",
         [] {
             return QCoreApplication::translate("CliCommands", "reads settings; NAME is one of:");
         },
         readTerms, nullptr, takeSettingNames, nullptr, runRead},
        {CommandId::Set, "set", "NAME VALUE",
         [] { return QCoreApplication::translate("CliCommands", "sets a setting:"); }, setTerms,
         [] {
             return QCoreApplication::translate(
                 "CliCommands",
                 "A new station address and baud rate take effect after the echo; then use "
                 "the new values with --address and --baud. After the echo the setting is "
                 "read back where the transmitter now answers (the new station address, the "
                 "new baud rate, the old ones for the other settings), and status gives: "
                 "applied, not applied (still answers with the old settings or reads back "
                 "another value, exit status 4) or applied, not answering (no reply with "
                 "either the new or the old settings, exit status 5). Without --address the "
                 "request goes to station address 0, every transmitter on the line is "
                 "changed, and standard error gives a warning.");
         },
         takeSetting, nullptr, runSet},
        {CommandId::Watch, "watch", "",
         [] {
             return QCoreApplication::translate(
                 "CliCommands", "reads the live temperatures again and again, one line each time:");
         },
         nullptr,
         [] {
             return QCoreApplication::translate(
                 "CliCommands",
                 "Where --address gives several stations, they are read one after the other "
                 "on the same line, one request at a time; a station that does not answer "
                 "is logged as missing and tried again at growing intervals, without "
                 "slowing the others; a period shorter than the line can carry (stations × "
                 "the time of a station's request and reply) is refused, with the lowest "
                 "one given");
         },
         noOperands, checkWatch, runWatch},
        {CommandId::Search, "search", "",
         [] {
             // The margin is filled in from the LineTiming constant, so the help follows when that
             // value is changed.
             return QCoreApplication::translate(
                        "CliCommands",
                        "finds the baud rate: sends the window's probe to station address 0 at "
                        "each of the 11 rates of the window's automatic search (300 to 115200) in "
                        "turn, each rate waiting the time the probe and its reply take on the line "
                        "plus %1 ms (plus the milliseconds --timeout gives, where given); gives "
                        "the "
                        "baud rate, station address and temperatures found. Only one transmitter "
                        "may be on the line; --baud, --address and --retries are not used. The "
                        "rate of socket:// and modbus-tcp:// lines is set on the server and cannot "
                        "be searched:")
                 .arg(LineTiming::ReplyMarginMs);
         },
         nullptr, nullptr, noOperands, checkSearch, runSearch},
        {CommandId::Scan, "scan", "",
         [] {
             return QCoreApplication::translate(
                 "CliCommands",
                 "probes the station addresses one by one (reads register 0x0001 once, no "
                 "retries) and gives one finding for each address: answered, exception "
                 "(with its code), bad-crc (bytes, but no reply), echo (only the request "
                 "itself came back) or silent; before it starts, standard error gives the "
                 "time expected and the line's lower bound, and every second the progress:");
         },
         nullptr,
         [] {
             return QCoreApplication::translate(
                 "CliCommands",
                 "Ctrl-C keeps the results so far and says where it stopped; exit status 0 "
                 "when a station answered, 1 otherwise");
         },
         noOperands, checkScan, runScanCommand},
        {CommandId::Ports, "ports", "",
         [] {
#ifdef Q_OS_WIN
             // Only the description depends on the platform; runPorts is the same function in both
             // builds.
             return QCoreApplication::translate(
                 "CliCommands",
                 "shows the serial ports (as taven9 --ports does; with --json one JSON object)");
#else
             return QCoreApplication::translate(
                 "CliCommands",
                 "shows the port map (as taven9 --ports does; with --json one JSON object)");
#endif
         },
         nullptr, nullptr, noOperands, nullptr, runPorts},
        {CommandId::Backup, "backup", "[FILE]",
         [] {
             return QCoreApplication::translate(
                 "CliCommands",
                 "reads every setting the transmitter keeps and writes them as one JSON "
                 "document to FILE (or standard output); no file is written when any read "
                 "fails. The format: see taven9-cli(1)");
         },
         nullptr, nullptr,
         [](CliOptions &o, const QStringList &operands) { return takeFile(o, operands, false); },
         nullptr, runBackup},
        {CommandId::Restore, "restore", "FILE",
         [] {
             return QCoreApplication::translate(
                 "CliCommands",
                 "checks the file first, then lists the settings in which the transmitter "
                 "differs from the file and writes only these: the ordinary settings first, "
                 "then the protocol, the station address, the baud rate last, each read "
                 "back. A wrong file sends no request at all");
         },
         nullptr, nullptr,
         [](CliOptions &o, const QStringList &operands) { return takeFile(o, operands, true); },
         nullptr, runRestore},
        {CommandId::Commission, "commission", "",
         [] {
             return QCoreApplication::translate(
                 "CliCommands",
                 "production line: waits for one transmitter after another with its factory "
                 "settings (at the station address and baud rate that --address and --baud "
                 "give, the defaults for what they do not; found by search when neither is "
                 "given), writes the settings file and the next unused station address of "
                 "the range, reads everything back, adds a CSV line to the report, and then "
                 "waits until this one is taken off and the next one is on the line:");
         },
         nullptr, nullptr, noOperands, nullptr, runCommission},
        {CommandId::Doctor, "doctor", "",
         [] {
             return QCoreApplication::translate(
                 "CliCommands",
                 "checks why --port does not open or does not work well: the device's "
                 "permissions, the program that holds it, the adapter's name and driver, "
                 "services that take USB serial ports, the line's echo, and the round trip "
                 "when the transmitter at --baud and --address answers; one finding a line, "
                 "each with its fix; without --port it checks every mapped port and the "
                 "adapters not mapped; exit status 0 when the port can be used and the "
                 "transmitter answered, 1 when it can be used and nothing answered, 3 when it "
                 "cannot be used");
         },
         nullptr, nullptr, noOperands, nullptr, runDoctor},
    };
    return table;
}

// Matches the whole name, with case, and returns nullptr for an unknown one, which the caller has
// to test for.
const Command *commandNamed(const QString &name)
{
    for (const Command &c : commands())
        if (name == QLatin1String(c.name))
            return &c;
    return nullptr;
}

// Each id passed in needs a row in the table: one without it would run into Q_UNREACHABLE, which
// is undefined behaviour, not an error that is reported.
const Command &command(CommandId id)
{
    for (const Command &c : commands())
        if (c.id == id)
            return c;
    Q_UNREACHABLE();
}

// Gives the reason why the rate of a network line cannot be set, or an empty text for a port that
// does not parse as a network address. checkSearch and checkScan return it as their own refusal.
QString rateFixedRefusal(const CliOptions &options)
{
    if (!parseNetworkAddress(options.port).ok())
        return {};
    return SerialLink::rateFixedReason(options.port);
}

ExitStatus runCli(const CliOptions &options)
{
    // The command must be set, and its operand taker and option check must have passed before
    // this. The run functions rely on that, for example when they dereference a setting looked up
    // by name.
    return options.command->run(options);
}
