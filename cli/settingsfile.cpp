/*
 * Backs up a transmitter's settings as a document and brings a transmitter back to the values of
 * such a file. For a backup, every stored setting is read into an array that becomes the document.
 * For a restore, the parsed file and a fresh reading of the transmitter are compared, the
 * differences become a list in writing order, and each is sent in turn with its outcome noted in
 * that same list, from which the report is printed. Both arrays are indexed by storedIndex, so
 * equal positions mean the same setting.
 */
#include "settingsfile.h"

#include "climessages.h"
#include "filemessages.h"
#include "filesaver.h"
#include "follow.h"
#include "output.h"
#include "quotedtext.h"
#include "readings.h"
#include "storedsettings.h"
#include "userfile.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace {

using Status = Session::Status;

// A code outside its list has no shown form; the bare register number then stands in, so a change
// always has both its "from" and its "to" in the JSON.
QJsonValue changeJson(const StoredSetting &stored, quint16 raw)
{
    return shownJson(stored, raw).value_or(QJsonValue(raw));
}

// The order writes go in: by restore step (ordinary settings first; then those that change how
// the transmitter talks or is reached, the rate last of all), in register order within a step.
QList<const StoredSetting *> writeOrder()
{
    QList<const StoredSetting *> order;
    // Take the address of the list's own elements, not of copies: storedIndex works out a
    // setting's place from its address, and the list is static, so the pointers stay valid.
    for (const StoredSetting &stored : storedSettings())
        order << &stored;
    // The list starts in register order, and only a stable sort keeps that order among settings of
    // equal step.
    std::stable_sort(order.begin(), order.end(),
                     [](const StoredSetting *a, const StoredSetting *b) {
                         // The comparison relies on RestoreStep's values rising in the order in
                         // which the steps are to be written.
                         return a->row->restore < b->row->restore;
                     });
    return order;
}

} // namespace

std::optional<StoredValues> readSettingsFile(const QString &path, SettingsFileKind kind,
                                             QString &error)
{
    // No settings file comes near this size; a bigger one is not one.
    constexpr qint64 MaxSize = 1 << 20;
    FileFailure failure;
    const std::optional<QByteArray> bytes =
        readUserFile(path, MaxSize, failure, StandardInput::Offered);
    if (!bytes) {
        // Only a failure to read the file is worded here; for bad contents parseSettingsFile fills
        // `error` itself.
        error = FileMessages::settingsRefused(path, failure);
        return std::nullopt;
    }
    return parseSettingsFile(*bytes, path, kind, error);
}

Session::Status readStoredValues(Session &session, StoredValues &values)
{
    // One exchange for each setting. On a failure the entries read so far stay in `values` and the
    // rest are untouched, so the array is complete only when Done is returned.
    for (const StoredSetting &stored : storedSettings()) {
        Reading reading;
        const Status status =
            session.exchange(readRow(stored.setting()), 0,
                             QStringLiteral("read ") + QLatin1String(stored.name), &reading);
        if (status != Status::Done)
            return status;
        values[storedIndex(stored)] = rawValue(stored, reading);
    }
    return Status::Done;
}

QList<SettingChange> changesFor(const StoredValues &current, const StoredValues &wanted,
                                bool withAddress)
{
    QList<SettingChange> changes;
    for (const StoredSetting *next : writeOrder()) {
        const StoredSetting &stored = *next;
        const std::size_t i = storedIndex(stored);
        // Register values are compared, not shown text. An entry the file lacks is skipped, as a
        // profile may hold only some settings: with 3 in the transmitter, a wanted 5 gives a
        // change from 3 to 5, a wanted 3 or none gives nothing.
        if (!wanted[i] || !current[i] || *wanted[i] == *current[i])
            continue;
        // Tested after the comparison, so the message appears only when the addresses really
        // differ; the other changes still go ahead.
        if (stored.row->restore == RestoreStep::StationAddress && !withAddress) {
            writeErr(CliMessages::line(
                QCoreApplication::translate(
                    "SettingsFile", "address: %1 in the file, %2 in the transmitter; without "
                                    "--with-address the station address is not changed")
                    .arg(*wanted[i])
                    .arg(*current[i])));
            continue;
        }
        changes << SettingChange{&stored, *current[i], *wanted[i], std::nullopt};
    }
    return changes;
}

