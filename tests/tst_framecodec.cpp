#include "bytes.h"
#include "expected.h"
#include "framecodec.h"
#include "framecollector.h"
#include "monitorlines.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

// The check as its definition reads, for comparison with the running one.
bool literalCheck(const QByteArray &bytes)
{
    return CheckFrame(bytes, qint16(bytes.size()));
}

} // namespace

class TestFrameCodec : public QObject
{
    Q_OBJECT

private slots:
    void crc_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<quint16>("crc");
        QTest::newRow("01 03 00 28 00 03 -> 85 C3") << hex("010300280003") << quint16(0xC385);
        QTest::newRow("00 03 00 00 00 05 -> 84 18") << hex("000300000005") << quint16(0x1884);
        QTest::newRow("01 03 00 02 00 01 -> 25 CA") << hex("010300020001") << quint16(0xCA25);
        QTest::newRow("\"123456789\" -> 0x4B37") << QByteArray("123456789") << quint16(0x4B37);
        QTest::newRow("no bytes -> FF FF") << QByteArray() << quint16(0xFFFF);
    }
    void crc()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(quint16, crc);
        quint8 low = 0;
        quint8 high = 0;
        CalcCrc16(bytes, qint16(bytes.size()), low, high);
        QCOMPARE(low, quint8(crc & 0xFF));
        QCOMPARE(high, quint8(crc >> 8));
        QCOMPARE(crc16Modbus(Crc16Initial, bytes.constData(), bytes.size()), crc);
        QByteArray framed = bytes;
        appendCrc(framed);
        QCOMPARE(framed, bytes + char(crc & 0xFF) + char(crc >> 8));
    }

    void crcOverNothingWhenCountNotPositive()
    {
        quint8 low = 0;
        quint8 high = 0;
        CalcCrc16(hex("010300280003"), -1, low, high);
        QCOMPARE(low, quint8(0xFF));
        QCOMPARE(high, quint8(0xFF));
    }

    void checkFrame_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("passes");
        QTest::newRow("2 bytes 01 03") << hex("0103") << false;
        QTest::newRow("FF FF, the CRC of nothing") << hex("FFFF") << false;
        QTest::newRow("01 03 02 00 0A 38 43") << hex("010302000A3843") << true;
        QTest::newRow("same + one byte") << hex("010302000A384301") << false;
        // 43 00 is the CRC of 01 03 02 00 0A 38: one frame by the check, though not as sent
        QTest::newRow("same + 00") << hex("010302000A384300") << true;
        QTest::newRow("CRC bytes swapped") << hex("010302000A4338") << false;
        QTest::newRow("one byte of noise in front") << hex("00010302000A3843") << false;
        QTest::newRow("probe reply 01 03 0A 00 FA ... C6 D2")
            << hex("01030A00FA0001000A00050000C6D2") << true;
    }
    void checkFrame()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, passes);
        QCOMPARE(literalCheck(bytes), passes);
        FrameCollector collector;
        collector.append(bytes);
        QCOMPARE(collector.passes(), passes);
    }

    // The running check must agree with the literal one at every length of every stream,
    // whatever the cut into pieces.
    void runningCheckMatchesDefinition()
    {
        QRandomGenerator random(20261231);
        for (int round = 0; round < 300; ++round) {
            QByteArray stream;
            const int parts = random.bounded(1, 5);
            for (int p = 0; p < parts; ++p) {
                QByteArray piece(random.bounded(0, 12), Qt::Uninitialized);
                for (char &c : piece)
                    c = char(random.bounded(256));
                if (random.bounded(2)) // make it a frame
                    appendCrc(piece);
                stream += piece;
            }
            FrameCollector collector;
            qsizetype at = 0;
            while (at < stream.size()) {
                const qsizetype n = qMin<qsizetype>(random.bounded(1, 5), stream.size() - at);
                collector.append(stream.mid(at, n));
                at += n;
                QCOMPARE(collector.data(), stream.left(at));
                QCOMPARE(collector.passes(), literalCheck(stream.left(at)));
            }
        }
    }

    void collectorStopsKeepingBeyondCapacity()
    {
        FrameCollector collector;
        QByteArray body(FrameCollector::Capacity - 2, '\x11');
        appendCrc(body);
        collector.append(body);
        QVERIFY(collector.passes()); // exactly at the limit still counts
        collector.append(QByteArray(1000, '\x22'));
        QCOMPARE(collector.data().size(), FrameCollector::Capacity);
        QVERIFY(collector.overflowed());
        QVERIFY(!collector.passes());
        collector.clear();
        collector.append(hex("010302000A3843"));
        QVERIFY(collector.passes());
    }

    // A new request keeps the collection's memory: taking it again at every reply costs a trip
    // to the C library's heap (and, on some layouts, to the kernel) at every exchange.
    void clearKeepsTheMemory()
    {
        FrameCollector collector;
        collector.append(hex("0103"));
        const char *const storage = collector.data().constData();
        for (int request = 0; request < 3; ++request) {
            collector.clear();
            QVERIFY(collector.isEmpty());
            QVERIFY(!collector.passes());
            collector.append(hex("010302000A3843"));
            QVERIFY(collector.passes());
            QCOMPARE(collector.data().constData(), storage);
        }
    }

    void lines()
    {
        QCOMPARE(byteHex(0), QStringLiteral("00"));
        QCOMPARE(byteHex(10), QStringLiteral("0A"));
        QCOMPARE(byteHex(171), QStringLiteral("AB"));
        QCOMPARE(byteHex(255), QStringLiteral("FF"));
        QCOMPARE(sendLineText(hex("0003000000058418"), 8), ProbeLine);
        QCOMPARE(receiveLineText(hex("01030A00FA0001000A00050000C6D2")), ProbeReplyLine);
        QCOMPARE(searchLineText(9600), QStringLiteral("使用9600波特率连接\t\r\n"));
    }
};

QTEST_GUILESS_MAIN(TestFrameCodec)
#include "tst_framecodec.moc"
