#pragma once

#include "quotedtext.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

// What the command line says on standard error, in the locale's language; the names of commands,
// options and settings stay as they are typed.
namespace CliMessages {

// The program that speaks: taven9-cli, or another of ours that runs the command line's code (the
// trend window's watch says its own name).
inline QString &programName()
{
    static QString name = QStringLiteral("taven9-cli");
    return name;
}

inline QString program()
{
    return programName();
}

// One message: the program's name first, one line end behind.
inline QString line(const QString &text)
{
    return program() + QStringLiteral(": ") + text + QLatin1Char('\n');
}

// A message box of the window, as lines on a terminal.
inline QString fromBox(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    while (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return line(text);
}

inline QString seeHelp()
{
    return QCoreApplication::translate("CliMessages", "See taven9-cli --help for usage.\n");
}

// "a、b 或 c"
inline QString choices(const QStringList &words)
{
    if (words.size() < 2)
        return words.join(QString());
    return QCoreApplication::translate("CliMessages", "%1 or %2")
        .arg(QStringList(words.mid(0, words.size() - 1))
                 .join(QCoreApplication::translate("CliMessages", ", ")),
             words.last());
}

// `argument` takes `what`; `given` is what it was given, shown escaped and cut short.
inline QString takes(const QString &argument, const QString &what, const QString &given)
{
    return QCoreApplication::translate("CliMessages", "%1 takes %2, not \"%3\"")
        .arg(argument, what, quotedText(given));
}

inline QString wholeNumber(qint64 min, qint64 max)
{
    return QCoreApplication::translate("CliMessages", "a whole number from %1 to %2")
        .arg(min)
        .arg(max);
}

inline QString needsValue(const QString &option, const QString &what)
{
    return QCoreApplication::translate("CliMessages", "%1 needs a value: %2").arg(option, what);
}

inline QString unknownOption(const QString &option)
{
    return QCoreApplication::translate("CliMessages", "unknown option \"%1\"")
        .arg(quotedText(option));
}

inline QString missingCommand(const QStringList &commands)
{
    return QCoreApplication::translate("CliMessages", "no command given: %1")
        .arg(choices(commands));
}

inline QString missingName(const QString &command, const QStringList &names)
{
    return QCoreApplication::translate("CliMessages", "%1 needs a setting name: %2")
        .arg(command, choices(names));
}

inline QString extraArgument(const QString &command, const QString &argument)
{
    return QCoreApplication::translate("CliMessages", "%1 takes no further argument: \"%2\"")
        .arg(command, quotedText(argument));
}

inline QString onlyFor(const QString &option, const QString &command)
{
    return QCoreApplication::translate("CliMessages", "%1 is only for %2").arg(option, command);
}

inline QString missingFile(const QString &command)
{
    return QCoreApplication::translate("CliMessages", "%1 needs a file name").arg(command);
}

inline QString missingOption(const QString &command, const QString &option)
{
    return QCoreApplication::translate("CliMessages", "%1 needs %2").arg(command, option);
}

// The bytes that came back, as the monitor writes them, cut short after `shown` of them.
inline QString hexBytes(const QByteArray &bytes, int shown = 32)
{
    QString text = QString::fromLatin1(bytes.left(shown).toHex(' ').toUpper());
    if (bytes.size() > shown)
        text +=
            QCoreApplication::translate("CliMessages", " … (%1 bytes in all)").arg(bytes.size());
    return text;
}

inline QString noReply(int timeoutMs)
{
    return QCoreApplication::translate("CliMessages", "no reply within %1 ms").arg(timeoutMs);
}

inline QString failedCheck(const QByteArray &bytes)
{
    return QCoreApplication::translate("CliMessages", "the bytes received fail the CRC check: %1")
        .arg(hexBytes(bytes));
}

inline QString notForThisRead(const QByteArray &reply)
{
    return QCoreApplication::translate("CliMessages",
                                       "the reply does not match the registers read: %1")
        .arg(hexBytes(reply));
}

inline QString notTheEcho(const QByteArray &reply)
{
    return QCoreApplication::translate("CliMessages",
                                       "the reply is not the echo of the request: %1")
        .arg(hexBytes(reply));
}

inline QString exceptionName(int code)
{
    switch (code) {
    case 1:
        return QCoreApplication::translate("CliMessages", "illegal function");
    case 2:
        return QCoreApplication::translate("CliMessages", "illegal data address");
    case 3:
        return QCoreApplication::translate("CliMessages", "illegal data value");
    case 4:
        return QCoreApplication::translate("CliMessages", "slave device failure");
    case 0x0A:
        return QCoreApplication::translate("CliMessages",
                                           "gateway: the path to the transmitter is unavailable");
    case 0x0B:
        return QCoreApplication::translate("CliMessages",
                                           "gateway: the transmitter did not respond");
    default:
        return QCoreApplication::translate("CliMessages", "unknown exception");
    }
}

// Who answers at the far end of a port: the transmitter on a serial line, through a device
// server's line, or a Modbus TCP gateway, which answers for the stations behind it.
enum class Peer
{
    Line,
    DeviceServer,
    Gateway,
};

inline QString exceptionCodeText(int code)
{
    return QStringLiteral("%1").arg(code, 2, 16, QLatin1Char('0')).toUpper();
}

inline QString refused(const QByteArray &reply, int code, Peer peer)
{
    // A gateway answers for the transmitter when it cannot reach it.
    if (peer == Peer::Gateway && (code == 0x0A || code == 0x0B))
        return QCoreApplication::translate("CliMessages",
                                           "the Modbus TCP gateway reports an error (exception "
                                           "reply %1, exception code %2: %3)")
            .arg(hexBytes(reply), exceptionCodeText(code), exceptionName(code));
    return QCoreApplication::translate(
               "CliMessages",
               "the transmitter refused the request (exception reply %1, exception code %2: %3)")
        .arg(hexBytes(reply), exceptionCodeText(code), exceptionName(code));
}

// A whole frame that came before the request could have crossed the line: the answer to an
// earlier request, perhaps another program's that ended in the middle of its exchange.
inline QString cameTooEarly(const QByteArray &bytes)
{
    return QCoreApplication::translate("CliMessages",
                                       "only a reply to an earlier request came (before this "
                                       "request could have crossed the line), and was dropped: %1")
        .arg(hexBytes(bytes));
}

inline QString onlyTheEcho(const QByteArray &bytes)
{
    return QCoreApplication::translate("CliMessages",
                                       "only the request itself came back (a 2-wire adapter "
                                       "without echo suppression? add --echo): %1")
        .arg(hexBytes(bytes));
}

inline QString fromAnotherStation(int station, int asked, const QByteArray &bytes)
{
    return QCoreApplication::translate("CliMessages",
                                       "the reply came from station address %1, not %2: %3")
        .arg(station)
        .arg(asked)
        .arg(hexBytes(bytes));
}

// `what` is the command as typed ("read address"); `attempts` requests went out.
inline QString noValidReply(const QString &what, int attempts, const QString &last)
{
    if (attempts == 1)
        return QCoreApplication::translate("CliMessages", "%1: no valid reply (%2)")
            .arg(what, last);
    return QCoreApplication::translate("CliMessages",
                                       "%1: no valid reply to any of %2 requests (the last: %3)")
        .arg(what)
        .arg(attempts)
        .arg(last);
}

inline QString garbledSearch(qint32 rate)
{
    return QCoreApplication::translate("CliMessages", "bytes came in at %1 baud, but none of them "
                                                      "was a valid reply: several transmitters on "
                                                      "the line may have answered station address "
                                                      "0 at once (the search takes one only); for "
                                                      "several, use scan")
        .arg(rate);
}

inline QString everyStation()
{
    return QCoreApplication::translate(
        "CliMessages",
        "warning: no --address given: the request goes to station address 0, and every "
        "transmitter on the line will be changed");
}

inline QString stillAnswers(const QString &what, int station, int rate)
{
    return QCoreApplication::translate(
               "CliMessages",
               "%1: not applied, the transmitter still answers at station address %2, %3 baud")
        .arg(what)
        .arg(station)
        .arg(rate);
}

inline QString readsBack(const QString &what, const QString &value)
{
    return QCoreApplication::translate("CliMessages",
                                       "%1: not applied, the transmitter reads back %2")
        .arg(what, value);
}

inline QString notAnswering(const QString &what)
{
    return QCoreApplication::translate(
               "CliMessages",
               "%1: echoed, but then no reply with either the new or the old settings")
        .arg(what);
}

// A write that a signal cut short after it had gone out: the transmitter may have taken it.
inline QString writeMayHaveArrived(const QString &what)
{
    return QCoreApplication::translate(
               "CliMessages",
               "%1: interrupted. The write request had gone out: the transmitter may have carried "
               "it "
               "out or may not have received it; read the current values back with read all")
        .arg(what);
}

// Standard output could not take the program's output; `reason` is the system's.
inline QString outputFailed(const QString &reason)
{
    return QCoreApplication::translate("CliMessages", "cannot write to standard output: %1")
        .arg(reason);
}

inline QString failed(const QString &what, const QString &why)
{
    return QCoreApplication::translate("CliMessages", "%1: %2").arg(what, why);
}

} // namespace CliMessages
