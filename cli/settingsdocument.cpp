/*
 * Writes the transmitter's stored settings as a JSON document, and reads such a document, or one
 * with just some of the settings, back into register values. Reading passes a fixed series of
 * checks: syntax, repeated keys, format and version, the fields around the settings, unknown
 * names, and then each entry. The first check that fails sets the error text and ends the reading
 * without values. An entry may give a raw register value, a shown value or both; it is reduced to
 * one raw value, which writeOfRaw must accept. Both directions pair raw and shown values through
 * shownJson and find a setting's slot through storedIndex.
 */
#include "settingsdocument.h"

#include "climessages.h"
#include "quotedtext.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <algorithm>

namespace {

// The format name and version are written by backupDocument and compared by parseSettingsFile, so
// changing either one makes backups written before it refused.
const QString BackupFormat = QStringLiteral("taven9-backup");
constexpr int BackupVersion = 1;

QString fieldError(const QString &path, const QString &field, const QString &why)
{
    // The arg() with several texts fills its markers in one pass, so a "%1" inside a path or a
    // field name is not taken for a marker.
    return QCoreApplication::translate("SettingsFile", "%1: %2 %3")
        .arg(quotedText(path), quotedText(field), why);
}

// A JSON value as the file has it, for messages: a text as the text itself (the message quotes
// it), anything else as its JSON.
QString asText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    // A JSON document holds an array or an object at its top, so the value is wrapped in an array
    // and the brackets are cut off again: 1.5 becomes [1.5] and then 1.5.
    const QByteArray json = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(json.mid(1, json.size() - 2));
}

// "FIELD takes WHAT, not "VALUE"", with the field named; a number or truth value written as a
// text ("7", "true") is told to lose its quotes.
QString takesError(const QString &path, const QString &field, const QString &what,
                   const QJsonValue &given)
{
    // The name given to takes() is empty because fieldError already puts the field in front;
    // trimmed() drops any space left at the ends.
    QString error =
        fieldError(path, field, CliMessages::takes(QString(), what, asText(given)).trimmed());
    if (given.isString()) {
        // The text is parsed as the content of an array. "7" gives [7], one element that is not a
        // text, so the hint is added; "abc" does not parse and gives an empty array; "1,2" gives
        // two elements. Neither of those gets the hint.
        const QJsonDocument inner = QJsonDocument::fromJson("[" + given.toString().toUtf8() + "]");
        if (inner.array().size() == 1 && !inner.array().at(0).isString())
            error += QCoreApplication::translate("SettingsFile", " (written without quotes)");
    }
    return error;
}

// A whole number from `min` to `max`; 1e30, 1.5 and "7" are not.
std::optional<qint64> wholeNumber(const QJsonValue &value, qint64 min, qint64 max)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // The range is tested before the cast, because casting a double that qint64 cannot hold, such
    // as 1e30, is undefined. 1.5 may pass the range, but it casts to 1 and then differs.
    if (!(number >= double(min) && number <= double(max)) || number != double(qint64(number)))
        return std::nullopt;
    return qint64(number);
}

// The register value whose shown value is `value`; nothing when none is.
std::optional<quint16> rawOfValue(const StoredSetting &stored, const QJsonValue &value)
{
    if (!stored.row->hasCodes()) {
        const std::optional<qint64> raw = wholeNumber(value, 0, 0xFFFF);
        // The number is turned back into its shown form and must equal what the file has, so a
        // register value that would be shown differently is not accepted here.
        return raw && shownJson(stored, quint16(*raw)) == value ? std::optional(quint16(*raw))
                                                                : std::nullopt;
    }
    // Codes that are not writable match too; whether the value found can be written is decided
    // later, by writeOfRaw in readEntry.
    for (const SettingCode &code : stored.row->codes)
        if (shownJson(stored, code.code) == value)
            return code.code;
    return std::nullopt;
}

// What a value in a file takes: a word of a list is its JSON there (the switch's true or false).
QString jsonTakes(const StoredSetting &stored)
{
    QStringList words;
    for (const SettingCode &code : stored.row->codes)
        if (code.word && code.writable)
            words << QLatin1String(code.json);
    // Codes shown as numbers have no word, so for a list without writable words, or a setting
    // without a list, the command line's own description serves.
    return words.isEmpty() ? whatItTakes(QLatin1String(stored.name)) : CliMessages::choices(words);
}

