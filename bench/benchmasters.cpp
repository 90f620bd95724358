/*
 * Times reads of the same three temperature registers through two implementations of one
 * interface, the link and libmodbus. `runBlock` drives either of them: it opens the master, does
 * some uncounted exchanges, times the rest and closes it again. An exchange counts as good only
 * when its reply was also decoded, so both sides pay for decoding. A master must be open before
 * `exchange` is called.
 */
#include "benchmasters.h"

#include "commands.h"
#include "readings.h"
#include "replykind.h"

#include <cerrno>

namespace {
constexpr int WarmUp = 5;
}

// The handler keeps `this` and writes into `device` and reads `replyValue`, so the object must
// stay where it is while the link can still deliver readings.
OurMaster::OurMaster(QString port) : m_port(std::move(port))
{
    // As the window shows a reading of the temperatures.
    registerReadings(link, [this](const Reading &reading) {
        const QString errorText = temperatureErrorText();
        for (int i = 0; i < 3; ++i) {
            const Temperature t = reading.temperatures[std::size_t(i)];
            device.texts[i] = temperatureText(t.high(), t.low(), errorText, replyValue);
        }
        ++device.decoded;
    });
}

void OurMaster::open()
{
    link.OpenPort(m_port, 115200);
    if (!link.PortOpen())
        fail(m_port + QStringLiteral(" did not open"));
}

void OurMaster::close()
{
    link.ClosePort();
}

// Success needs a reply and exactly one more decoded reading; a reply that the handler never saw
// counts as a failure. The texts are blanked first, so none from the previous exchange remains.
bool OurMaster::exchange()
{
    const qint64 before = device.decoded;
    for (QString &text : device.texts)
        text = QStringLiteral(" ");
    QByteArray frame = QByteArray::fromHex("0103002800030000");
    setRequestKind(link, ReplyKind::LiveTemperatures);
    link.SendFrame(frame, 8, 100);
    return link.ReplyReceived() && device.decoded == before + 1;
}

// A non-empty device name is what makes `open` choose the serial line; the port number is then
// unused.
LibmodbusMaster LibmodbusMaster::rtu(const QByteArray &device)
{
    return LibmodbusMaster(device, 0);
}

LibmodbusMaster LibmodbusMaster::tcp(int port)
{
    return LibmodbusMaster(QByteArray(), port);
}

// The source's context becomes null, so its destructor does nothing and the context is freed once.
LibmodbusMaster::LibmodbusMaster(LibmodbusMaster &&other) noexcept
    : degrees(other.degrees), m_device(std::move(other.m_device)), m_port(other.m_port),
      m_context(std::exchange(other.m_context, nullptr))
{
}

LibmodbusMaster::~LibmodbusMaster()
{
    close();
}

void LibmodbusMaster::open()
{
    m_context = m_device.isEmpty() ? modbus_new_tcp("127.0.0.1", m_port)
                                   : modbus_new_rtu(m_device.constData(), 115200, 'N', 8, 1);
    // The order matters: a null context stops the chain before it is used, and the station is set
    // before connecting.
    if (!m_context || modbus_set_slave(m_context, 1) != 0 || modbus_connect(m_context) != 0)
        fail(QStringLiteral("libmodbus: ") + QString::fromLocal8Bit(modbus_strerror(errno)));
    // 0 s and 100000 µs, the same 100 ms that `OurMaster::exchange` allows.
    modbus_set_response_timeout(m_context, 0, 100000);
}

// May be called repeatedly: the null context makes a second call, such as the destructor's after
// `runBlock`, return at once.
void LibmodbusMaster::close()
{
    if (!m_context)
        return;
    modbus_close(m_context);
    modbus_free(m_context);
    m_context = nullptr;
}

// Reads three registers from 0x28, as the link's request does. A raw 0xFFFB is -5 as a signed
// value and adds -0.5 to `degrees`.
bool LibmodbusMaster::exchange()
{
    uint16_t registers[3] = {};
    if (modbus_read_registers(m_context, 0x28, 3, registers) != 3)
        return false;
    // the same decoding as the link's: signed tenths of a degree
    for (const uint16_t value : registers)
        degrees += double(qint16(value)) / 10;
    return true;
}

void runBlock(Master &master, Times &times, int count)
{
    master.open();
    for (int i = 0; i < WarmUp; ++i)
        master.exchange();
    // `times` collects several blocks, so this block's values begin here. Failed exchanges add no
    // time, only to the count.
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
    // If every exchange of the block failed, the range is empty and the block's median is NaN.
    times.blockMedians.push_back(
        median(std::vector<double>(times.ms.begin() + qsizetype(first), times.ms.end())));
}
