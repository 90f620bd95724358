// Reception: 1 MiB arriving in random pieces of 1 to 64 bytes while a request is pending, through
// the link's real receive path on a pseudo-terminal, against a reference receiver on the same
// kind of line that at every event rebuilds the reply buffer and the byte text from the whole
// collection and checks all of it. Also the time of one receive event at a collection of 32,767
// bytes against one of 15.
#include "benchsupport.h"
#include "framecodec.h"
#include "monitorlines.h"
#include "pty.h"
#include "replykind.h"
#include "serialadapter.h"
#include "seriallink.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <algorithm>
#include <numeric>
#include <random>

namespace {

constexpr qsizetype MiB = 1024 * 1024;
// The largest collection the frame check counts; a new request starts before it is passed.
constexpr qsizetype Cap = 32767;
constexpr int Rounds = 3;
constexpr int EventRepetitions = 200;

const QByteArray Request = QByteArray::fromHex("0103002800030000");

// Time from the serial port's read notification to the end of the receive handler: the
// whole receive path of one event, the read from the driver included.
class PathClock : public QObject
{
public:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::SockAct)
            m_start = wallMs();
        return false;
    }
    // Called last on every receive notification.
    void handled(qsizetype collection)
    {
        last = wallMs() - m_start;
        if (samples) {
            samples->push_back(last);
            sizes->push_back(collection);
        }
    }

    double last = 0;
    std::vector<double> *samples = nullptr;
    std::vector<qsizetype> *sizes = nullptr;

private:
    double m_start = 0;
};

class Receiver
{
public:
    virtual ~Receiver() = default;
    virtual void startRequest() = 0;
    virtual qsizetype collected() const = 0;
};

class OurReceiver : public Receiver
{
public:
    OurReceiver(PathClock &clock)
    {
        link.OpenPort(QStringLiteral("COM3"), 115200);
        if (!link.PortOpen())
            fail(QStringLiteral("COM3 did not open"));
        // Connected after the link's own handler, so it runs when that has finished.
        QObject::connect(&link.port(), &SerialAdapter::OnComm, &link,
                         [this, &clock] { clock.handled(collected()); });
    }
    void startRequest() override
    {
        QByteArray frame = Request;
        setRequestKind(link, ReplyKind::LiveTemperatures);
        link.SendFrame(frame, 8, 0);
    }
    qsizetype collected() const override { return link.RevData().size(); }

    BenchView view;
    SerialLink link{view};
};

// The byte text read literally: a label, then two digits and a space appended for each byte. Its
// own here, so that the reference stays what it is whatever the tool's monitor lines become.
QString literalByteText(const QByteArray &bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    QString text = QStringLiteral("接收: ");
    text.reserve(text.size() + bytes.size() * 3 + 2);
    for (const char byte : bytes) {
        text += QLatin1Char(digits[quint8(byte) >> 4]);
        text += QLatin1Char(digits[quint8(byte) & 0x0F]);
        text += QLatin1Char(' ');
    }
    return text + LineEnd;
}

// The receive steps read literally: append, rebuild the reply buffer and the byte text from all
// of the collection, check all of it.
class RebuildingReceiver : public Receiver
{
public:
    RebuildingReceiver(PathClock &clock)
    {
        LinkFailure failure;
        if (!port.setCommPort(4, failure) ||
            !port.setSettings(QStringLiteral("115200,n,8,1"), failure) ||
            !port.setPortOpen(true, failure))
            fail(failure.text);
        QObject::connect(&port, &SerialAdapter::OnComm, &port, [this] { receive(); });
        QObject::connect(&port, &SerialAdapter::OnComm, &port,
                         [this, &clock] { clock.handled(collected()); });
    }
    void startRequest() override
    {
        port.discardInput();
        revData.clear();
        replyReceived = false;
        port.Output(Request);
    }
    qsizetype collected() const override { return revData.size(); }

    void receive()
    {
        if (port.CommEvent() != SerialAdapter::EventReceive)
            return;
        revData += port.Input();
        if (revData.isEmpty())
            return;
        const QByteArray reply(revData.constData(), revData.size());
        const QString text = literalByteText(reply);
        if (!CheckFrame(reply, qint16(reply.size())))
            return;
        replyReceived = true;
        monitorChars += text.size();
    }

    SerialAdapter port;
    QByteArray revData;
    bool replyReceived = false;
    qint64 monitorChars = 0;
};

struct Stream
{
    QByteArray bytes;
    std::vector<int> pieces;
};

