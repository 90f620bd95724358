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

namespace {

using Status = Session::Status;

const QString BackupFormat = QStringLiteral("taven9-backup");
constexpr int BackupVersion = 1;

QString fieldError(const QString &path, const QString &field, const QString &why)
{
    return QCoreApplication::translate("SettingsFile", "%1: %2 %3")
        .arg(quotedText(path), quotedText(field), why);
}

// A JSON value as it stands in the file, for messages.
QString asText(const QJsonValue &value)
{
    const QByteArray json = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(json.mid(1, json.size() - 2));
}

std::optional<quint16> wholeRegister(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (number < 0 || number > 65535 || number != double(qint64(number)))
        return std::nullopt;
    return quint16(number);
}

// The register value whose shown value is `value`; nothing when none is.
std::optional<quint16> rawOfValue(const StoredSetting &stored, const QJsonValue &value)
{
    const ReplyKind kind = stored.setting().kind;
    if (kind == ReplyKind::StationAddress || kind == ReplyKind::UpdateInterval ||
        kind == ReplyKind::AutoSendInterval) {
        const std::optional<quint16> raw = wholeRegister(value);
        return raw && shownJson(stored, *raw) == value ? raw : std::nullopt;
    }
    // A code: the low byte whose value it is.
    for (quint16 raw = 0; raw <= 0xFF; ++raw)
        if (shownJson(stored, raw) == value)
            return raw;
    return std::nullopt;
}

// What a value in a file takes: the switch is a JSON truth value there.
QString jsonTakes(const StoredSetting &stored)
{
    if (stored.setting().kind == ReplyKind::AutoSendState)
        return QCoreApplication::translate("SettingsFile", "true or false");
    return whatItTakes(QLatin1String(stored.name));
}

// One entry of "settings": an object with "raw", "value" or both, or the value by itself.
std::optional<quint16> readEntry(const StoredSetting &stored, const QJsonValue &entry,
                                 const QString &path, QString &error)
{
    const QString field = QStringLiteral("settings.") + QLatin1String(stored.name);
    const QString name = QLatin1String(stored.name);
    const QJsonObject object = entry.toObject();
    const QJsonValue rawField =
        entry.isObject() ? object.value(QLatin1String("raw")) : QJsonValue(QJsonValue::Undefined);
    const QJsonValue valueField = entry.isObject() ? object.value(QLatin1String("value")) : entry;
    std::optional<quint16> raw;
    if (!rawField.isUndefined()) {
        raw = wholeRegister(rawField);
        if (!raw) {
            error = fieldError(
                path, field + QStringLiteral(".raw"),
                CliMessages::takes(QString(), CliMessages::wholeNumber(0, 65535), asText(rawField))
                    .trimmed());
            return std::nullopt;
        }
    }
    if (!valueField.isUndefined()) {
        const std::optional<quint16> fromValue = rawOfValue(stored, valueField);
        if (!fromValue) {
            error = fieldError(
                path, field + (entry.isObject() ? QStringLiteral(".value") : QString()),
                CliMessages::takes(QString(), jsonTakes(stored), asText(valueField)).trimmed());
            return std::nullopt;
        }
        if (raw && *raw != *fromValue) {
            error = fieldError(path, field,
                               QCoreApplication::translate(
                                   "SettingsFile", "has raw (%1) that does not match value (%2)")
                                   .arg(*raw)
                                   .arg(asText(valueField)));
            return std::nullopt;
        }
        raw = fromValue;
    }
    if (!raw) {
        error = fieldError(
            path, field, QCoreApplication::translate("SettingsFile", "has neither raw nor value"));
        return std::nullopt;
    }
    const WriteRequest write = writeOfRaw(stored, *raw);
    if (!write.error.isEmpty()) {
        error = fieldError(
            path, field,
            CliMessages::takes(QString(), write.error, shownText(stored, *raw)).trimmed());
        return std::nullopt;
    }
    return raw;
}

QJsonValue changeJson(const StoredSetting &stored, quint16 raw)
{
    return shownJson(stored, raw).value_or(QJsonValue(raw));
}

// The order writes go in: ordinary settings first; then those that change how the transmitter is
// reached, the rate last of all.
const QStringList WriteOrder = {QStringLiteral("interval"),      QStringLiteral("autosend"),
                                QStringLiteral("send-interval"), QStringLiteral("protocol"),
                                QStringLiteral("address"),       QStringLiteral("baud")};

int storedIndex(const StoredSetting &stored)
{
    return int(&stored - storedSettings().data());
}

} // namespace

