#pragma once

#include "quotedtext.h"

#include <QString>
#include <QStringList>

// What the command line says on standard error, in the window's language; the names of commands,
// options and settings stay as they are typed.
namespace CliMessages {

inline QString program()
{
    return QStringLiteral("taven9-cli");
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
    return QStringLiteral("用法见 taven9-cli --help\n");
}

// "a、b 或 c"
inline QString choices(const QStringList &words)
{
    if (words.size() < 2)
        return words.join(QString());
    return QStringList(words.mid(0, words.size() - 1)).join(QStringLiteral("、")) +
           QStringLiteral(" 或 ") + words.last();
}

// `argument` takes `what`; `given` is what it was given, shown escaped and cut short.
inline QString takes(const QString &argument, const QString &what, const QString &given)
{
    return QStringLiteral("%1 取 %2，不是“%3”").arg(argument, what, quotedText(given));
}

inline QString wholeNumber(qint64 min, qint64 max)
{
    return QStringLiteral("%1 到 %2 之间的整数").arg(min).arg(max);
}

inline QString needsValue(const QString &option, const QString &what)
{
    return QStringLiteral("%1 缺少值：取 %2").arg(option, what);
}

inline QString unknownOption(const QString &option)
{
    return QStringLiteral("未知选项“%1”").arg(quotedText(option));
}

inline QString missingCommand(const QStringList &commands)
{
    return QStringLiteral("缺少命令：%1").arg(choices(commands));
}

inline QString missingName(const QString &command, const QStringList &names)
{
    return QStringLiteral("%1 缺少参数名：%2").arg(command, choices(names));
}

inline QString extraArgument(const QString &command, const QString &argument)
{
    return QStringLiteral("%1 不带更多参数：“%2”").arg(command, quotedText(argument));
}

inline QString onlyFor(const QString &option, const QString &command)
{
    return QStringLiteral("%1 只用于 %2").arg(option, command);
}

inline QString missingFile(const QString &command)
{
    return QStringLiteral("%1 缺少文件名").arg(command);
}

inline QString missingOption(const QString &command, const QString &option)
{
    return QStringLiteral("%1 需要 %2").arg(command, option);
}

// The bytes that came back, as the monitor writes them, cut short after `shown` of them.
inline QString hexBytes(const QByteArray &bytes, int shown = 32)
{
    QString text = QString::fromLatin1(bytes.left(shown).toHex(' ').toUpper());
    if (bytes.size() > shown)
        text += QStringLiteral(" …（共 %1 字节）").arg(bytes.size());
    return text;
}

inline QString noReply(int timeoutMs)
{
    return QStringLiteral("等待 %1 毫秒无应答").arg(timeoutMs);
}

inline QString failedCheck(const QByteArray &bytes)
{
    return QStringLiteral("收到的字节未通过 CRC 校验：%1").arg(hexBytes(bytes));
}

inline QString notForThisRead(const QByteArray &reply)
{
    return QStringLiteral("应答与读取的寄存器不符：%1").arg(hexBytes(reply));
}

inline QString notTheEcho(const QByteArray &reply)
{
    return QStringLiteral("应答不是请求的回显：%1").arg(hexBytes(reply));
}

inline QString exceptionName(int code)
{
    switch (code) {
    case 1:
        return QStringLiteral("非法功能");
    case 2:
        return QStringLiteral("非法数据地址");
    case 3:
        return QStringLiteral("非法数据值");
    case 4:
        return QStringLiteral("从站设备故障");
    case 0x0A:
        return QStringLiteral("网关：通往变送器的路径不可用");
    case 0x0B:
        return QStringLiteral("网关：变送器没有应答");
    default:
        return QStringLiteral("未知异常");
    }
}

inline QString refused(const QByteArray &reply, int code)
{
    // A gateway answers for the transmitter when it cannot reach it.
    if (code == 0x0A || code == 0x0B)
        return QStringLiteral("Modbus TCP 网关报告错误（异常应答 %1，异常码 %2：%3）")
            .arg(hexBytes(reply))
            .arg(QString::number(code, 16).rightJustified(2, QLatin1Char('0')).toUpper())
            .arg(exceptionName(code));
    return QStringLiteral("变送器拒绝了请求（异常应答 %1，异常码 %2：%3）")
        .arg(hexBytes(reply))
        .arg(code, 2, 10, QLatin1Char('0'))
        .arg(exceptionName(code));
}

// `what` is the command as typed ("read address"); `attempts` requests went out.
inline QString noValidReply(const QString &what, int attempts, const QString &last)
{
    if (attempts == 1)
        return QStringLiteral("%1：无有效应答（%2）").arg(what, last);
    return QStringLiteral("%1：共发送 %2 次，均无有效应答（最后一次：%3）")
        .arg(what)
        .arg(attempts)
        .arg(last);
}

inline QString garbledSearch(qint32 rate)
{
    return QStringLiteral("在 %1 波特收到了字节，但都不是有效应答：线路上可能有多台变送器同时应答"
                          "站地址 0（查找只能接一台），多台时请用 scan")
        .arg(rate);
}

inline QString everyStation()
{
    return QStringLiteral(
        "警告：没有给出 --address，请求发往站地址 0，线路上的每一台变送器都会被修改");
}

inline QString stillAnswers(const QString &what, int station, int rate)
{
    return QStringLiteral("%1：未生效，变送器仍以站地址 %2、%3 波特应答")
        .arg(what)
        .arg(station)
        .arg(rate);
}

inline QString readsBack(const QString &what, const QString &value)
{
    return QStringLiteral("%1：未生效，变送器读回 %2").arg(what, value);
}

inline QString notAnswering(const QString &what)
{
    return QStringLiteral("%1：已回显，之后以新旧设置都无应答").arg(what);
}

// A write that a signal cut short after it had gone out: the transmitter may have taken it.
inline QString writeMayHaveArrived(const QString &what)
{
    return QStringLiteral("%1：已中断。写入请求已发出，变送器可能已执行，也可能没有收到；"
                          "请用 read all 读回当前值")
        .arg(what);
}

// Standard output could not take the program's output; `reason` is the system's.
inline QString outputFailed(const QString &reason)
{
    return QStringLiteral("无法写入标准输出：%1").arg(reason);
}

inline QString failed(const QString &what, const QString &why)
{
    return QStringLiteral("%1：%2").arg(what, why);
}

} // namespace CliMessages
