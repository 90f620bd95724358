#pragma once

#include "benchsupport.h"
#include "seriallink.h"

#include <QByteArray>
#include <QString>
#include <modbus.h>
#include <vector>

// The masters that the round-trip benchmarks time against each other: the link, as the
// live-temperature button uses it, and libmodbus on a terminal or a Modbus TCP gateway.
class Master
{
public:
    virtual ~Master() = default;
    virtual void open() = 0;
    virtual void close() = 0;
    // One read of the three temperatures; false without a decoded reply.
    virtual bool exchange() = 0;
};

// The three temperature texts, as the window makes them.
struct Temperatures
{
    QString texts[3];
    qint64 decoded = 0;
};

// The link at 115200 baud on `port` (a COM name or a network line), replies decoded into texts.
class OurMaster : public Master
{
public:
    explicit OurMaster(QString port = QStringLiteral("COM5"));
    void open() override;
    void close() override;
    bool exchange() override;

    BenchView view;
    Temperatures device;
    float replyValue = 0;
    SerialLink link{view};

private:
    QString m_port;
};

// libmodbus's modbus_read_registers on station 1 with a 100 ms reply timeout.
class LibmodbusMaster : public Master
{
public:
    // On a terminal at 115200 baud, 8N1.
    static LibmodbusMaster rtu(const QByteArray &device);
    // On a Modbus TCP gateway on this machine.
    static LibmodbusMaster tcp(int port);
    LibmodbusMaster(LibmodbusMaster &&other) noexcept;
    ~LibmodbusMaster() override;
    void open() override;
    void close() override;
    bool exchange() override;

    double degrees = 0;

private:
    LibmodbusMaster(QByteArray device, int port) : m_device(std::move(device)), m_port(port) {}
    QByteArray m_device; // empty for TCP
    int m_port = 0;
    modbus_t *m_context = nullptr;
};

struct Times
{
    std::vector<double> ms;
    std::vector<double> blockMedians;
    int failed = 0;
};

// Opens, warms up (those exchanges pay for the open and are not counted), times `count`
// exchanges into `times`, closes.
void runBlock(Master &master, Times &times, int count);
