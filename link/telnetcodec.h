#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <array>
#include <optional>
#include <utility>

// The client side of Telnet with the COM-PORT-OPTION (RFC 2217), as a serial device server
// speaks it: data bytes with IAC doubled, option negotiation, and the four line settings with
// the server's acknowledgements. Pure: bytes in, data and replies out, no socket.
class TelnetCodec
{
public:
    static constexpr quint8 Iac = 255;
    static constexpr quint8 ComPortOption = 44;

    // What the client asks for when it connects: COM-PORT-OPTION, binary both ways, and no
    // go-ahead, so that data passes byte for byte.
    QByteArray greeting();
    // The rate, 8 data bits, no parity, 1 stop bit and no flow control, as five
    // sub-negotiations.
    static QByteArray lineSettings(qint32 rate);
    // The rate alone (SET-BAUDRATE), for a line that is open at its other settings.
    static QByteArray baudRate(qint32 rate);
    // PURGE-DATA of the server's receive buffer: what it has taken from the serial line and not
    // yet sent.
    static QByteArray purgeReceived();
    // A command that carries nothing (NOP): what is sent to have something to carry an
    // acknowledgement of the stream.
    static QByteArray noOperation();
    // Data to send: every IAC doubled.
    static QByteArray escape(const QByteArray &data);

    // Takes received bytes; returns the data among them, commands and sub-negotiations taken
    // out (also when they are split across calls).
    QByteArray receive(const QByteArray &bytes);
    // Answers to the server's negotiation, to be sent; each option is answered once per change,
    // so a server that repeats itself gets no more than it sends.
    QByteArray takeReplies();

    // The server has agreed to the COM-PORT-OPTION, or refused it.
    bool comPortAccepted() const { return m_comPort == State::Yes; }
    bool comPortRefused() const { return m_comPort == State::No && m_comPortAnswered; }

    struct Acknowledged
    {
        std::optional<quint32> rate; // the four bytes as the server sent them, unsigned
        std::optional<quint8> dataSize, parity, stopSize, control;
        bool complete() const { return rate && dataSize && parity && stopSize && control; }
    };
    const Acknowledged &acknowledged() const { return m_acked; }
    // Forgets earlier acknowledgements before new settings go out.
    void clearAcknowledged() { m_acked = {}; }
    // The server has sent anything at all since the connection was made.
    bool heardFromServer() const { return m_heard; }
    // Whether a purge has been acknowledged since the last call.
    bool takePurgeAcknowledged() { return std::exchange(m_purgeAcknowledged, false); }

    // The SET-CONTROL value for no flow control, as it asks and as the server acknowledges it.
    static constexpr quint8 NoFlowControl = 1;

private:
    enum class State : quint8
    {
        No,
        WantYes,
        Yes,
    };
    enum class Reading : quint8
    {
        Data,
        Command,
        Option,
        Sub,
        SubCommand,
    };

    void option(quint8 command, quint8 code);
    void subNegotiation();
    void send(quint8 command, quint8 code);

    Reading m_reading = Reading::Data;
    quint8 m_command = 0;
    QByteArray m_sub;
    bool m_subOverflow = false;
    QByteArray m_replies;
    // Our side (WILL/WONT) and theirs (DO/DONT) of every option, and whether a refusal of an
    // option we do not support has gone out already.
    std::array<State, 256> m_ours{};
    std::array<State, 256> m_theirs{};
    std::array<bool, 256> m_refusedOurs{};
    std::array<bool, 256> m_refusedTheirs{};
    State m_comPort = State::No;
    bool m_comPortAnswered = false;
    bool m_heard = false;
    bool m_purgeAcknowledged = false;
    Acknowledged m_acked;
};
