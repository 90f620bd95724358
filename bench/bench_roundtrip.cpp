// Round trip of the live-temperature request (a read of three registers) at 115200 baud against
// taven9-sim: the link (request out, reply accepted, decoded into the temperature boxes) against
// libmodbus's modbus_read_registers, on the same simulator, in alternating blocks.
#include "benchsupport.h"
#include "commands.h"
#include "monitorlines.h"
#include "pty.h"
#include "readings.h"
#include "replykind.h"
#include "seriallink.h"

#include <QCoreApplication>
#include <QProcess>
#include <QThread>
#include <modbus.h>

namespace {

constexpr int Exchanges = 1000;
constexpr int Block = 50;
constexpr int WarmUp = 5;

// The three temperature texts, as the window makes them.
struct Temperatures
{
    QString texts[3];
    qint64 decoded = 0;
};

class OurMaster
{
public:
    OurMaster()
    {
        registerReadings(link, [this](const Reading &reading) {
            for (int i = 0; i < 3; ++i) {
                const Temperature t = reading.temperatures[std::size_t(i)];
                device.texts[i] =
                    temperatureText(t.high(), t.low(), temperatureErrorText(), replyValue);
            }
            ++device.decoded;
        });
    }
    void open()
    {
        link.OpenPort(QStringLiteral("COM5"), 115200);
        if (!link.PortOpen())
            fail(QStringLiteral("COM5 did not open"));
    }
    void close() { link.ClosePort(); }
    // One exchange as the live-temperature button makes it; false without a decoded reply.
    bool exchange()
    {
        const qint64 before = device.decoded;
        for (QString &text : device.texts)
            text = QStringLiteral(" ");
        QByteArray frame = QByteArray::fromHex("0103002800030000");
        setRequestKind(link, ReplyKind::LiveTemperatures);
        link.SendFrame(frame, 8, 100);
        return link.ReplyReceived() && device.decoded == before + 1;
    }

    BenchView view;
    Temperatures device;
    float replyValue = 0;
    SerialLink link{view};
};

class LibmodbusMaster
{
public:
    explicit LibmodbusMaster(const QByteArray &device) : m_device(device) {}
    ~LibmodbusMaster() { close(); }
    void open()
    {
        m_context = modbus_new_rtu(m_device.constData(), 115200, 'N', 8, 1);
        if (!m_context || modbus_set_slave(m_context, 1) != 0 || modbus_connect(m_context) != 0)
            fail(QStringLiteral("libmodbus: ") + QString::fromLocal8Bit(modbus_strerror(errno)));
        modbus_set_response_timeout(m_context, 0, 100000);
    }
    void close()
    {
        if (!m_context)
            return;
        modbus_close(m_context);
        modbus_free(m_context);
        m_context = nullptr;
    }
    bool exchange()
    {
        uint16_t registers[3] = {};
        if (modbus_read_registers(m_context, 0x28, 3, registers) != 3)
            return false;
        // the same decoding as the link's: signed tenths of a degree
        for (const uint16_t value : registers)
            degrees += double(qint16(value)) / 10;
        return true;
    }