// The fields of an entry beside its value: what the backup wrote of the setting, which must
// still be so.
bool describesItsSetting(const StoredSetting &stored, const QJsonObject &object,
                         const QString &path, const QString &field, QString &error)
{
    // A missing field passes, so an entry written by hand needs neither register nor unit. One
    // that is present must equal the table's, so that a value is not taken for a different
    // register or in another unit.
    const QJsonValue reg = object.value(QLatin1String("register"));
    if (!reg.isUndefined() && reg != QJsonValue(stored.reg)) {
        error =
            takesError(path, field + QStringLiteral(".register"), QString::number(stored.reg), reg);
        return false;
    }
    const QJsonValue unit = object.value(QLatin1String("unit"));
    // A setting without a unit has null in the file, as backupDocument writes it; null and a
    // missing field both pass, while a text is refused.
    const QJsonValue ownUnit =
        stored.unit ? QJsonValue(QLatin1String(stored.unit)) : QJsonValue(QJsonValue::Null);
    if (!unit.isUndefined() && unit != ownUnit) {
        error = fieldError(path, field + QStringLiteral(".unit"),
                           QCoreApplication::translate("SettingsFile", "should be %1")
                               .arg(stored.unit ? QStringLiteral("\"%1\"").arg(stored.unit)
                                                : QStringLiteral("null")));
        return false;
    }
    return true;
}

// One entry of "settings": an object with "raw", "value" or both, or the value by itself.
std::optional<quint16> readEntry(const StoredSetting &stored, const QJsonValue &entry,
                                 const QString &path, QString &error)
{
    const QString field = QStringLiteral("settings.") + QLatin1String(stored.name);
    // For a value by itself this object is empty, so the lines below ask entry.isObject() before
    // they look for fields.
    const QJsonObject object = entry.toObject();
    if (entry.isObject() && !describesItsSetting(stored, object, path, field, error))
        return std::nullopt;
    const QJsonValue rawField =
        entry.isObject() ? object.value(QLatin1String("raw")) : QJsonValue(QJsonValue::Undefined);
    // An entry given as a plain 7 is itself the value and has no raw; one given as {"raw": 7} has
    // a raw and no value.
    const QJsonValue valueField = entry.isObject() ? object.value(QLatin1String("value")) : entry;
    std::optional<quint16> raw;
    if (!rawField.isUndefined()) {
        const std::optional<qint64> number = wholeNumber(rawField, 0, 0xFFFF);
        if (!number) {
            error = takesError(path, field + QStringLiteral(".raw"),
                               CliMessages::wholeNumber(0, 65535), rawField);
            return std::nullopt;
        }
        raw = quint16(*number);
    }
    if (!valueField.isUndefined()) {
        const std::optional<quint16> fromValue = rawOfValue(stored, valueField);
        if (!fromValue) {
            error =
                takesError(path, field + (entry.isObject() ? QStringLiteral(".value") : QString()),
                           jsonTakes(stored), valueField);
            return std::nullopt;
        }
        // The value is what a person edits: a register value left behind is the one to change.
        if (raw && *raw != *fromValue) {
            error = fieldError(
                path, field,
                QCoreApplication::translate("SettingsFile",
                                            "has raw (%1) that does not match value (%2)")
                        .arg(*raw)
                        .arg(asText(valueField)) +
                    QCoreApplication::translate(
                        "SettingsFile", ": a restore writes value; change raw to %1 or remove it")
                        .arg(*fromValue));
            return std::nullopt;
        }
        // If raw was given as well, both are equal by now; this matters for an entry that has a
        // value alone.
        raw = fromValue;
    }
    // An object can get here with no value at all, for example {} or one with just a register.
    if (!raw) {
        error = fieldError(
            path, field, QCoreApplication::translate("SettingsFile", "has neither raw nor value"));
        return std::nullopt;
    }
    // Fitting into 16 bits is not enough: the value must also be one that a write of this setting
    // takes. This applies to a raw value and a shown value alike.
    const WriteRequest write = writeOfRaw(stored, *raw);
    if (!write.error.isEmpty()) {
        // The error of writeOfRaw is used here as the description of what the setting takes, so it
        // becomes the middle part of the message.
        error = fieldError(
            path, field,
            CliMessages::takes(QString(), write.error, shownText(stored, *raw)).trimmed());
        const QString why = whyRefused(*stored.row, *raw);
        if (!why.isEmpty())
            error += QCoreApplication::translate("Settings", " (%1)").arg(why);
        // The "Settings" context is the one that the refusals of `set` use, so both share one
        // translation.
        return std::nullopt;
    }
    return raw;
}

