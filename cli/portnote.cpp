/*
 * Matches the port text against the COM form, then looks on disk for an entry of that number; an
 * empty string means no note.
 */
#include "portnote.h"

#include "portmap.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>

QString defaultPortNote(const QString &portText)
{
#ifdef Q_OS_WIN
    Q_UNUSED(portText);
    return {};
#else
    // COM0, COM03 and longer texts containing COM3 fail; five digits cannot overflow toInt().
    static const QRegularExpression comPort(
        QRegularExpression::anchoredPattern(QStringLiteral("COM([1-9][0-9]{0,4})")),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = comPort.match(portText);
    if (!match.hasMatch())
        return {};
    const int number = match.captured(1).toInt();
    const QFileInfo entry(portEntryPath(number));
    // exists() follows links and is false for a dangling one, so isSymLink() still counts an entry
    // whose target is gone.
    if (number > 32767 || entry.exists() || entry.isSymLink())
        return {};
    return QCoreApplication::translate("PortNote", "COM%1 has no entry in the port map and uses "
                                                   "the system's default %2; see the COM numbers "
                                                   "of USB serial adapters with taven9 --ports")
        .arg(number)
        .arg(devicePathForPort(number));
#endif
}