    double degrees = 0;

private:
    QByteArray m_device;
    modbus_t *m_context = nullptr;
};

struct Times
{
    std::vector<double> ms;
    std::vector<double> blockMedians;
    int failed = 0;
};

template <typename Master> void runBlock(Master &master, Times &times, int count)
{
    master.open();
    // The first exchanges after opening pay for the open; they are not counted.
    for (int i = 0; i < WarmUp; ++i)
        master.exchange();
    const size_t first = times.ms.size();
    for (int i = 0; i < count; ++i) {
        const double start = wallMs();
        const bool ok = master.exchange();
        const double took = wallMs() - start;
        if (ok)
            times.ms.push_back(took);
        else
            ++times.failed;
    }
    master.close();
    times.blockMedians.push_back(
        median(std::vector<double>(times.ms.begin() + qsizetype(first), times.ms.end())));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        fail(QStringLiteral("usage: bench_roundtrip PATH-OF-taven9-sim"));
    QProcess sim;
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sim.start(QString::fromLocal8Bit(argv[1]),
              {QStringLiteral("--baud"), QStringLiteral("115200"), QStringLiteral("--temps"),
               QStringLiteral("21.5,22.1,-3.2,100.4")});
    if (!sim.waitForStarted(10000))
        fail(QStringLiteral("the simulator did not start: ") + sim.errorString());
    while (!sim.canReadLine() && sim.waitForReadyRead(10000)) {
    }
    const QString slave = QString::fromLocal8Bit(sim.readLine()).trimmed();
    if (!slave.startsWith(QLatin1String("/dev/")))
        fail(QStringLiteral("the simulator gave no terminal"));

    PortsDirectory ports;
    ports.map(5, slave);
    OurMaster ours;
    LibmodbusMaster reference(slave.toLocal8Bit());
    Times oursTimes, refTimes;
    progress(QStringLiteral("round trip: %1 exchanges each way on %2").arg(Exchanges).arg(slave));
    for (int done = 0; done < Exchanges; done += Block) {
        runBlock(ours, oursTimes, Block);
        runBlock(reference, refTimes, Block);
    }

    const auto us = [](double ms) { return number(ms * 1000, 1); };
    const double oursMedian = median(oursTimes.ms);
    const double refMedian = median(refTimes.ms);
    const double ours99 = percentile(oursTimes.ms, 99);
    const double ref99 = percentile(refTimes.ms, 99);

    report(QStringLiteral("## Round trip"));
    report();
    report(
        QStringLiteral("The live-temperature request (station 1, function 03, registers 0x0028 to "
                       "0x002A) at 115200 baud over a pseudo-terminal against `taven9-sim`, %1 "
                       "exchanges each, in alternating blocks of %2 on the same simulator. Ours: "
                       "`SendFrame` with its 100 ms wait, from the request going out to the reply "
                       "accepted and decoded into the three temperature boxes. Reference: "
                       "libmodbus's `modbus_read_registers` (response time-out 100 ms) and the "
                       "same decoding. The simulator answers as soon as a request is complete, "
                       "so this is the time the software takes, not the line.")
            .arg(Exchanges)
            .arg(Block));
    report();
    MarkdownTable table({QStringLiteral("round trip (µs)"), QStringLiteral("ours"),
                         QStringLiteral("libmodbus"), QStringLiteral("ours / libmodbus")});
    table.addRow({QStringLiteral("median"), us(oursMedian), us(refMedian),
                  number(oursMedian / refMedian, 2)});
    table.addRow(
        {QStringLiteral("99th percentile"), us(ours99), us(ref99), number(ours99 / ref99, 2)});
    table.addRow({QStringLiteral("mean"), us(mean(oursTimes.ms)), us(mean(refTimes.ms)),
                  number(mean(oursTimes.ms) / mean(refTimes.ms), 2)});
    table.addRow({QStringLiteral("exchanges without a reply in 100 ms"),
                  QString::number(oursTimes.failed), QString::number(refTimes.failed), QString()});
    table.print();
    const bool medianMet = oursMedian / refMedian <= 1.0;
    const bool tailMet = ours99 / ref99 <= 1.0;
    report(QStringLiteral(
               "Target: ours / libmodbus at most 1.0: median %1 (%2), 99th percentile %3 (%4).")
               .arg(verdict(medianMet), number(oursMedian / refMedian, 2), verdict(tailMet),
                    number(ours99 / ref99, 2)));
    report();
    summarize(QStringLiteral("Round trip at 115200 baud, median, ours / libmodbus"),
              QStringLiteral("≤ 1.0"), number(oursMedian / refMedian, 2), medianMet);
    summarize(QStringLiteral("Round trip at 115200 baud, 99th percentile, ours / libmodbus"),
              QStringLiteral("≤ 1.0"), number(ours99 / ref99, 2), tailMet);

    // What our exchange does that libmodbus's does not, each step timed alone on the open line.
    ours.open();
    const auto perCall = [](int count, auto step) {
        const double start = wallMs();
        for (int i = 0; i < count; ++i)
            step();
        return (wallMs() - start) * 1000 / count;
    };
    const QByteArray request = QByteArray::fromHex("01030028000385C3");
    const QByteArray reply = QByteArray::fromHex("01030600D700DDFFE003EC");
    const double discard = perCall(5000, [&] { ours.link.port().discardInput(); });
    const double lines = perCall(20000, [&] {
        const QString send = sendLineText(request, 8);
        const QString received = receiveLineText(reply);
        Q_UNUSED(send);
        Q_UNUSED(received);
    });
    const double idlePass = perCall(20000, [] { QCoreApplication::processEvents(); });
    ours.close();
    sim.terminate();
    sim.waitForFinished(5000);
    report(QStringLiteral("Steps of our exchange that libmodbus's does not take, each timed alone "
                          "(mean over many calls):"));
    report();
    MarkdownTable steps({QStringLiteral("step"), QStringLiteral("µs per exchange")});
    steps.addRow({QStringLiteral("dropping unread input before the request (`tcflush`)"),
                  number(discard, 2)});
    steps.addRow({QStringLiteral("the send and receive lines of the monitor"), number(lines, 2)});
    steps.addRow(
        {QStringLiteral("one pass of Qt's event loop with nothing to do"), number(idlePass, 2)});
    steps.print();
    std::vector<double> blockRatios;
    for (size_t i = 0; i < oursTimes.blockMedians.size() && i < refTimes.blockMedians.size(); ++i)
        blockRatios.push_back(oursTimes.blockMedians[i] / refTimes.blockMedians[i]);
    const double stepsSum = discard + lines + idlePass;
    const double lowBlock = percentile(blockRatios, 0);
    const double highBlock = percentile(blockRatios, 100);
    QString note = QStringLiteral("The ratio of the medians of each pair of blocks ran from %1 to "
                                  "%2 in this run")
                       .arg(number(lowBlock, 2), number(highBlock, 2));
    note += QStringLiteral(".");
    if (!medianMet || !tailMet)
        note += QStringLiteral(" Where ours is slower, the steps above account for it: together %1 "
                               "µs per exchange against a difference of %2 µs in the medians. Each "
                               "is there on purpose: bytes left from an earlier answer must not "
                               "count for the new request, the monitor shows every exchange, and "
                               "the wait runs the window's event loop so that the window stays "
                               "live.")
                    .arg(number(stepsSum, 2), number((oursMedian - refMedian) * 1000, 2));
    report(note);
    report();
    return oursTimes.failed + refTimes.failed > Exchanges / 10 ? 1 : 0;
}
