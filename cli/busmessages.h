#pragma once

#include "busline.h"
#include "climessages.h"

#include <QList>
#include <QString>
#include <QStringList>

// What the scan and the watch over several stations say on standard error.
namespace BusMessages {

// Seconds with one decimal.
inline QString seconds(qint64 ms)
{
    return QString::number(double(ms) / 1000.0, 'f', 1);
}

inline QString rateList(const QList<qint32> &rates)
{
    QStringList words;
    for (qint32 rate : rates)
        words << QString::number(rate);
    return words.join(QLatin1Char(' '));
}

inline QString scanPlan(int from, int to, const QList<qint32> &rates, qint64 estimateMs,
                        qint64 floorMs, bool windowGiven, bool gateway)
{
    if (gateway && !windowGiven)
        return QStringLiteral("扫描站地址 %1–%2（经 Modbus TCP 网关）：每个地址等待网关的应答，"
                              "至多 %3 秒；无站的地址由网关答以异常 0B，所需时间取决于网关自己的"
                              "等待时间，最多约 %4 秒")
            .arg(from)
            .arg(to)
            .arg(seconds(BusTiming::GatewayWindowMs), seconds(estimateMs));
    return QStringLiteral("扫描站地址 %1–%2，波特率 %3：预计约 %4 秒（%5），线路下限 %6 秒"
                          "（请求和应答每字节 10 位，一个接一个）")
        .arg(from)
        .arg(to)
        .arg(rateList(rates), seconds(estimateMs),
             windowGiven ? QStringLiteral("每个地址等待 --window 所给时间")
                         : QStringLiteral("首个应答之前，每个地址等待线路时间加 %1 毫秒")
                               .arg(BusTiming::DefaultMarginMs),
             seconds(floorMs));
}

inline QString windowBelowWire(qint64 windowMs, qint32 rate, qint64 wireMs)
{
    return QStringLiteral("注意：--window %1 毫秒短于 %2 波特下请求和应答在线路上所需的 %3 毫秒，"
                          "应答来不及到达")
        .arg(windowMs)
        .arg(rate)
        .arg(wireMs);
}

inline QString scanProgress(qint32 rate, int address, int from, int to, int found, qint64 leftMs)
{
    return QStringLiteral("扫描中：%1 波特，地址 %2（%3–%4），已找到 %5 个，约剩 %6 秒")
        .arg(rate)
        .arg(address)
        .arg(from)
        .arg(to)
        .arg(found)
        .arg(seconds(leftMs));
}

inline QString scanStopped(qint32 rate, int address, int found)
{
    return QStringLiteral("扫描被中断：停在 %1 波特、地址 %2，此前已找到 %3 个（见上）")
        .arg(rate)
        .arg(address)
        .arg(found);
}

inline QString scanDone(int found, qint64 ms)
{
    return QStringLiteral("扫描完成：%1 个站应答，用时 %2 秒").arg(found).arg(seconds(ms));
}

inline QString noTemperatures(int address, const QByteArray &bytes)
{
    return QStringLiteral("站 %1 应答了探测，但未给出温度（%2）")
        .arg(address)
        .arg(bytes.isEmpty() ? QStringLiteral("无应答") : CliMessages::hexBytes(bytes));
}

inline QString periodTooShort(qint64 everyMs, int stations, qint32 rate, qint64 floorMs)
{
    return QStringLiteral("--every %1 秒太短：%2 个站在 %3 波特下每轮至少需要 %4 毫秒"
                          "（每站一次请求和应答加等待余量），请取 %4 毫秒或更长")
        .arg(double(everyMs) / 1000.0)
        .arg(stations)
        .arg(rate)
        .arg(floorMs);
}

inline QString stationMissing(int address, qint64 retryMs)
{
    return QStringLiteral("站 %1 无应答，记为缺失；%2 秒后再试").arg(address).arg(seconds(retryMs));
}

inline QString stationBack(int address)
{
    return QStringLiteral("站 %1 又有应答了").arg(address);
}

inline QString logRefused(const QString &path, const QString &why)
{
    return QStringLiteral("--csv %1：无法写入（%2），未发送任何请求").arg(path, why);
}

inline QString logFailed(const QString &path, const QString &why)
{
    return QStringLiteral("--csv %1：写入失败（%2），这一行未记下").arg(path, why);
}

inline QString logWritingAgain(const QString &path)
{
    return QStringLiteral("--csv %1：又可以写入了").arg(path);
}

inline QString portLostRetrying()
{
    return QStringLiteral("串口断开，记下缺口，每秒重试打开");
}

} // namespace BusMessages