Stream randomStream(qsizetype total, quint32 seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> size(1, 64);
    std::uniform_int_distribution<int> byte(0, 255);
    Stream stream;
    stream.bytes.reserve(total);
    for (qsizetype i = 0; i < total; ++i)
        stream.bytes.append(char(byte(random)));
    for (qsizetype done = 0; done < total;) {
        const int n = int(qMin<qsizetype>(size(random), total - done));
        stream.pieces.push_back(n);
        done += n;
    }
    return stream;
}

// Writes one piece on the master and processes events until the receiver has taken all of it.
void deliver(PtyPeer &peer, Receiver &receiver, const char *bytes, int size)
{
    const qsizetype expected = receiver.collected() + size;
    peer.write(QByteArray::fromRawData(bytes, size));
    const double deadline = wallMs() + 10000;
    while (receiver.collected() < expected) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (wallMs() > deadline)
            fail(QStringLiteral("received bytes went missing"));
    }
}

// The whole stream, one receive event per piece; a new request starts whenever the next piece
// would take the collection past the cap. Returns the thread CPU time in ms.
double feed(PtyPeer &peer, Receiver &receiver, const Stream &stream)
{
    receiver.startRequest();
    peer.readAvailable();
    const double cpu0 = threadCpuMs();
    qsizetype offset = 0;
    for (const int n : stream.pieces) {
        if (receiver.collected() + n > Cap) {
            receiver.startRequest();
            peer.readAvailable();
        }
        deliver(peer, receiver, stream.bytes.constData() + offset, n);
        offset += n;
    }
    return threadCpuMs() - cpu0;
}

// Receive-path time of one event that brings 8 bytes and leaves a collection of `size` bytes.
std::vector<double> eventAt(PtyPeer &peer, Receiver &receiver, PathClock &clock, qsizetype size,
                            const Stream &filler)
{
    std::vector<double> times;
    for (int i = 0; i < EventRepetitions; ++i) {
        receiver.startRequest();
        peer.readAvailable();
        qsizetype offset = 0;
        while (offset < size - 8) {
            const int n = int(qMin<qsizetype>(1024, size - 8 - offset));
            deliver(peer, receiver, filler.bytes.constData() + offset, n);
            offset += n;
        }
        deliver(peer, receiver, filler.bytes.constData() + offset, 8);
        times.push_back(clock.last);
    }
    return times;
}

// Per-event times of the events that left a collection of at least `from` bytes.
std::vector<double> select(const std::vector<double> &samples, const std::vector<qsizetype> &sizes,
                           qsizetype from, qsizetype to)
{
    std::vector<double> chosen;
    for (size_t i = 0; i < samples.size(); ++i) {
        if (sizes[i] >= from && sizes[i] <= to)
            chosen.push_back(samples[i]);
    }
    return chosen;
}

