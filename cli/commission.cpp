/*
 * Puts transmitters into service one after another: wait for a unit, read its stored settings,
 * write the profile with the next free station address, read everything back, judge it, record a
 * row, and wait until the unit is gone. The set of used addresses ties the functions together:
 * prepareReport fills one from an existing report, and commissionCommand takes such a set and adds
 * each address it hands out. Progress messages go to standard error, so standard output carries
 * nothing but rows.
 */
#include "commission.h"

#include "climessages.h"
#include "filemessages.h"
#include "linereader.h"
#include "logfile.h"
#include "output.h"
#include "quotedtext.h"
#include "readings.h"
#include "storedsettings.h"
#include "userfile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

using Status = Session::Status;

// How often the line is asked whether a transmitter has come or gone.
constexpr qint64 PollMs = 300;

// Quotes a field only when it holds a comma or a quote, and doubles the quotes inside: a "b", c
// becomes "a ""b"", c".
QString csvField(const QString &text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')))
        return text;
    return QLatin1Char('"') + QString(text).replace(QLatin1String("\""), QLatin1String("\"\"")) +
           QLatin1Char('"');
}

// The column order is a contract: commissionCommand builds its rows in the same order, and
// prepareReport finds the address by its place as the second column. The stored settings follow in
// table order, so a change to that table changes the report's columns.
QString header()
{
    QStringList fields = {QStringLiteral("time"), QStringLiteral("assigned")};
    for (const StoredSetting &stored : storedSettings())
        fields << QLatin1String(stored.name);
    fields << QStringLiteral("verdict");
    return fields.join(QLatin1Char(',')) + QLatin1Char('\n');
}

// The report's first line as a new report gets it: on Windows with the byte-order mark that
// Excel there looks for.
QByteArray reportHeader()
{
    const QByteArray text = header().toUtf8();
    return newTextFilesHaveByteOrderMark() ? Utf8ByteOrderMark.toByteArray() + text : text;
}

// A report on standard output is the CSV that the command prints there anyway.
bool reportIsFile(const QString &path)
{
    return !path.isEmpty() && !namesStandardOutput(path);
}

// Asks for the station address until the transmitter answers (`present`) or stops answering.
Status waitFor(Session &session, bool present)
{
    // Dereferenced without a test, so the table of settings must keep an entry named "address".
    const Setting &address = *findSetting(QStringLiteral("address"));
    for (;;) {
        const Status status = session.exchange(readRow(address), 0, QString());
        if (status == Status::Done && present)
            return Status::Done;
        if (status == Status::NoValidReply && !present)
            return Status::Done;
        // Done and NoValidReply are the two answers a wait expects; the one not waited for falls
        // through to the pause and another try. Any other status ends the wait at once and goes to
        // the caller.
        if (status != Status::Done && status != Status::NoValidReply)
            return status;
        if (!session.pause(PollMs))
            return Status::Interrupted;
    }
}

// The window's search, again and again until a transmitter answers its probe; the session is
// then at the rate found and the station the reply gave.
Status findBySearch(Session &session)
{
    for (;;) {
        qint32 rate = 0;
        std::optional<Reading> values;
        const Status status = session.search(rate, values, false);
        if (status == Status::Done) {
            // The reply counts as a station only from 1 to MaxStation; a missing or other value
            // sets station 0. The range is tested before the cast, because 257 cut to eight bits
            // would pass as station 1.
            const quint16 station = values ? values->value(stationSetting()) : 0;
            session.setStation(station >= 1 && station <= MaxStation ? quint8(station) : 0);
            return session.reopen(rate);
        }
        if (status != Status::NoValidReply)
            return status;
        if (!session.pause(PollMs))
            return Status::Interrupted;
    }
}

} // namespace

