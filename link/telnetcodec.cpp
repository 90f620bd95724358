/*
 * Turns a received byte stream into plain data with a state machine that takes one byte at a time,
 * and builds the Telnet bytes that go the other way. Option commands met on the way update the
 * state of each option and may queue an answer, which waits until takeReplies() hands it over.
 * Finished sub-negotiations update the acknowledgements that the header's accessors report. The
 * builders for settings, purge and no-operation are static and touch no state, so clearing old
 * acknowledgements before new settings is up to the caller.
 */
#include "telnetcodec.h"

namespace {

constexpr quint8 Se = 240;
constexpr quint8 Nop = 241;
constexpr quint8 Sb = 250;
// Will to Dont are consecutive, and receive() relies on it: one range test picks out the four
// commands that an option byte follows.
constexpr quint8 Will = 251;
constexpr quint8 Wont = 252;
constexpr quint8 Do = 253;
constexpr quint8 Dont = 254;
constexpr quint8 Binary = 0;
constexpr quint8 SuppressGoAhead = 3;

// COM-PORT-OPTION commands from the client; the server answers each with the code plus 100.
constexpr quint8 SetBaudRate = 1;
constexpr quint8 SetDataSize = 2;
constexpr quint8 SetParity = 3;
constexpr quint8 SetStopSize = 4;
constexpr quint8 SetControl = 5;
constexpr quint8 PurgeData = 12;
constexpr quint8 ServerOffset = 100;
constexpr quint8 PurgeReceiveBuffer = 1;
constexpr quint8 ParityNone = 1;
constexpr quint8 OneStopBit = 1;

// The longest sub-negotiation that is kept; the server's answers are a few bytes. Longer ones are
// read to their end and dropped, so a server cannot make the client hold more.
constexpr qsizetype MostSubBytes = 64;

bool weSupport(quint8 code)
{
    return code == Binary || code == SuppressGoAhead || code == TelnetCodec::ComPortOption;
}

// ComPortOption is missing here because only our side offers it; a server's WILL for it is
// answered with DONT.
bool theySupport(quint8 code)
{
    return code == Binary || code == SuppressGoAhead;
}

// Only the value is escaped, as the command codes used here stay below 255. An unescaped 255 in a
// value would read as the start of a command: the rate 65280, bytes 0 0 255 0, goes out as 0 0 255
// 255 0.
QByteArray sub(quint8 command, const QByteArray &value)
{
    QByteArray out;
    out.append(char(TelnetCodec::Iac)).append(char(Sb)).append(char(TelnetCodec::ComPortOption));
    out.append(char(command));
    out.append(TelnetCodec::escape(value));
    out.append(char(TelnetCodec::Iac)).append(char(Se));
    return out;
}

} // namespace

// Each option is marked WantYes as its request is queued, so that option() takes the server's
// agreement as an answer and sends nothing back.
QByteArray TelnetCodec::greeting()
{
    for (quint8 code : {ComPortOption, Binary, SuppressGoAhead}) {
        m_ours[code] = State::WantYes;
        send(Will, code);
    }
    for (quint8 code : {Binary, SuppressGoAhead}) {
        m_theirs[code] = State::WantYes;
        send(Do, code);
    }
    m_comPort = State::WantYes;
    return takeReplies();
}

QByteArray TelnetCodec::lineSettings(qint32 rate)
{
    return baudRate(rate) + sub(SetDataSize, QByteArray(1, char(8))) +
           sub(SetParity, QByteArray(1, char(ParityNone))) +
           sub(SetStopSize, QByteArray(1, char(OneStopBit))) +
           sub(SetControl, QByteArray(1, char(NoFlowControl)));
}

QByteArray TelnetCodec::baudRate(qint32 rate)
{
    // the rate goes out as four bytes, high byte first
    const quint32 r = quint32(rate);
    // 9600 is 0x2580 and gives the bytes 0, 0, 37, 128.
    const char rateBytes[] = {char(r >> 24), char(r >> 16), char(r >> 8), char(r)};
    return sub(SetBaudRate, QByteArray(rateBytes, 4));
}

QByteArray TelnetCodec::purgeReceived()
{
    return sub(PurgeData, QByteArray(1, char(PurgeReceiveBuffer)));
}

QByteArray TelnetCodec::noOperation()
{
    const char nop[] = {char(Iac), char(Nop)};
    return QByteArray(nop, 2);
}

QByteArray TelnetCodec::escape(const QByteArray &data)
{
    if (!data.contains(char(Iac)))
        return data;
    QByteArray out;
    out.reserve(data.size() + 8);
    for (char byte : data) {
        out.append(byte);
        if (quint8(byte) == Iac)
            out.append(byte);
    }
    return out;
}

QByteArray TelnetCodec::takeReplies()
{
    QByteArray out;
    // The swap leaves the queue empty, so no answer is handed out twice.
    out.swap(m_replies);
    return out;
}

void TelnetCodec::send(quint8 command, quint8 code)
{
    m_replies.append(char(Iac)).append(char(command)).append(char(code));
}