Session::Status writeChanges(Session &session, QList<SettingChange> &changes, bool follow,
                             const QString &command)
{
    // By reference, so that the status set below reaches the caller's list.
    for (SettingChange &change : changes) {
        const WriteRequest write = writeOfRaw(*change.stored, change.to);
        const QString what = QStringLiteral("%1 %2 %3")
                                 .arg(command, QLatin1String(change.stored->name),
                                      shownText(*change.stored, change.to));
        const FollowedWrite done = writeAndFollow(session, *change.stored, write, what, follow);
        // Noted before the return below, so a change whose write failed still shows what following
        // it found. Changes after it keep no status.
        if (done.followed)
            change.status = followStatusText(*done.followed);
        else if (done.status == Status::Done)
            change.status = QStringLiteral("written");
        if (done.status != Status::Done)
            return done.status;
        // Unfollowed, the next requests still go where the transmitter now answers.
        if (!follow && change.stored->row->restore == RestoreStep::StationAddress &&
            change.to >= 1 && change.to <= MaxStation)
            session.setStation(quint8(change.to));
    }
    return Status::Done;
}

bool checkBackupFile(const QString &file, QString &error)
{
    FileSaver saver;
    FileFailure failure;
    // An empty name never reaches prepare(). This saver only answers the question; backupCommand
    // prepares its own.
    if (file.isEmpty() || saver.prepare(file, failure))
        return true;
    error = FileMessages::backupRefused(file, failure);
    return false;
}

Session::Status backupCommand(const CliOptions &o, Session &session)
{
    // Nothing is written before every setting has been read: a failed read leaves the file as
    // it was.
    FileSaver saver;
    FileFailure failure;
    if (!o.file.isEmpty() && !saver.prepare(o.file, failure)) {
        writeErr(CliMessages::line(FileMessages::backupRefused(o.file, failure)));
        fileOutputLost();
        // Done speaks of the exchange with the transmitter alone; the lost file is reported
        // through fileOutputLost.
        return Status::Done;
    }
    StoredValues values;
    const Status status = readStoredValues(session, values);
    if (status != Status::Done) {
        // Told only when a file was named, since only then would someone look for one.
        if (!o.file.isEmpty() && !saver.toStandardOutput())
            writeErr(CliMessages::line(
                QCoreApplication::translate("SettingsFile", "%1: no backup written")
                    .arg(quotedText(o.file))));
        return status;
    }
    const QByteArray document =
        backupDocument(values, session.station(), session.rate(), QDateTime::currentDateTimeUtc());
    // The empty name is tested first because the saver was not prepared for it.
    if (o.file.isEmpty() || saver.toStandardOutput()) {
        writeOut(QString::fromUtf8(document));
        return Status::Done;
    }
    if (!saver.save(document, failure)) {
        writeErr(CliMessages::line(FileMessages::backupNotWritten(o.file, failure)));
        fileOutputLost();
    }
    return Status::Done;
}

Session::Status restoreCommand(const CliOptions &o, Session &session, const StoredValues &file)
{
    StoredValues current;
    // The whole current state is read before the first write, so a failed read ends the restore
    // with the transmitter unchanged.
    const Status read = readStoredValues(session, current);
    if (read != Status::Done)
        return read;
    QList<SettingChange> changes = changesFor(current, file, o.withAddress);
    // The plan is printed before anything is written, so it is there even if a write fails. JSON
    // waits for the end, as its single object also carries the outcomes.
    if (!o.json)
        for (const SettingChange &change : changes)
            writeOut(QStringLiteral("%1 %2 -> %3\n")
                         .arg(QLatin1String(change.stored->name),
                              shownText(*change.stored, change.from),
                              shownText(*change.stored, change.to)));
    // Goes out through writeErr, apart from the JSON, which still follows with an empty list of
    // changes.
    if (changes.isEmpty())
        writeErr(CliMessages::line(QCoreApplication::translate(
            "SettingsFile", "the transmitter matches the file: nothing to write")));
    Status status = Status::Done;
    if (!o.dryRun && !changes.isEmpty()) {
        warnIfEveryStation(o);
        status = writeChanges(session, changes, o.follow, QStringLiteral("restore"));
    }
    // Reported even after a failed write: entries without a "status" have no recorded outcome,
    // which in a dry run is all of them.
    if (o.json) {
        QJsonArray list;
        for (const SettingChange &change : changes) {
            QJsonObject entry{{QStringLiteral("name"), QLatin1String(change.stored->name)},
                              {QStringLiteral("from"), changeJson(*change.stored, change.from)},
                              {QStringLiteral("to"), changeJson(*change.stored, change.to)}};
            if (change.status)
                entry.insert(QStringLiteral("status"), *change.status);
            list.append(entry);
        }
        writeOut(QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("changes"), list},
                                                             {QStringLiteral("dry-run"), o.dryRun}})
                                       .toJson(QJsonDocument::Compact)) +
                 QLatin1Char('\n'));
    } else {
        for (const SettingChange &change : changes)
            if (change.status)
                writeOut(QStringLiteral("%1 %2\n").arg(QLatin1String(change.stored->name),
                                                       *change.status));
    }
    // The status of the writes, kept until the report was out.
    return status;
}
