#include "bytes.h"
#include "clirun.h"
#include "pty.h"
#include "settingtable.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

// The settings table against the virtual transmitter, which keeps a register model of its own:
// the two must agree on every register, and every setting must go through set, read, backup and
// restore as the table describes it. Both walk the table, so a new row is covered as it stands.

namespace {

constexpr quint8 ReadHolding = 0x03;
constexpr quint8 WriteSingle = 0x06;

// A request to station 0, which the transmitter answers whatever its own address.
QByteArray request(quint8 function, quint16 reg, quint16 operand)
{
    QByteArray frame;
    for (const int byte : {0, int(function), reg >> 8, reg & 0xFF, operand >> 8, operand & 0xFF})
        frame.append(char(byte));
    return withCrc(frame);
}

// One exchange on the transmitter's line: the reply, whole, as far as it came.
QByteArray exchange(SlaveLine &line, quint8 function, quint16 reg, quint16 operand)
{
    line.send(request(function, reg, operand));
    // A read may bring more than it asks for: the whole reply is often there at once.
    QByteArray reply = line.read(3);
    if (reply.size() < 3)
        return reply;
    const quint8 answered = quint8(reply[1]);
    const qsizetype whole = answered & 0x80           ? 5
                            : answered == ReadHolding ? 5 + quint8(reply[2])
                                                      : 8;
    if (reply.size() < whole)
        reply += line.read(whole - reply.size());
    return reply;
}

// The register's value, or -1 when the read does not get one; `exception` the code of an
// exception reply.
int readRegister(SlaveLine &line, quint16 reg, int *exception = nullptr)
{
    const QByteArray reply = exchange(line, ReadHolding, reg, 1);
    if (exception)
        *exception = reply.size() == 5 && quint8(reply[1]) == 0x83 ? quint8(reply[2]) : 0;
    if (reply.size() != 7 || !crcGood(reply) || reply[1] != char(ReadHolding) || reply[2] != 2)
        return -1;
    return quint8(reply[3]) * 256 + quint8(reply[4]);
}

// The exception code of a write's answer, or 0 for its echo.
int writeRegister(SlaveLine &line, quint16 reg, quint16 value)
{
    const QByteArray sent = request(WriteSingle, reg, value);
    const QByteArray reply = exchange(line, WriteSingle, reg, value);
    if (reply == sent)
        return 0;
    return reply.size() == 5 && quint8(reply[1]) == 0x86 ? quint8(reply[2]) : -1;
}

// The values a setting is written with: the highest number it takes, or each code it writes.
QList<quint16> writtenValues(const SettingRow &row)
{
    if (!row.hasCodes())
        return {quint16(row.range.max)};
    QList<quint16> values;
    for (const SettingCode &code : row.codes)
        if (code.writable)
            values << code.code;
    return values;
}

// What `set` takes for a value of a setting, and how --json shows it.
QString valueText(const SettingRow &row, quint16 raw)
{
    const SettingCode *code = row.codes.find(raw);
    return code ? codeText(*code) : QString::number(raw);
}
QJsonValue valueJson(const SettingRow &row, quint16 raw)
{
    const SettingCode *code = row.codes.find(raw);
    return QJsonDocument::fromJson("[" + (code ? codeJson(*code) : QString::number(raw)).toUtf8() +
                                   "]")
        .array()
        .at(0);
}

// The register value that --json shows as `value`.
quint16 rawOf(const SettingRow &row, const QJsonValue &value)
{
    for (const SettingCode &code : row.codes)
        if (valueJson(row, code.code) == value)
            return code.code;
    return quint16(value.toInt());
}

// The virtual transmitter and the station and rate it answers at, as the writes move them.
struct Unit
{
    SimProcess sim;
    int station = 1;
    int rate = 9600;

    ProgramRun cli(const QStringList &arguments)
    {
        return onSim(sim, QStringList{QStringLiteral("--address"), QString::number(station),
                                      QStringLiteral("--baud"), QString::number(rate)} +
                              arguments);
    }
    // Where the transmitter answers once `row` holds `raw`.
    void follow(const SettingRow &row, quint16 raw)
    {
        if (row.restore == RestoreStep::StationAddress)
            station = raw;
        else if (row.restore == RestoreStep::Rate)
            rate = row.codes.find(raw)->number;
    }
    // Every setting, as `read --json` gives it.
    QJsonObject readAll()
    {
        const ProgramRun run =
            cli({QStringLiteral("--json"), QStringLiteral("read"), QStringLiteral("all")});
        if (run.status != 0)
            qWarning("read all: %d %s", run.status, qPrintable(run.err));
        return QJsonDocument::fromJson(run.out.toUtf8()).object();
    }
};

} // namespace