QByteArray backupDocument(const StoredValues &values, quint8 station, qint32 rate,
                          const QDateTime &time)
{
    QJsonObject settings;
    for (const StoredSetting &stored : storedSettings()) {
        const quint16 raw = *values[std::size_t(storedIndex(stored))];
        QJsonObject entry{{QStringLiteral("register"), stored.reg},
                          {QStringLiteral("unit"), stored.unit
                                                       ? QJsonValue(QLatin1String(stored.unit))
                                                       : QJsonValue(QJsonValue::Null)},
                          {QStringLiteral("raw"), raw}};
        if (const std::optional<QJsonValue> value = shownJson(stored, raw))
            entry.insert(QStringLiteral("value"), *value);
        settings.insert(QLatin1String(stored.name), entry);
    }
    const QJsonObject document{
        {QStringLiteral("format"), BackupFormat},
        {QStringLiteral("version"), BackupVersion},
        {QStringLiteral("tool"),
         CliMessages::program() + QLatin1Char(' ') + QCoreApplication::applicationVersion()},
        {QStringLiteral("time"), time.toUTC().toString(Qt::ISODate)},
        {QStringLiteral("station"), station},
        {QStringLiteral("rate"), rate},
        {QStringLiteral("settings"), settings},
    };
    return QJsonDocument(document).toJson(QJsonDocument::Indented);
}

std::optional<StoredValues> readSettingsFile(const QString &path, SettingsFileKind kind,
                                             QString &error)
{
    // No settings file comes near this size; a bigger one is not one.
    constexpr qint64 MaxSize = 1 << 20;
    FileFailure failure;
    const std::optional<QByteArray> bytes =
        readUserFile(path, MaxSize, failure, StandardInput::Offered);
    if (!bytes) {
        error = FileMessages::settingsRefused(path, failure);
        return std::nullopt;
    }
    return parseSettingsFile(*bytes, path, kind, error);
}

std::optional<StoredValues> parseSettingsFile(const QByteArray &bytes, const QString &path,
                                              SettingsFileKind kind, QString &error)
{
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    const QString notA = kind == SettingsFileKind::Backup
                             ? QCoreApplication::translate("SettingsFile", "not a backup file")
                             : QCoreApplication::translate("SettingsFile", "not a settings file");
    if (parseError.error != QJsonParseError::NoError) {
        error = QCoreApplication::translate("SettingsFile", "%1: %2 (JSON error at byte %3: %4)")
                    .arg(quotedText(path), notA)
                    .arg(parseError.offset)
                    .arg(parseError.errorString());
        return std::nullopt;
    }
    if (!document.isObject()) {
        error = QCoreApplication::translate("SettingsFile", "%1: %2 (not a JSON object)")
                    .arg(quotedText(path), notA);
        return std::nullopt;
    }
    const QJsonObject root = document.object();
    const QJsonValue format = root.value(QLatin1String("format"));
    if (kind == SettingsFileKind::Backup || !format.isUndefined()) {
        if (format != QJsonValue(BackupFormat)) {
            error = fieldError(path, QStringLiteral("format"),
                               QCoreApplication::translate("SettingsFile", "should be \"%1\" (%2)")
                                   .arg(BackupFormat, notA));
            return std::nullopt;
        }
        const QJsonValue version = root.value(QLatin1String("version"));
        if (version != QJsonValue(BackupVersion)) {
            error = fieldError(
                path, QStringLiteral("version"),
                CliMessages::takes(QString(), QString::number(BackupVersion), asText(version))
                    .trimmed());
            return std::nullopt;
        }
    }
    const QJsonValue settingsField = root.value(QLatin1String("settings"));
    if (!settingsField.isObject()) {
        error = fieldError(
            path, QStringLiteral("settings"),
            QCoreApplication::translate("SettingsFile", "is missing or is not a JSON object"));
        return std::nullopt;
    }
    const QJsonObject settings = settingsField.toObject();
    for (auto it = settings.begin(); it != settings.end(); ++it) {
        if (!findStored(it.key())) {
            QStringList names;
            for (const StoredSetting &stored : storedSettings())
                names << QLatin1String(stored.name);
            error =
                fieldError(path, QStringLiteral("settings.") + it.key(),
                           QCoreApplication::translate(
                               "SettingsFile", "is not a setting that the transmitter keeps (%1)")
                               .arg(CliMessages::choices(names)));
            return std::nullopt;
        }
    }
    StoredValues values;
    for (const StoredSetting &stored : storedSettings()) {
        const QJsonValue entry = settings.value(QLatin1String(stored.name));
        if (entry.isUndefined()) {
            if (kind == SettingsFileKind::Backup) {
                error = fieldError(path, QStringLiteral("settings.") + QLatin1String(stored.name),
                                   QCoreApplication::translate("SettingsFile", "is missing"));
                return std::nullopt;
            }
            continue;
        }
        const std::optional<quint16> raw = readEntry(stored, entry, path, error);
        if (!raw)
            return std::nullopt;
        values[std::size_t(storedIndex(stored))] = raw;
    }
    return values;
}