QByteArray TelnetCodec::receive(const QByteArray &bytes)
{
    QByteArray data;
    data.reserve(bytes.size());
    m_heard = m_heard || !bytes.isEmpty();
    for (char c : bytes) {
        const quint8 byte = quint8(c);
        // The state outlives the call, so a command cut off at the end of one block goes on with
        // the first byte of the next.
        switch (m_reading) {
        case Reading::Data:
            if (byte == Iac)
                m_reading = Reading::Command;
            else
                data.append(c);
            break;
        case Reading::Command:
            if (byte == Iac) {
                data.append(c); // a doubled IAC is one data byte 255
                m_reading = Reading::Data;
            } else if (byte >= Will && byte <= Dont) {
                m_command = byte;
                m_reading = Reading::Option;
            } else if (byte == Sb) {
                m_sub.clear();
                m_subOverflow = false;
                m_reading = Reading::Sub;
            } else {
                m_reading = Reading::Data; // NOP, GA and the others carry nothing for a line
            }
            break;
        case Reading::Option:
            option(m_command, byte);
            m_reading = Reading::Data;
            break;
        case Reading::Sub:
            if (byte == Iac)
                m_reading = Reading::SubCommand;
            else if (m_sub.size() < MostSubBytes)
                m_sub.append(c);
            else
                m_subOverflow = true;
            break;
        case Reading::SubCommand:
            // A doubled IAC inside a sub-negotiation is one value byte 255 and does not end it.
            if (byte == Iac) {
                if (m_sub.size() < MostSubBytes)
                    m_sub.append(c);
                else
                    m_subOverflow = true;
                m_reading = Reading::Sub;
            } else {
                // IAC SE ends it; any other command there ends it too, damaged, and is dropped.
                if (byte == Se && !m_subOverflow)
                    subNegotiation();
                m_sub.clear();
                m_reading = Reading::Data;
            }
            break;
        }
    }
    return data;
}

// Answers only what changes a settled state, which keeps two ends from confirming each other
// without end. For DO on a supported option, No means the server began and gets WILL, WantYes
// means it agrees to our offer, and Yes is a repeat; the last two get no answer. WILL works the
// same way with DO.
void TelnetCodec::option(quint8 command, quint8 code)
{
    switch (command) {
    case Do:
        if (!weSupport(code)) {
            if (!m_refusedOurs[code])
                send(Wont, code);
            // Never reset, so an unsupported option is refused once and later requests for it stay
            // unanswered.
            m_refusedOurs[code] = true;
        } else if (m_ours[code] != State::Yes) {
            if (m_ours[code] == State::No)
                send(Will, code);
            m_ours[code] = State::Yes;
        }
        break;
    case Dont:
        // Only an option that was on needs its end confirmed. From WantYes this is the server's
        // refusal of our offer, and the state just falls back to No.
        if (m_ours[code] == State::Yes)
            send(Wont, code);
        m_ours[code] = State::No;
        break;
    case Will:
        if (!theySupport(code)) {
            if (!m_refusedTheirs[code])
                send(Dont, code);
            m_refusedTheirs[code] = true;
        } else if (m_theirs[code] != State::Yes) {
            if (m_theirs[code] == State::No)
                send(Do, code);
            m_theirs[code] = State::Yes;
        }
        break;
    case Wont:
        if (m_theirs[code] == State::Yes)
            send(Dont, code);
        m_theirs[code] = State::No;
        break;
    }
    // Only DO and DONT speak of our side of the option. The answered flag tells a refusal from the
    // initial state, which is No as well.
    if (code == ComPortOption && (command == Do || command == Dont)) {
        m_comPort = m_ours[code];
        m_comPortAnswered = true;
    }
}

void TelnetCodec::subNegotiation()
{
    // Option code, command and at least one value byte: this is what makes value[0] valid in the
    // cases below.
    if (m_sub.size() < 3 || quint8(m_sub[0]) != ComPortOption)
        return;
    const quint8 command = quint8(m_sub[1]);
    const QByteArray value = m_sub.mid(2);
    switch (command) {
    case ServerOffset + SetBaudRate:
        // Any other length leaves the rate as it was. The casts to quint8 matter where char is
        // signed: 128 would otherwise widen to 0xFFFFFF80 and overwrite the higher bytes.
        if (value.size() == 4)
            m_acked.rate = (quint32(quint8(value[0])) << 24) | (quint32(quint8(value[1])) << 16) |
                           (quint32(quint8(value[2])) << 8) | quint32(quint8(value[3]));
        break;
    case ServerOffset + SetDataSize:
        // Stored as the server reports it, without comparison to what was asked for.
        m_acked.dataSize = quint8(value[0]);
        break;
    case ServerOffset + SetParity:
        m_acked.parity = quint8(value[0]);
        break;
    case ServerOffset + SetStopSize:
        m_acked.stopSize = quint8(value[0]);
        break;
    case ServerOffset + SetControl:
        // Only the answer about the (outbound) flow control that was asked for: the same
        // command also tells of the break, DTR and RTS states and the inbound flow control.
        if (quint8(value[0]) <= 3)
            m_acked.control = quint8(value[0]);
        break;
    case ServerOffset + PurgeData:
        // The value is not looked at; the flag stays set until takePurgeAcknowledged() reads it.
        m_purgeAcknowledged = true;
        break;
    default:
        break; // line and modem state notices: nothing for this line
    }
}