// An empty set means that no address is taken yet, also when the report is no file or does not
// exist. No value means that the report can't be read or opened for appending, with the reason in
// `error`.
std::optional<QSet<int>> prepareReport(const QString &path, QString &error)
{
    QSet<int> used;
    if (!reportIsFile(path))
        return used;
    // A line at a time: a report of any size costs a line of memory, and the addresses it gave.
    LineReader reader;
    FileFailure failure;
    if (reader.open(path, failure)) {
        // Splits at bare commas without undoing quotes, which is enough because neither the time
        // nor the address before the second comma is ever quoted. A row with fewer than two fields
        // yields an empty text, which is no number and adds nothing.
        const auto take = [&used](const QByteArray &row) {
            bool number = false;
            const int assigned = row.split(',').value(1).toInt(&number);
            if (number)
                used << assigned;
        };
        QByteArray row;
        for (LineReader::Next next; (next = reader.next(row)) != LineReader::Next::End;) {
            if (next == LineReader::Next::Failed) {
                error = FileMessages::about(path, reader.failure());
                return std::nullopt;
            }
            // The header, and a line too long to be a row of a report, give no address.
            if (next == LineReader::Next::Line && reader.lineNumber() > 1)
                take(row);
        }
        // A last row cut short still gave its unit the address it names.
        if (reader.lineNumber() > 0)
            take(reader.rest());
        reader.close();
    } else if (failure.kind != FileFailure::Kind::System || failure.errorNumber != ENOENT) {
        // A file that is merely missing gets past this branch and is created below; every other
        // failure to open it stops here.
        error = FileMessages::rowsRefused(path, failure);
        return std::nullopt;
    }
    // Made with its header now, or ended with a line end: the first row starts a line.
    LogFile report;
    if (!report.open(path, reportHeader(), failure)) {
        error = FileMessages::rowsRefused(path, failure);
        return std::nullopt;
    }
    return used;
}