Session::Status readStoredValues(Session &session, StoredValues &values)
{
    for (const StoredSetting &stored : storedSettings()) {
        Reading reading;
        const Status status =
            session.exchange(readRow(stored.setting()), 0,
                             QStringLiteral("read ") + QLatin1String(stored.name), &reading);
        if (status != Status::Done)
            return status;
        values[std::size_t(storedIndex(stored))] = rawValue(stored, reading);
    }
    return Status::Done;
}

QList<SettingChange> changesFor(const StoredValues &current, const StoredValues &wanted,
                                bool withAddress)
{
    QList<SettingChange> changes;
    for (const QString &name : WriteOrder) {
        const StoredSetting &stored = *findStored(name);
        const std::size_t i = std::size_t(storedIndex(stored));
        if (!wanted[i] || !current[i] || *wanted[i] == *current[i])
            continue;
        if (stored.setting().kind == ReplyKind::StationAddress && !withAddress) {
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
    for (SettingChange &change : changes) {
        const WriteRequest write = writeOfRaw(*change.stored, change.to);
        const QString what = QStringLiteral("%1 %2 %3")
                                 .arg(command, QLatin1String(change.stored->name),
                                      shownText(*change.stored, change.to));
        const FollowedWrite done = writeAndFollow(session, *change.stored, write, what, follow);
        if (done.followed)
            change.status = followStatusText(*done.followed);
        else if (done.status == Status::Done)
            change.status = QStringLiteral("written");
        if (done.status != Status::Done)
            return done.status;
        // Unfollowed, the next requests still go where the transmitter now answers.
        if (!follow && change.stored->setting().kind == ReplyKind::StationAddress &&
            change.to >= 1 && change.to <= MaxStation)
            session.setStation(quint8(change.to));
    }
    return Status::Done;
}

bool checkBackupFile(const QString &file, QString &error)
{
    FileSaver saver;
    FileFailure failure;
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
        return Status::Done;
    }
    StoredValues values;
    const Status status = readStoredValues(session, values);
    if (status != Status::Done) {
        if (!o.file.isEmpty() && !saver.toStandardOutput())
            writeErr(CliMessages::line(
                QCoreApplication::translate("SettingsFile", "%1: no backup written")
                    .arg(quotedText(o.file))));
        return status;
    }
    const QByteArray document =
        backupDocument(values, session.station(), session.rate(), QDateTime::currentDateTimeUtc());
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
    const Status read = readStoredValues(session, current);
    if (read != Status::Done)
        return read;
    QList<SettingChange> changes = changesFor(current, file, o.withAddress);
    if (!o.json)
        for (const SettingChange &change : changes)
            writeOut(QStringLiteral("%1 %2 -> %3\n")
                         .arg(QLatin1String(change.stored->name),
                              shownText(*change.stored, change.from),
                              shownText(*change.stored, change.to)));
    if (changes.isEmpty())
        writeErr(CliMessages::line(QCoreApplication::translate(
            "SettingsFile", "the transmitter matches the file: nothing to write")));
    Status status = Status::Done;
    if (!o.dryRun && !changes.isEmpty()) {
        warnIfEveryStation(o);
        status = writeChanges(session, changes, o.follow, QStringLiteral("restore"));
    }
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
    return status;
}
