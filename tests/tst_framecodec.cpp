/*
 * Tests the Modbus-style frame checksum, the collector that checks a reply while it arrives, the
 * classification of replies and the text of monitor lines. Slots with a matching _data slot run
 * once per table row; the rest build their own input. The checksum comes first because later tests
 * lean on it: they close their frames with appendCrc or withCrc, then hand them to the collector
 * or to the reply and request views. No slot shares state with another, so each can run alone.
 */
#include "bytes.h"
#include "expected.h"
#include "framecodec.h"
#include "framecollector.h"
#include "monitorlines.h"
#include "replyview.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

// The check as its definition reads, for comparison with the running one.
bool literalCheck(const QByteArray &bytes)
{
    // The whole array is checked, with its size narrowed to 16 bits, so inputs have to stay within
    // 32767 bytes. The test streams are far shorter.
    return CheckFrame(bytes, qint16(bytes.size()));
}

} // namespace

class TestFrameCodec : public QObject
{
    Q_OBJECT

private slots:
    void crc_data()
    {
        // Column names and types must match the QFETCH calls in the test slot, and each row
        // streams its values in column order.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<quint16>("crc");
        // The row title shows the bytes in sending order, low byte first, while the column holds
        // the number: 85 C3 on the wire is 0xC385.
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
        // Three routes to the same CRC are compared: two output bytes, one 16-bit number, and the
        // bytes appended to the array. For 0xC385 they must give low 85 and high C3, the number
        // itself, and a frame ending in 85 C3.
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
        // The count decides how much is read, not the array: with -1 the six bytes are ignored and
        // the start value FF FF comes out, as for empty input.
        CalcCrc16(hex("010300280003"), -1, low, high);
        QCOMPARE(low, quint8(0xFF));
        QCOMPARE(high, quint8(0xFF));
    }