// Returns Done if every unit was ok, otherwise the status of a unit that was not; a failed port or
// an interruption is returned directly in its place. Trouble with the report file is not in the
// status but passed on through fileOutputLost().
Session::Status commissionCommand(const CliOptions &o, Session &session,
                                  const StoredValues &profile, QSet<int> used)
{
    using namespace CliMessages;
    // Without a station or a rate to wait at, the search finds each unit.
    const bool bySearch = !o.addressGiven && !o.rateGiven;
    // Kept because the session may have moved to another station or rate by the end of a unit,
    // while the next unit is again awaited at these.
    const quint8 factoryStation = session.station();
    const qint32 factoryRate = session.rate();
    // StoredValues runs parallel to storedSettings(), so an entry's distance from the start of the
    // table is its index in the values; the loops below use the same arithmetic.
    const int addressIndex = int(findStored(QStringLiteral("address")) - storedSettings().data());
    if (!o.json)
        writeOut(header());
    LogFile report;
    FileFailure failure;
    if (reportIsFile(o.report) && !report.open(o.report, reportHeader(), failure)) {
        writeErr(line(FileMessages::rowsRefused(o.report, failure)));
        fileOutputLost();
        return Status::Done;
    }
    Status worst = Status::Done;
    // Gives the lowest unused address, or lastAddress + 1 when none is left: with the range 10-12
    // and 10 and 11 used it gives 12, and after that 13. It holds `used` by reference and so sees
    // each address added below.
    const auto nextFree = [&o, &used] {
        int next = o.firstAddress;
        while (next <= o.lastAddress && used.contains(next))
            ++next;
        return next;
    };
    const auto rangeUsed = [&o] {
        writeErr(line(
            QCoreApplication::translate("Commission", "station addresses %1-%2 are all used up")
                .arg(o.firstAddress)
                .arg(o.lastAddress)));
    };
    for (;;) {
        const int next = nextFree();
        if (next > o.lastAddress) {
            rangeUsed();
            return worst;
        }

        Status came = Status::Done;
        if (bySearch) {
            writeErr(line(QCoreApplication::translate(
                "Commission", "waiting for a transmitter (searching for the baud rate)…")));
            came = findBySearch(session);
        } else {
            session.setStation(factoryStation);
            if (session.rate() != factoryRate)
                came = session.reopen(factoryRate);
            writeErr(line(QCoreApplication::translate("Commission",
                                                      "waiting for a transmitter with factory "
                                                      "settings (station address %1, %2 baud)…")
                              .arg(factoryStation)
                              .arg(factoryRate)));
            if (came == Status::Done)
                came = waitFor(session, true);
        }
        if (came != Status::Done)
            return came;
        // Started once the unit has answered, so the time reported leaves out the wait for it.
        QElapsedTimer clock;
        clock.start();
        writeErr(line(
            QCoreApplication::translate(
                "Commission",
                "found a transmitter (station address %1, %2 baud), setting station address %3")
                .arg(session.station())
                .arg(session.rate())
                .arg(next)));

        // A fresh copy for each unit; the assigned address replaces any address the profile holds.
        StoredValues wanted = profile;
        wanted[std::size_t(addressIndex)] = quint16(next);
        StoredValues current;
        Status status = readStoredValues(session, current);
        QList<SettingChange> changes;
        if (status == Status::Done) {
            changes = changesFor(current, wanted, true);
            status = writeChanges(session, changes, true, QStringLiteral("commission"));
        }
        // These two end the run with no row and no address marked as used. Other failures go on,
        // so that the unit still gets its row and verdict.
        if (status == Status::Interrupted || status == Status::PortFailed)
            return status;
        StoredValues readBack;
        QString verdict;
        if (status == Status::Done && readStoredValues(session, readBack) == Status::Done) {
            QStringList differing;
            for (const StoredSetting &stored : storedSettings()) {
                const std::size_t i = std::size_t(&stored - storedSettings().data());
                // Settings without a wanted value are not judged. A wanted value that was not read
                // back counts as differing, since an empty optional never equals a number.
                if (wanted[i] && readBack[i] != wanted[i])
                    differing << QLatin1String(stored.name);
            }
            verdict = differing.isEmpty() ? QStringLiteral("ok")
                                          : QStringLiteral("differs: ") + differing.join(' ');
        } else {
            // The write that failed is the last one written.
            verdict = QStringLiteral("no valid reply");
            for (const SettingChange &change : changes)
                if (change.status && *change.status != QLatin1String("applied"))
                    verdict = *change.status;
        }
        // A later unit that is ok leaves `worst` alone. If the writes succeeded but the read-back
        // failed, `status` is still Done and the unit counts as NotApplied.
        if (verdict != QLatin1String("ok"))
            worst = status == Status::NotAnswering ? Status::NotAnswering : Status::NotApplied;

        QStringList fields = {QDateTime::currentDateTimeUtc().toString(Qt::ISODate),
                              QString::number(next)};
        QJsonObject object{{QStringLiteral("time"), fields[0]}, {QStringLiteral("assigned"), next}};
        for (const StoredSetting &stored : storedSettings()) {
            const std::optional<quint16> raw =
                readBack[std::size_t(&stored - storedSettings().data())];
            fields << (raw ? shownText(stored, *raw) : QString());
            // A value that was not read is null here and an empty field in the CSV; one without a
            // JSON form of its own is given as its raw number.
            object.insert(QLatin1String(stored.name),
                          raw ? shownJson(stored, *raw).value_or(QJsonValue(*raw)) : QJsonValue());
        }
        fields << verdict;
        object.insert(QStringLiteral("verdict"), verdict);
        QStringList quoted;
        for (const QString &field : fields)
            quoted << csvField(field);
        const QString row = quoted.join(QLatin1Char(',')) + QLatin1Char('\n');
        // With no report open there is nothing to append, and the row counts as reported.
        const bool reported = !report.isOpen() || report.append(row.toUtf8(), failure);
        // Used up whatever the verdict, since a unit that failed may already have taken the
        // address: after a failure at 12 the next unit gets 13.
        used << next;
        writeOut(o.json ? QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)) +
                              QLatin1Char('\n')
                        : row);
        if (!reported) {
            // The next run would give this address again: the line stops until the report can
            // be written, and the unit's row is on standard output.
            writeErr(line(QCoreApplication::translate(
                              "Commission", "%1; the row of station address %2 is not in the "
                                            "report (it is on standard output), commissioning "
                                            "stops")
                              .arg(FileMessages::about(o.report, failure))
                              .arg(next)));
            fileOutputLost();
            return worst;
        }
        writeErr(line(QCoreApplication::translate("Commission", "station address %1: %2, in %3 ms")
                          .arg(next)
                          .arg(verdict)
                          .arg(clock.elapsed())));
        if (o.once)
            return worst;
        // Asked before the operator is told to connect another unit, which would otherwise find no
        // address left.
        if (nextFree() > o.lastAddress) {
            rangeUsed();
            return worst;
        }

        writeErr(line(QCoreApplication::translate(
            "Commission", "take this transmitter off and connect the next one")));
        // Without this wait the next round could find the same unit again, above all when
        // searching, and give it a second address.
        const Status gone = waitFor(session, false);
        if (gone != Status::Done)
            return gone;
        writeErr(
            line(QCoreApplication::translate("Commission", "the transmitter has been taken off")));
    }
}
