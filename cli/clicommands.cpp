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
#include "output.h"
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

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSaveFile>
#include <utility>

namespace {

using Status = Session::Status;

Status readSettings(const CliOptions &o, Session &session)
{
    Output output(o.json);
    for (const QString &name : o.names) {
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
    const WriteRequest write = writeRequest(o.setName, o.setValue);
    warnIfEveryStation(o);
    const FollowedWrite done =
        writeAndFollow(session, *findStored(o.setName), write,
                       QStringLiteral("set %1 %2").arg(o.setName, o.setValue), o.follow);
    if (done.status == Status::Done || done.followed) {
        Output output(o.json);
        output.add(write.shown);
        if (done.followed)
            output.add(shownStatus(*done.followed));
        output.finish();
    }
    return done.status;
}

Status watch(const CliOptions &o, Session &session)
{
    const Setting &temps = *findSetting(QStringLiteral("temps"));
    QElapsedTimer clock;
    clock.start();
    qint64 next = 0;
    bool atOnce = false; // the first reading after the device came back
    for (qint64 n = 0; !o.count || n < *o.count; ++n) {
        if (n > 0 && !std::exchange(atOnce, false)) {
            // Each reading starts one period after the one before, or at once when it is late.
            // One reading of the clock: a tick between two would make the pause negative.
            const qint64 now = clock.elapsed();
            next = qMax(next + o.everyMs, now);
            if (!session.pause(next - now))
                return Status::Interrupted;
        }
        Reading reading;
        const Status status =
            session.exchange(readRow(temps), 0, QStringLiteral("watch"), &reading);
        if (status == Status::PortFailed && waitsForReplug(o)) {
            // The device went away: the readings go on once it is back; the gap is recorded.
            const qint64 away = clock.elapsed();
            if (!waitForReplug(o, session))
                return Status::Interrupted;
            writeOut(gapRecord(o.json, double(clock.elapsed() - away) / 1000.0));
            next = clock.elapsed();
            atOnce = true;
            --n; // no reading was made
            continue;
        }
        if (status != Status::Done)
            return status;
        Output output(o.json);
        output.add(shownValue(temps, reading));
        output.finish();
    }
    return Status::Done;
}

Status search(const CliOptions &o, Session &session)
{
    qint32 rate = 0;
    std::optional<Reading> values;
    const Status status = session.search(rate, values);
    if (status != Status::Done)
        return status;
    Output output(o.json);
    const QString rateText = QString::number(rate);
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
int watchBus(const CliOptions &o, Console &console, const TerminationSignals &termination)
{
    const int stations = int(qMax<qsizetype>(o.addresses.size(), 1));
    const qint64 floor = busPeriodFloorMs(stations, o.rate, o.windowMs.value_or(0));
    if (stations > 1 && o.everyMs < floor) {
        writeErr(
            CliMessages::line(BusMessages::periodTooShort(o.everyMs, stations, o.rate, floor)));
        return 2;
    }
    CsvLog log;
    QString why;
    if (!o.csvPath.isEmpty() && !log.open(o.csvPath, why)) {
        writeErr(CliMessages::line(BusMessages::logRefused(o.csvPath, why)));
        return 2;
    }
    CliOptions bus = o;
    if (bus.addresses.isEmpty())
        bus.addresses << o.address;
    return runBusWatch(bus, console, termination, log.isOpen() ? &log : nullptr);
}

} // namespace

int runCli(const CliOptions &o)
{
    if (o.command == QLatin1String("doctor"))
        return runDoctor(o);
    if (o.command == QLatin1String("ports")) {
        const AdapterMapping &mapped = adaptersMappedAtStart();
        if (o.json) {
            // The texts in it are JSON values: they do not change with the locale.
            const Language::ChineseTexts chinese;
            writeOut(portListingJson(systemSerialDevices(), mapped));
        } else {
            writeOut(portListing(systemSerialDevices(), mapped));
        }
        return statusAfterOutput(0);
    }
    // A backup's file must be one that can be written, before anything is sent.
    if (o.command == QLatin1String("backup") && !o.file.isEmpty()) {
        QSaveFile trial(o.file);
        if (!trial.open(QIODevice::WriteOnly)) {
            writeErr(CliMessages::line(QCoreApplication::translate("CliCommands", "%1: %2")
                                           .arg(quotedText(o.file), trial.errorString())));
            return 2;
        }
        trial.cancelWriting();
    }
    // A settings file is read and checked whole before the port opens.
    StoredValues file;
    if (o.command == QLatin1String("restore")) {
        QString error;
        const std::optional<StoredValues> read =
            readSettingsFile(o.file, SettingsFileKind::Backup, error);
        if (!read) {
            writeErr(CliMessages::line(error));
            return 2;
        }
        file = *read;
    }
    QSet<int> usedAddresses;
    if (o.command == QLatin1String("commission")) {
        QString error;
        const std::optional<StoredValues> read =
            readSettingsFile(o.profile, SettingsFileKind::Profile, error);
        const std::optional<QSet<int>> used = read ? prepareReport(o.report, error) : std::nullopt;
        if (!used) {
            writeErr(CliMessages::line(error));
            return 2;
        }
        file = *read;
        usedAddresses = *used;
        int free = o.firstAddress;
        while (free <= o.lastAddress && usedAddresses.contains(free))
            ++free;
        if (free > o.lastAddress) {
            writeErr(CliMessages::line(
                QCoreApplication::translate("CliCommands",
                                            "%1: station addresses %2-%3 have all been used")
                    .arg(quotedText(o.report))
                    .arg(o.firstAddress)
                    .arg(o.lastAddress)));
            return 2;
        }
    }
    // Signals end the command between requests; the port closes as the session goes.
    const TerminationSignals termination(TerminationSignals::Action::NotifyOnly);
    Console console(o.monitor);
    const bool bus =
        o.command == QLatin1String("scan") ||
        (o.command == QLatin1String("watch") && (o.addresses.size() > 1 || !o.csvPath.isEmpty()));
    if (bus) {
        const int done = o.command == QLatin1String("scan") ? runScan(o, console, termination)
                                                            : watchBus(o, console, termination);
        return termination.received() != 0 ? done : statusAfterOutput(done);
    }
    Session session(o, console, termination);

    Status status = Status::Done;
    if (o.command == QLatin1String("search")) {
        status = search(o, session);
    } else {
        status = session.open();
        if (status == Status::Done) {
            if (o.command == QLatin1String("read"))
                status = readSettings(o, session);
            else if (o.command == QLatin1String("set"))
                status = writeSetting(o, session);
            else if (o.command == QLatin1String("backup"))
                status = backupCommand(o, session);
            else if (o.command == QLatin1String("restore"))
                status = restoreCommand(o, session, file);
            else if (o.command == QLatin1String("commission"))
                status = commissionCommand(o, session, file, usedAddresses);
            else
                status = watch(o, session);
        }
    }
    session.finish();
    // A signal decides, whenever it came; then output that could not be written.
    if (termination.received() != 0)
        return TerminationSignals::exitStatus(termination.received());
    switch (status) {
    case Status::Done:
    case Status::Interrupted:
        return statusAfterOutput(0);
    case Status::NoValidReply:
        return statusAfterOutput(1);
    case Status::PortFailed:
        return statusAfterOutput(3);
    case Status::NotApplied:
        return statusAfterOutput(4);
    case Status::NotAnswering:
        return statusAfterOutput(5);
    }
    Q_UNREACHABLE();
}