class TestSettingTable : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(QFile::exists(cliPath())); }

    // Each setting's register: read alone (a byte-wide one with a high byte of 0), written with
    // the highest value the table takes (each code of a list) and read back as written; the next
    // value beyond the table's is refused where the register could hold it.
    void simulatorHoldsEverySetting_data()
    {
        QTest::addColumn<int>("index");
        for (const SettingRow &row : SettingTable)
            QTest::newRow(row.name) << int(settingIndex(row));
    }
    void simulatorHoldsEverySetting()
    {
        QFETCH(int, index);
        const SettingRow &row = SettingTable[index];
        SimProcess sim;
        QVERIFY(sim.start({}));
        SlaveLine line;
        quint32 rate = 9600;
        QVERIFY(line.open(sim.slavePath(), rate));

        const int first = readRegister(line, row.reg);
        QVERIFY2(first >= 0, "the simulator does not answer a read of the register");
        if (row.width == Width::LowByte)
            QCOMPARE(first >> 8, 0);
        for (const quint16 value : writtenValues(row)) {
            QCOMPARE(writeRegister(line, row.reg, value), 0);
            if (row.restore == RestoreStep::Rate) {
                rate = quint32(row.codes.find(value)->number);
                QVERIFY(line.setRate(rate));
            }
            QCOMPARE(readRegister(line, row.reg), int(value));
        }
        const qint64 beyond = row.values().max + 1;
        if (beyond <= (row.width == Width::Word ? 0xFFFF : 0xFF))
            QCOMPARE(writeRegister(line, row.reg, quint16(beyond)), 3);
    }

    // No register beyond the table's settings and the measurements: the simulator refuses to
    // read or write any other of 0x0000 to 0x00FF, and a measurement is read only.
    void simulatorHoldsNothingElse()
    {
        SimProcess sim;
        QVERIFY(sim.start({}));
        SlaveLine line;
        QVERIFY(line.open(sim.slavePath(), 9600));
        for (quint16 reg = 0; reg <= 0xFF; ++reg) {
            if (settingAtRegister(reg))
                continue;
            const bool measurement = reg == TemperatureRegister ||
                                     (reg >= LiveTemperaturesRegister &&
                                      reg < LiveTemperaturesRegister + LiveTemperatureCount);
            int exception = 0;
            const int value = readRegister(line, reg, &exception);
            if (measurement)
                QVERIFY2(value >= 0, qPrintable(QString::number(reg, 16)));
            else
                QVERIFY2(value < 0 && exception == 2,
                         qPrintable(QStringLiteral("register 0x%1 is in no row of the table")
                                        .arg(reg, 4, 16, QLatin1Char('0'))));
            QCOMPARE(writeRegister(line, reg, 1), 2);
        }
    }

    // Every setting set to another value and read back; a backup holds them all; a restore of
    // the first backup brings the transmitter back to it, and one of the second to the new ones.
    void setReadBackupRestore()
    {
        Unit unit;
        QVERIFY(unit.sim.start({}));
        const QDir dir(unit.sim.dirPath());
        const QString before = dir.filePath(QStringLiteral("before.json"));
        const QString after = dir.filePath(QStringLiteral("after.json"));
        const QJsonObject initial = unit.readAll();
        QCOMPARE(unit.cli({QStringLiteral("backup"), before}).status, 0);

        QJsonObject changed = initial;
        for (const SettingRow &row : SettingTable) {
            const QString name = QLatin1String(row.name);
            // A value other than the one it holds: the last it is written with, or the one before.
            const QList<quint16> values = writtenValues(row);
            quint16 value = values.last();
            if (valueJson(row, value) == initial.value(name))
                value = row.hasCodes() ? values.at(values.size() - 2) : quint16(value - 1);
            const ProgramRun set = unit.cli({QStringLiteral("set"), name, valueText(row, value)});
            QCOMPARE(set.err, QString());
            QCOMPARE(set.out,
                     QStringLiteral("%1 %2\nstatus applied\n").arg(name, valueText(row, value)));
            unit.follow(row, value);
            changed.insert(name, valueJson(row, value));
        }
        QCOMPARE(unit.readAll(), changed);

        QCOMPARE(unit.cli({QStringLiteral("backup"), after}).status, 0);
        QFile file(after);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject settings = QJsonDocument::fromJson(file.readAll())
                                         .object()
                                         .value(QLatin1String("settings"))
                                         .toObject();
        for (const SettingRow &row : SettingTable) {
            const QJsonObject entry = settings.value(QLatin1String(row.name)).toObject();
            QCOMPARE(entry.contains(QLatin1String("raw")), row.kept);
            if (!row.kept)
                continue;
            QCOMPARE(entry.value(QLatin1String("register")).toInt(), int(row.reg));
            QCOMPARE(entry.value(QLatin1String("value")), changed.value(QLatin1String(row.name)));
        }

        // Each restore writes every kept setting, the station and the rate among them.
        for (const auto &[path, wanted] : {std::pair{before, initial}, std::pair{after, changed}}) {
            const ProgramRun restore =
                unit.cli({QStringLiteral("restore"), QStringLiteral("--with-address"), path});
            QCOMPARE(restore.err, QString());
            QCOMPARE(restore.status, 0);
            for (const SettingRow &row : SettingTable)
                if (row.kept)
                    unit.follow(row, rawOf(row, wanted.value(QLatin1String(row.name))));
            QCOMPARE(unit.readAll(), wanted);
        }
    }
};

QTEST_GUILESS_MAIN(TestSettingTable)
#include "tst_settingtable.moc"