// The fields around the settings, where the file has them: the station and the rate it was read
// at are a station address a request can carry and a rate the port opens at.
bool topFieldsWhole(const QJsonObject &root, const QString &path, QString &error)
{
    // Station and rate are checked but not handed back; parseSettingsFile returns the settings
    // alone. Either may be missing.
    const QJsonValue station = root.value(QLatin1String("station"));
    if (!station.isUndefined() && !wholeNumber(station, 0, MaxStation)) {
        error = takesError(path, QStringLiteral("station"), CliMessages::wholeNumber(0, MaxStation),
                           station);
        return false;
    }
    const QJsonValue rate = root.value(QLatin1String("rate"));
    // The comparison is between JSON values, so a rate written as a text matches none of the known
    // rates, and takesError then adds its hint about the quotes.
    const bool rateKnown = std::any_of(TransmitterRates.begin(), TransmitterRates.end(),
                                       [&rate](qint32 known) { return rate == QJsonValue(known); });
    if (!rate.isUndefined() && !rateKnown) {
        QStringList rates;
        for (const qint32 known : TransmitterRates)
            rates << QString::number(known);
        error = takesError(path, QStringLiteral("rate"), CliMessages::choices(rates), rate);
        return false;
    }
    return true;
}

// Walks a JSON text that QJsonDocument has taken, object by object, keeping the keys of each.
class KeyWalk
{
public:
    explicit KeyWalk(const QByteArray &json) : m_json(json) {}

    // Gives the path of the first repeated key met in the text, or nothing. A key "b" given twice
    // in the first object of an array "a" comes back as a[0].b.
    std::optional<QString> repeated()
    {
        // A byte-order mark may stand before the text.
        if (m_json.startsWith("\xEF\xBB\xBF"))
            m_at = 3;
        return value(QString());
    }

private:
    // Skips white space and leaves m_at on the character that it returns. At the end of the text
    // it returns a null character, which matches no quote, bracket or comma and so ends the loops
    // that ask for one.
    char peek()
    {
        while (m_at < m_json.size() && (m_json[m_at] == ' ' || m_json[m_at] == '\t' ||
                                        m_json[m_at] == '\n' || m_json[m_at] == '\r'))
            ++m_at;
        return m_at < m_json.size() ? m_json[m_at] : '\0';
    }

    // A string, at its opening quote; its text, escapes read.
    QString string()
    {
        ++m_at;
        const qsizetype start = m_at;
        bool escaped = false;
        while (m_at < m_json.size() && m_json[m_at] != '"') {
            // The character after a backslash is skipped together with it, so an escaped quote
            // does not end the string.
            if (m_json[m_at] == '\\') {
                escaped = true;
                ++m_at;
            }
            ++m_at;
        }
        const QByteArray token = m_json.mid(start, m_at - start);
        // Steps over the closing quote, so that the caller goes on behind the string.
        ++m_at;
        if (!escaped)
            return QString::fromUtf8(token);
        // The JSON parser reads the escapes, so a key written with an escape compares equal to the
        // same key written plainly and counts as its repeat.
        return QJsonDocument::fromJson("[\"" + token + "\"]").array().at(0).toString();
    }

    // These are the characters that can follow a number, true, false or null in well-formed JSON:
    // white space, a comma or the end of the enclosing array or object.
    static bool delimiter(char c)
    {
        return c == ',' || c == ']' || c == '}' || c == ' ' || c == '\t' || c == '\r' || c == '\n';
    }

    // A key of the outermost object stands alone, without a leading dot; one below "settings"
    // becomes settings.KEY.
    static QString member(const QString &path, const QString &key)
    {
        return path.isEmpty() ? key : path + QLatin1Char('.') + key;
    }

