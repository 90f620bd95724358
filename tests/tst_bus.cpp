#include "bytes.h"
#include "expected.h"
#include "framecodec.h"
#include "programrun.h"
#include "pseudoterminal.h"
#include "simprocess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

bool crcGood(const QByteArray &frame)
{
    return frame.size() >= 3 && CheckFrame(frame, qint16(frame.size()));
}

QStringList args(const char *line)
{
    return QString::fromUtf8(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// The test's own end of a bus of simulated transmitters: the slave side, raw at 9600.
class BusLine
{
public:
    ~BusLine()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool open(const QString &path)
    {
        m_fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        return m_fd >= 0 && setRawLine(m_fd, 9600);
    }
    void send(const QByteArray &bytes)
    {
        QCOMPARE_EQ(::write(m_fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
    }
    // Reads until `count` bytes have come or the time is up.
    QByteArray read(qsizetype count, int timeoutMs = 5000)
    {
        QByteArray all;
        QDeadlineTimer deadline(timeoutMs);
        while (all.size() < count) {
            pollfd pfd{m_fd, POLLIN, 0};
            if (::poll(&pfd, 1, int(qMax<qint64>(deadline.remainingTime(), 0))) <= 0)
                break;
            char buffer[256];
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n > 0)
                all.append(buffer, n);
        }
        return all;
    }
    // One request and what comes back within a generous time for `count` bytes.
    QByteArray ask(const char *request, qsizetype count)
    {
        send(withCrc(hex(request)));
        return read(count);
    }

private:
    int m_fd = -1;
};

} // namespace

class TestBus : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(QFileInfo(qEnvironmentVariable("TAVEN9_SIM")).isExecutable()); }

    // Each station answers its own address with its own registers and temperatures; a write to
    // one leaves the others as they were; an address nobody has gets nothing.
    void stationsAnswerEachForItself()
    {
        SimProcess sim;
        QVERIFY(sim.start(FixedTemps + args("--stations 1,2,7 --temps 2:30.0,30.1,30.2,30.3")));
        BusLine line;
        QVERIFY(line.open(sim.slavePath()));
        QCOMPARE(line.ask("010300280003", 11), withCrc(hex("01030600FBFFFBF800")));
        QCOMPARE(line.ask("020300280003", 11), withCrc(hex("020306012D012E012F")));
        QCOMPARE(line.ask("070300010001", 7), withCrc(hex("0703020007")));

        QCOMPARE(line.ask("02060002012C", 8), withCrc(hex("02060002012C")));
        QCOMPARE(line.ask("020300020001", 7), withCrc(hex("020302012C")));
        QCOMPARE(line.ask("070300020001", 7), withCrc(hex("070302000A")));

        line.send(withCrc(hex("030300010001")));
        QTRY_COMPARE_WITH_TIMEOUT(sim.stat("other_station"), 1, 5000);
        QCOMPARE(line.read(1, 100), QByteArray());

        QCOMPARE(sim.stat("station_1_requests"), 1);
        QCOMPARE(sim.stat("station_2_requests"), 3);
        QCOMPARE(sim.stat("station_2_writes"), 1);
        QCOMPARE(sim.stat("station_7_replies"), 2);
        QCOMPARE(sim.stat("requests"), 6);
    }

    // Station 0 reaches every station and all of them answer at once: the line carries their
    // replies laid over each other, never a frame that passes. One station alone answers it
    // cleanly, as it always has.
    void broadcastRepliesCollide()
    {
        SimProcess sim;
        QVERIFY(sim.start(FixedTemps + args("--stations 1,2")));
        BusLine line;
        QVERIFY(line.open(sim.slavePath()));
        const QByteArray probe = line.ask("000300000005", 15);
        QCOMPARE(probe.size(), 15);
        QVERIFY(!crcGood(probe));
        QVERIFY(!crcGood(line.ask("000300010001", 7)));
        QCOMPARE(sim.stat("collisions"), 2);
        QCOMPARE(sim.stat("station_1_replies"), 2);
        QCOMPARE(sim.stat("station_2_replies"), 2);

        SimProcess alone;
        QVERIFY(alone.start(FixedTemps + args("--stations 5")));
        BusLine own;
        QVERIFY(own.open(alone.slavePath()));
        QCOMPARE(own.ask("000300010001", 7), withCrc(hex("0503020005")));
        QCOMPARE(alone.stat("collisions"), -1); // one station reports as it always has
    }

    // Faults for one station alone: every reply of station 2 with a damaged CRC, station 7 deaf
    // for its first three seconds and then back.
    void faultsForOneStation()
    {
        SimProcess sim;
        QVERIFY(sim.start(args("--stations 1,2,7 --bad-crc 2:1 --outage 7:0-3")));
        BusLine line;
        QVERIFY(line.open(sim.slavePath()));
        QVERIFY(crcGood(line.ask("010300010001", 7)));
        const QByteArray damaged = line.ask("020300010001", 7);
        QCOMPARE(damaged.left(5), hex("0203020002"));
        QVERIFY(!crcGood(damaged));
        line.send(withCrc(hex("070300010001")));
        QCOMPARE(line.read(1, 300), QByteArray());
        QCOMPARE(sim.stat("station_7_unheard"), 1);
        QTRY_VERIFY_WITH_TIMEOUT(line.ask("070300010001", 7) == withCrc(hex("0703020007")), 10000);
        QCOMPARE(sim.stat("station_2_bad_crc"), 1);
        QCOMPARE(sim.stat("bad_crc"), 1);
    }

    void refusesBadStations_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("named");
        QTest::newRow("twice the same") << args("--stations 1,2,1") << "--stations";
        QTest::newRow("station 0") << args("--stations 0,1") << "--stations";
        QTest::newRow("station 248") << args("--stations 248") << "--stations";
        QTest::newRow("empty entry") << args("--stations 1,,2") << "--stations";
        QTest::newRow("with --address") << args("--address 3 --stations 1,2") << "--address";
        QTest::newRow("fault for a station not there")
            << args("--stations 1,2 --bad-crc 9:1") << "station 9";
        QTest::newRow("prefix 0") << args("--delay 0:5") << "--delay";
        QTest::newRow("outage backwards") << args("--stations 1,2 --outage 2:5-3") << "--outage";
        QTest::newRow("outage without station") << args("--outage 3-5") << "--outage";
    }
    void refusesBadStations()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, named);
        const ProgramRun run = runProgram(qEnvironmentVariable("TAVEN9_SIM"), arguments);
        QCOMPARE(run.status, 2);
        QCOMPARE(run.out, QString());
        QVERIFY2(run.err.contains(named), qPrintable(run.err));
    }
};

QTEST_GUILESS_MAIN(TestBus)
#include "tst_bus.moc"
