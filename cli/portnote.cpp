#include "portnote.h"

#include "portmap.h"

#include <QFileInfo>
#include <QRegularExpression>

QString defaultPortNote(const QString &portText)
{
#ifdef Q_OS_WIN
    Q_UNUSED(portText);
    return {};
#else
    static const QRegularExpression comPort(
        QRegularExpression::anchoredPattern(QStringLiteral("COM([1-9][0-9]{0,4})")),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = comPort.match(portText);
    if (!match.hasMatch())
        return {};
    const int number = match.captured(1).toInt();
    const QFileInfo entry(portEntryPath(number));
    if (number > 32767 || entry.exists() || entry.isSymLink())
        return {};
    return QStringLiteral("COM%1 没有映射项，用的是系统默认的 %2；USB 串口适配器的串口号请用 "
                          "taven9 --ports 查看")
        .arg(number)
        .arg(devicePathForPort(number));
#endif
}