    // Reads one value, whose place in the document is `path`, and leaves m_at just behind it,
    // calling itself for what is nested. A repeated key ends the whole walk at once, so m_at is
    // not brought to the end of the value in that case.
    std::optional<QString> value(const QString &path)
    {
        switch (peek()) {
        case '{': {
            ++m_at;
            // The set belongs to this one object: the same key in two different objects, such as
            // "raw" in two settings, is no repeat.
            QSet<QString> keys;
            while (peek() == '"') {
                const QString key = string();
                if (keys.contains(key))
                    return member(path, key);
                keys.insert(key);
                peek(); // the colon
                ++m_at;
                if (std::optional<QString> found = value(member(path, key)))
                    return found;
                if (peek() == ',')
                    ++m_at;
            }
            // The loop ends where no further key starts, which is at the closing brace; this steps
            // over it.
            ++m_at;
            return std::nullopt;
        }
        case '[': {
            ++m_at;
            // The test against the size ends the loop if the text runs out before a closing
            // bracket.
            for (int index = 0; peek() != ']' && m_at < m_json.size(); ++index) {
                if (std::optional<QString> found = value(path + QStringLiteral("[%1]").arg(index)))
                    return found;
                if (peek() == ',')
                    ++m_at;
            }
            ++m_at;
            return std::nullopt;
        }
        case '"':
            // The string is read just to get past it, so that braces, commas and quotes inside it
            // are not taken for structure.
            string();
            return std::nullopt;
        default:
            // A number, true, false or null: up to the next delimiter.
            while (m_at < m_json.size() && !delimiter(m_json[m_at]))
                ++m_at;
            return std::nullopt;
        }
    }

    // A reference, not a copy: the bytes must outlive the walk.
    const QByteArray &m_json;
    qsizetype m_at = 0;
};

} // namespace

// The search works on the text itself, because a QJsonObject holds one value for a key and no
// longer shows that there were two.
std::optional<QString> repeatedKey(const QByteArray &json)
{
    return KeyWalk(json).repeated();
}

QByteArray backupDocument(const StoredValues &values, quint8 station, qint32 rate,
                          const QDateTime &time)
{
    QJsonObject settings;
    for (const StoredSetting &stored : storedSettings()) {
        // `values` must hold a value for every stored setting, as the slot is dereferenced without
        // a test.
        const quint16 raw = *values[storedIndex(stored)];
        QJsonObject entry{{QStringLiteral("register"), stored.reg},
                          {QStringLiteral("unit"), stored.unit
                                                       ? QJsonValue(QLatin1String(stored.unit))
                                                       : QJsonValue(QJsonValue::Null)},
                          {QStringLiteral("raw"), raw}};
        // Where shownJson gives nothing for the register value, the entry has raw alone, a form
        // that readEntry also takes.
        if (const std::optional<QJsonValue> value = shownJson(stored, raw))
            entry.insert(QStringLiteral("value"), *value);
        settings.insert(QLatin1String(stored.name), entry);
    }
    // QJsonObject sorts its keys, so the order in the file is not the order of this list. The time
    // is converted to UTC, so it does not depend on the computer's time zone.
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
    // This stands after the syntax check, because KeyWalk relies on well-formed text, and before
    // the first field is read, because a lookup would quietly settle on one of the two values.
    if (const std::optional<QString> twice = repeatedKey(bytes)) {
        error =
            fieldError(path, *twice, QCoreApplication::translate("SettingsFile", "is given twice"));
        return std::nullopt;
    }
    const QJsonObject root = document.object();
    const QJsonValue format = root.value(QLatin1String("format"));
    // A settings file may leave out the format, and its version is then not looked at. If it names
    // a format, both must match as in a backup.
    if (kind == SettingsFileKind::Backup || !format.isUndefined()) {
        if (format != QJsonValue(BackupFormat)) {
            error = fieldError(path, QStringLiteral("format"),
                               QCoreApplication::translate("SettingsFile", "should be \"%1\" (%2)")
                                   .arg(BackupFormat, notA));
            return std::nullopt;
        }
        const QJsonValue version = root.value(QLatin1String("version"));
        if (version != QJsonValue(BackupVersion)) {
            error = takesError(path, QStringLiteral("version"), QString::number(BackupVersion),
                               version);
            return std::nullopt;
        }
    }
    if (!topFieldsWhole(root, path, error))
        return std::nullopt;
    const QJsonValue settingsField = root.value(QLatin1String("settings"));
    if (!settingsField.isObject()) {
        error = fieldError(
            path, QStringLiteral("settings"),
            QCoreApplication::translate("SettingsFile", "is missing or is not a JSON object"));
        return std::nullopt;
    }
    const QJsonObject settings = settingsField.toObject();
    // Unknown names are looked for first, because the loop below asks just for known ones: a
    // misspelt name in a settings file would otherwise be passed over without a word.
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
    // A slot stays empty when a settings file does not give its setting, so an empty "settings"
    // object yields a result with no values rather than an error. A backup must give them all.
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
        // readEntry has already set the error.
        if (!raw)
            return std::nullopt;
        values[storedIndex(stored)] = raw;
    }
    return values;
}