    void checkFrame_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("passes");
        QTest::newRow("2 bytes 01 03") << hex("0103") << false;
        // The CRC of zero bytes is FF FF, so this pair would match by arithmetic alone. It must
        // still fail, because a frame needs content before its CRC.
        QTest::newRow("FF FF, the CRC of nothing") << hex("FFFF") << false;
        QTest::newRow("01 03 02 00 0A 38 43") << hex("010302000A3843") << true;
        QTest::newRow("same + one byte") << hex("010302000A384301") << false;
        // 43 00 is the CRC of 01 03 02 00 0A 38: one frame by the check, though not as sent
        QTest::newRow("same + 00") << hex("010302000A384300") << true;
        QTest::newRow("CRC bytes swapped") << hex("010302000A4338") << false;
        QTest::newRow("one byte of noise in front") << hex("00010302000A3843") << false;
        // Fifteen bytes: station, function, byte count 0A, ten data bytes for five registers, and
        // the CRC.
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
        // The fixed seed yields the same streams on every run, so a failure can be repeated.
        QRandomGenerator random(20261231);
        for (int round = 0; round < 300; ++round) {
            QByteArray stream;
            const int parts = random.bounded(1, 5);
            // Upper bounds are exclusive: one to four pieces of 0 to 11 random bytes, each perhaps
            // with two CRC bytes, give at most 4 * 13 = 52 bytes. An appended CRC covers its own
            // piece only, whereas the check runs from the start of the stream, so prefixes that
            // pass and prefixes that fail both occur.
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
                // Takes one to four bytes, cut to what is left, so the loop always advances and
                // ends exactly at the end of the stream.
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
        // Two bytes are left for the CRC, so the finished frame fills the collector exactly.
        QByteArray body(FrameCollector::Capacity - 2, '\x11');
        appendCrc(body);
        collector.append(body);
        QVERIFY(collector.passes()); // exactly at the limit still counts
        // The size stays at Capacity, so only the overflow mark can tell that bytes were lost;
        // passes() has to turn false with it. clear() must reset that mark too, or the next good
        // frame would be refused.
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
        // Only the raw address is held. A QByteArray copy would share the buffer and force the
        // next append to detach into a new one. Since two bytes were stored first and seven
        // follow, the room must already exist before the longer reply arrives.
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

    // The one verdict on what came back, for reads and writes, to a station and to station 0, on
    // a plain line and through a gateway, whose replies come as whole unit frames without a CRC.
    void classifyReplies_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("gateway");
        QTest::addColumn<int>("verdict");
        using V = ReplyVerdict;
        // Station 7, function 03, register 1, one register: the matching reply carries two data
        // bytes. The write sets register 2 to 10.
        const QByteArray read7 = withCrc(hex("070300010001"));
        const QByteArray readAll = withCrc(hex("000300010001"));
        const QByteArray write7 = withCrc(hex("07060002000A"));
        const auto row = [](const char *name, const QByteArray &request, const QByteArray &reply,
                            bool gateway, V verdict) {
            // The verdict travels as an int, so the table needs no metatype for the enum; a
            // mismatch is therefore printed as a number.
            QTest::newRow(name) << request << reply << gateway << int(verdict);
        };
        row("read answered", read7, withCrc(hex("0703020007")), false, V::Answered);
        row("nothing", read7, {}, false, V::Silent);
        // For a read, getting the request back is only an echo. For a write the normal reply
        // repeats the request, so the same situation further down counts as answered.
        row("the request itself", read7, read7, false, V::Echo);
        row("damaged", read7, hex("0703020007FFFF"), false, V::BadCrc);
        row("two bytes", read7, hex("0703"), false, V::BadCrc);
        row("another station", read7, withCrc(hex("0903020009")), false, V::OtherStation);
        row("station 0 answering station 7", read7, withCrc(hex("0003020007")), false,
            V::OtherStation);
        // Station 0 in the request accepts a reply from station 7, but not the reverse: a request
        // to station 7 rejects a reply from station 0.
        row("station 0 asked, 7 answers", readAll, withCrc(hex("0703020007")), false, V::Answered);
        // Station and CRC are right, but byte count 4 does not fit one register, which needs 2.
        row("a read of two registers", read7, withCrc(hex("070304000700FF")), false,
            V::NotThisRead);
        row("a write's echo to a read", read7, write7, false, V::NotThisRead);
        row("exception", read7, withCrc(hex("078302")), false, V::Exception);
        // An exception reply carries the function with its top bit set: 83 answers function 03,
        // while 86 belongs to 06 and so cannot refuse this read.
        row("exception of another function", read7, withCrc(hex("078602")), false, V::NotThisRead);
        row("0B on a plain line", read7, withCrc(hex("07830B")), false, V::Exception);
        row("0B through a gateway", read7, hex("07830B"), true, V::Gateway);
        row("0A through a gateway", read7, hex("07830A"), true, V::Gateway);
        row("02 through a gateway", read7, hex("078302"), true, V::Exception);
        row("read answered through a gateway", read7, hex("0703020007"), true, V::Answered);
        // With no CRC to reveal the loss, the length must: the byte count promises two data bytes
        // and one is present.
        row("a cut read through a gateway", read7, hex("07030200"), true, V::NotThisRead);
        row("another station through a gateway", read7, hex("0903020009"), true, V::OtherStation);
        // The request still ends in its CRC and the reply has none, so the comparison has to leave
        // those two bytes out.
        row("write echoed through a gateway", write7, hex("07060002000A"), true, V::Answered);
        row("write echoed", write7, write7, false, V::Answered);
        row("write echoed with another value", write7, withCrc(hex("07060002000B")), false,
            V::NotThisRead);
        row("write refused", write7, withCrc(hex("078603")), false, V::Exception);
    }
    void classifyReplies()
    {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, reply);
        QFETCH(bool, gateway);
        QFETCH(int, verdict);
        // One flag picks both framing and peer, so unit frames are always paired with the gateway
        // here and CRC frames with the line.
        QCOMPARE(int(classifyReply(RequestView(request),
                                   ReplyView(reply, gateway ? Framing::Unit : Framing::Rtu),
                                   gateway ? ReplyPeer::Gateway : ReplyPeer::Line)),
                 verdict);
    }

    void replyFields()
    {
        const ReplyView temps(withCrc(hex("01030600FBFFFBF800")));
        QVERIFY(temps.passesCheck());
        QCOMPARE(temps.station(), quint8(1));
        QCOMPARE(temps.byteCount(), 6);
        // Registers count from 0 after the byte count, high byte first: 00FB is register 0, FFFB
        // register 1. The value stays unsigned, 65531 rather than -5.
        QCOMPARE(temps.registerValue(1), quint16(0xFFFB));
        QVERIFY(!temps.isException());
        const ReplyView refusal(withCrc(hex("09830B")));
        QVERIFY(refusal.isException());
        QCOMPARE(refusal.exceptionCode(), quint8(0x0B));
        // Fields the frame is too short for read as 0, never past its end.
        const ReplyView cut(hex("09"));
        QCOMPARE(cut.function(), quint8(0));
        QCOMPARE(cut.registerValue(3), quint16(0));
        QVERIFY(!cut.passesCheck());
        const RequestView request(withCrc(hex("07060002000A")));
        QCOMPARE(request.station, quint8(7));
        QCOMPARE(request.reg, quint16(2));
        QCOMPARE(request.value, quint16(10));
        QVERIFY(!request.isRead());
    }

    void lines()
    {
        QCOMPARE(byteHex(0), QStringLiteral("00"));
        QCOMPARE(byteHex(10), QStringLiteral("0A"));
        QCOMPARE(byteHex(171), QStringLiteral("AB"));
        QCOMPARE(byteHex(255), QStringLiteral("FF"));
        // The second argument equals the eight bytes of the frame. Both probe lines are compared
        // with shared constants, so a change in spacing or wording shows up here.
        QCOMPARE(sendLineText(hex("0003000000058418"), 8), ProbeLine);
        QCOMPARE(receiveLineText(hex("01030A00FA0001000A00050000C6D2")), ProbeReplyLine);
        QCOMPARE(searchLineText(9600), QStringLiteral("使用9600波特率连接\t\r\n"));
    }
};

// Supplies a main without a GUI application, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in this source file rather than in a header.
QTEST_GUILESS_MAIN(TestFrameCodec)
#include "tst_framecodec.moc"