QString ratioText(double ours, double reference)
{
    return number(reference / ours, 1) + QStringLiteral(" ×");
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    PortsDirectory ports;
    PtyPeer ourPeer;
    PtyPeer refPeer;
    if (!ourPeer.isValid() || !refPeer.isValid())
        fail(QStringLiteral("no pseudo-terminal"));
    ports.map(3, ourPeer.slavePath());
    ports.map(4, refPeer.slavePath());
    PathClock clock;
    app.installEventFilter(&clock);
    // Keeps every blocking pass bounded, the same for both receivers.
    QTimer guard;
    guard.start(50);

    OurReceiver ours(clock);
    RebuildingReceiver reference(clock);
    const Stream stream = randomStream(MiB, 7);
    const Stream filler = randomStream(Cap, 11);

    std::vector<double> oursCpu, refCpu, oursPath, refPath;
    std::vector<qsizetype> oursSizes, refSizes;
    // Written and emptied now, so that filling them does not show as memory growth later.
    for (auto *samples : {&oursPath, &refPath}) {
        samples->assign(stream.pieces.size() * Rounds + 64, 0.0);
        samples->clear();
    }
    for (auto *sizes : {&oursSizes, &refSizes}) {
        sizes->assign(stream.pieces.size() * Rounds + 64, 0);
        sizes->clear();
    }

    // A first pass over a short stream touches what any first use touches (buffers, code), so
    // what the memory figures show afterwards is growth with the bytes received.
    const Stream warmUp = randomStream(2 * Cap, 3);
    feed(ourPeer, ours, warmUp);
    feed(refPeer, reference, warmUp);

    // Ours alone first, before the reference has shaped the heap: the peak resident memory
    // after each MiB received, above where it stood before the first.
    constexpr int MemoryMiB = 4;
    std::vector<qint64> oursRise, oursRss;
    const bool peakReset = resetPeakRss();
    const qint64 oursBase = peakReset ? currentRssKiB() : peakRssKiB();
    for (int mib = 0; mib < MemoryMiB; ++mib) {
        feed(ourPeer, ours, stream);
        oursRise.push_back(peakRssKiB() - oursBase);
        oursRss.push_back(currentRssKiB());
    }

    // Then the timed rounds, alternating; for the reference, how far the peak rose during each.
    std::vector<qint64> refRise;
    const qint64 rssBefore = currentRssKiB();
    for (int round = 0; round < Rounds; ++round) {
        progress(QStringLiteral("reception: round %1 of %2").arg(round + 1).arg(Rounds));
        clock.samples = &oursPath;
        clock.sizes = &oursSizes;
        oursCpu.push_back(feed(ourPeer, ours, stream));
        clock.samples = &refPath;
        clock.sizes = &refSizes;
        const bool reset = resetPeakRss();
        const qint64 before = reset ? currentRssKiB() : peakRssKiB();
        refCpu.push_back(feed(refPeer, reference, stream));
        refRise.push_back(peakRssKiB() - before);
    }
    const qint64 rssAfter = currentRssKiB();
    clock.samples = nullptr;
    clock.sizes = nullptr;

    progress(QStringLiteral("reception: single events at 15 and 32,767 bytes"));
    const std::vector<double> ours15 = eventAt(ourPeer, ours, clock, 15, filler);
    const std::vector<double> ref15 = eventAt(refPeer, reference, clock, 15, filler);
    const std::vector<double> oursFull = eventAt(ourPeer, ours, clock, Cap, filler);
    const std::vector<double> refFull = eventAt(refPeer, reference, clock, Cap, filler);

    const auto us = [](double ms) { return number(ms * 1000, 1); };
    const std::vector<double> oursTop = select(oursPath, oursSizes, 31 * 1024, Cap);
    const std::vector<double> refTop = select(refPath, refSizes, 31 * 1024, Cap);
    const std::vector<double> oursSmall = select(oursPath, oursSizes, 0, 1024);
    const std::vector<double> refSmall = select(refPath, refSizes, 0, 1024);
    const double oursPathPerMiB = std::accumulate(oursPath.begin(), oursPath.end(), 0.0) / Rounds;
    const double refPathPerMiB = std::accumulate(refPath.begin(), refPath.end(), 0.0) / Rounds;

    report(QStringLiteral("## Reception"));
    report();
    report(QStringLiteral(
               "1 MiB of random bytes arriving in random pieces of 1 to 64 bytes (%1 pieces, "
               "one receive event each) while a request is pending, on a "
               "pseudo-terminal at 115200 baud; a new request starts whenever the next "
               "piece would take the collection past 32,767 bytes, so collections run "
               "from empty to 32 KiB, 32 times per MiB. Ours: the link's receive path "
               "(`SerialLink` on the slave side). Reference: a receiver on the same "
               "serial adapter that at every event rebuilds the reply buffer and the "
               "byte text from the whole collection and runs `CheckFrame` over all of "
               "it. %2 rounds, alternating. *Receive path* is the time from the port's "
               "read notification to the end of the receive handler, the read from the "
               "driver included; *thread CPU* is everything the thread spent, the "
               "feeding writes and the event loop included, which both sides share.")
               .arg(stream.pieces.size())
               .arg(Rounds));
    report();
    MarkdownTable table({QStringLiteral("figure"), QStringLiteral("ours"),
                         QStringLiteral("reference"), QStringLiteral("reference / ours")});
    table.addRow({QStringLiteral("receive path per MiB (ms)"), number(oursPathPerMiB, 1),
                  number(refPathPerMiB, 1), ratioText(oursPathPerMiB, refPathPerMiB)});
    table.addRow({QStringLiteral("thread CPU per MiB, median of rounds (ms)"),
                  number(median(oursCpu), 1), number(median(refCpu), 1),
                  ratioText(median(oursCpu), median(refCpu))});
    table.addRow({QStringLiteral("receive path per event, collection 31–32 KiB, median (µs)"),
                  us(median(oursTop)), us(median(refTop)),
                  ratioText(median(oursTop), median(refTop))});
    table.addRow({QStringLiteral("receive path per event, collection up to 1 KiB, median (µs)"),
                  us(median(oursSmall)), us(median(refSmall)),
                  ratioText(median(oursSmall), median(refSmall))});
    table.print();

    const auto rises = [](const std::vector<qint64> &rise) {
        QStringList text;
        for (const qint64 kib : rise)
            text << QString::number(kib);
        return text.join(QStringLiteral(", "));
    };
    report(QStringLiteral("Memory, ours alone before the timed rounds: the peak resident memory "
                          "after each of %1 MiB received rose %2 KiB above where it stood before "
                          "the first (resident after each: %3 KiB). The reference's peak rose "
                          "%4 KiB during each of its rounds. Resident memory of the whole process "
                          "before the timed rounds %5 KiB, after them %6 KiB.")
               .arg(MemoryMiB)
               .arg(rises(oursRise), rises(oursRss), rises(refRise))
               .arg(rssBefore)
               .arg(rssAfter));
    report();
    report(QStringLiteral("One receive event that brings 8 bytes, %1 times each (the collection is "
                          "filled in 1 KiB pieces before it, after a new request):")
               .arg(EventRepetitions));
    report();
    MarkdownTable events({QStringLiteral("receive path per event (µs)"),
                          QStringLiteral("ours, median"), QStringLiteral("ours, 99th pct."),
                          QStringLiteral("reference, median"), QStringLiteral("reference / ours")});
    events.addRow({QStringLiteral("collection of 15 bytes"), us(median(ours15)),
                   us(percentile(ours15, 99)), us(median(ref15)),
                   ratioText(median(ours15), median(ref15))});
    events.addRow({QStringLiteral("collection of 32,767 bytes"), us(median(oursFull)),
                   us(percentile(oursFull, 99)), us(median(refFull)),
                   ratioText(median(oursFull), median(refFull))});
    events.addRow({QStringLiteral("32,767 against 15"),
                   number(median(oursFull) / median(ours15), 2) + QStringLiteral(" ×"), QString(),
                   number(median(refFull) / median(ref15), 1) + QStringLiteral(" ×"), QString()});
    events.print();

    const double topRatio = median(refFull) / median(oursFull);
    const double perMiBRatio = refPathPerMiB / oursPathPerMiB;
    const double growth = median(oursFull) / median(ours15);
    // Flat: what the first MiB took (buffers reach their size) does not grow with further MiB.
    const qint64 peakGrowth = oursRise.back() - oursRise.front();
    const bool topMet = topRatio >= 100;
    const bool perMiBMet = perMiBRatio >= 100;
    const bool flatMet = peakGrowth <= 64;
    const bool growthMet = growth < 10;
    report(
        QStringLiteral("Targets: at least 100 times less at a 32 KiB collection, per event: %1 "
                       "(%2 ×), per MiB of receive path: %3 (%4 ×). Flat memory: %5 (ours: %6 KiB "
                       "more peak after the last MiB than after the first). An event at 32,767 "
                       "bytes costs the same "
                       "order as one at 15 bytes: %7 (%8 ×). The whole thread's CPU per MiB is "
                       "only %9 × less, because delivering a piece over the pseudo-terminal (the "
                       "write on the master, the wake-up, the read) costs the same on both sides "
                       "and is most of what our side spends.")
            .arg(verdict(topMet), number(topRatio, 1), verdict(perMiBMet), number(perMiBRatio, 1),
                 verdict(flatMet))
            .arg(peakGrowth)
            .arg(verdict(growthMet), number(growth, 2),
                 number(median(refCpu) / median(oursCpu), 1)));
    summarize(QStringLiteral(
                  "Reception: receive path per event at a 32 KiB collection, reference / ours"),
              QStringLiteral("≥ 100 ×"), number(topRatio, 1) + QStringLiteral(" ×"), topMet);
    summarize(
        QStringLiteral("Reception: receive path per MiB in pieces of 1–64 bytes, reference / ours"),
        QStringLiteral("≥ 100 ×"), number(perMiBRatio, 1) + QStringLiteral(" ×"), perMiBMet);
    summarize(
        QStringLiteral("Reception: peak memory after %1 MiB received against after 1 MiB, ours")
            .arg(MemoryMiB),
        QStringLiteral("flat"), QStringLiteral("+%1 KiB").arg(peakGrowth), flatMet);
    summarize(
        QStringLiteral("Reception: one event at a collection of 32,767 bytes / of 15 bytes, ours"),
        QStringLiteral("same order"), number(growth, 2) + QStringLiteral(" ×"), growthMet);
    report();
    return 0;
}
