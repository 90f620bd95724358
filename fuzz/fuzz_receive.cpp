// Feeds arbitrary byte streams, cut into arbitrary pieces, under arbitrary request kinds, through
// the link's real receive path (a pseudo-terminal, the link on its slave side) and the reply
// decoders, and checks after every receive event what the receive rules promise:
// the collection is exactly the bytes sent since the request, in order; a collection is accepted
// exactly when it is one frame with a correct CRC; the decoder gets that collection.
//
// Input: byte 0 is the request kind; then pieces, each a header byte h and its bytes:
//   h < 0xF0: the next h + 1 bytes, written at once;
//   h >= 0xF0: a run of (next two bytes, high first) copies of the byte after them, written at
//              once, which can take the collection past its capacity.
#include "commands.h"
#include "framecodec.h"
#include "framecollector.h"
#include "linkview.h"
#include "pty.h"
#include "readings.h"
#include "seriallink.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

[[noreturn]] void broken(const char *what)
{
    std::fprintf(stderr, "fuzz_receive: %s\n", what);
    std::abort();
}

class FuzzLinkView : public LinkView
{
public:
    void SetButtonState() override {}
    void clearMonitor() override { monitorChars = 0; }
    void appendMonitorLine(const QString &line) override
    {
        ++monitorLines;
        monitorChars += line.size();
    }
    void showMessage(const QString &) override { ++messages; }

    qint64 monitorLines = 0;
    qint64 monitorChars = 0;
    int messages = 0;
};

struct Harness
{
    PortsDirectory ports;
    PtyPeer peer;
    FuzzLinkView linkView;
    qint64 readings = 0;
    SerialLink link{linkView};
    QTimer guard;
    // A second descriptor on the slave side, never read: it tells how many received bytes the
    // line still holds for the link.
    int slaveProbe = -1;

    QByteArray written; // everything written on the master since the request
    qint64 linesBefore = 0;
    qint64 events = 0;
    bool decoded = false;

    Harness()
    {
        if (!peer.isValid())
            broken("no pseudo-terminal");
        ports.map(3, peer.slavePath());
        link.OpenPort(QStringLiteral("COM3"), 115200);
        if (!link.PortOpen())
            broken("COM3 did not open");
        slaveProbe =
            ::open(peer.slavePath().toLocal8Bit().constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
        registerReadings(link, [this](const Reading &) { ++readings; });
        // Kinds without a read of the device's (the probe's is the search's) get a decoder that
        // checks what it is handed.
        for (int kind = 1; kind < 256; ++kind) {
            if (!readCommand(ReplyKind(kind)) || ReplyKind(kind) == ReplyKind::Probe)
                link.registerDecoder(quint8(kind), [this](const QByteArray &reply) {
                    if (reply != link.RevData())
                        broken("the decoder was handed something else than the collection");
                    decoded = true;
                });
        }
        // Runs after the link's receive handler, which was connected first.
        QObject::connect(&link.port(), &SerialAdapter::OnComm, &link, [this] { afterEvent(); });
        guard.start(10);
    }

    qsizetype waitingOnLine() const
    {
        int count = 0;
        return slaveProbe >= 0 && ::ioctl(slaveProbe, FIONREAD, &count) == 0 ? count : 0;
    }

    void afterEvent()
    {
        ++events;
        const QByteArray &collected = link.RevData();
        if (!written.startsWith(collected))
            broken("the collection is not the bytes received, in order");
        const bool accepted = linkView.monitorLines > linesBefore;
        linesBefore = linkView.monitorLines;
        if (collected.size() >= FrameCollector::Capacity)
            return; // whether more arrived than it holds is not visible from here
        const bool frame = CheckFrame(collected, qint16(collected.size()));
        if (accepted != frame)
            broken(frame ? "a frame with a correct CRC was not accepted"
                         : "a collection that is no frame was accepted");
        if (frame && !link.ReplyReceived())
            broken("an accepted reply left the flag down");
    }

    void startRequest(quint8 kind)
    {
        QByteArray frame = QByteArray::fromHex("0103002800030000");
        link.setRequestKind(kind);
        link.SendFrame(frame, 8, 0);
        peer.readAvailable();
        written.clear();
        linesBefore = linkView.monitorLines;
    }

    // Writes one piece and processes events until the link has taken all of it.
    void deliver(const QByteArray &piece)
    {
        written += piece;
        peer.write(piece);
        const qsizetype expected = qMin<qsizetype>(written.size(), FrameCollector::Capacity);
        QDeadlineTimer deadline(10000);
        while (link.RevData().size() < expected) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            if (deadline.hasExpired())
                broken("received bytes went missing");
            if (!link.PortOpen())
                broken("the port closed");
        }
        if (written.size() <= FrameCollector::Capacity)
            return;
        // Past the capacity the collection stops growing: wait until the line is empty and quiet.
        int quiet = 0;
        while (quiet < 3) {
            const qint64 before = events;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            ::usleep(500);
            quiet = (events == before && waitingOnLine() == 0) ? quiet + 1 : 0;
            if (deadline.hasExpired())
                broken("the line did not empty");
        }
    }
};

Harness *harness = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static int qtArgc = 1;
    static char *qtArgv[] = {(*argv)[0], nullptr};
    (void)argc;
    new QCoreApplication(qtArgc, qtArgv);
    harness = new Harness;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    Harness &h = *harness;
    h.startRequest(data[0]);
    size_t at = 1;
    while (at < size) {
        const quint8 header = data[at++];
        QByteArray piece;
        if (header < 0xF0) {
            const size_t n = qMin<size_t>(header + 1u, size - at);
            piece = QByteArray(reinterpret_cast<const char *>(data + at), qsizetype(n));
            at += n;
        } else {
            if (size - at < 3)
                break;
            const int count = data[at] * 256 + data[at + 1];
            piece = QByteArray(count, char(data[at + 2]));
            at += 3;
        }
        if (!piece.isEmpty())
            h.deliver(piece);
    }
    return 0;
}
