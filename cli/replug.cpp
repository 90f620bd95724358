#include "replug.h"

#include "clioptions.h"
#include "networkaddress.h"
#include "output.h"
#include "portmap.h"
#include "quotedtext.h"
#include "session.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// How often the device's name is looked for while it is away: a look costs a few system calls.
constexpr qint64 LookEveryMs = 250;

QString deviceOf(const CliOptions &o)
{
    if (o.portIsPath())
        return resolvedDevicePath(o.port);
    return devicePathForPort(int(portNumberOf(o.port).value));
}

} // namespace

bool waitsForReplug(const CliOptions &options)
{
    return !looksLikeNetworkAddress(options.port) && !looksLikeNetworkAddress(deviceOf(options));
}

bool waitForReplug(const CliOptions &options, Session &session)
{
    writeErr(
        QCoreApplication::translate(
            "Replug", "taven9-cli: waiting for device %1 to be plugged in again (Ctrl+C ends)\n")
            .arg(quotedText(options.port, 64)));
    for (;;) {
        if (!session.pause(LookEveryMs))
            return false;
        // Where the port came through an entry of the port map, only that entry's device will do.
        const QString device = session.mappedDevice();
        if (device.isEmpty() || !devicePresent(device))
            continue;
        const Session::Status status = session.open();
        if (status == Session::Status::Done)
            return true;
        if (status == Session::Status::Interrupted)
            return false;
    }
}

QString gapRecord(bool json, double seconds)
{
    if (json)
        return QString::fromUtf8(
                   QJsonDocument(QJsonObject{{QStringLiteral("gap"), qRound(seconds * 10) / 10.0}})
                       .toJson(QJsonDocument::Compact)) +
               QLatin1Char('\n');
    return QStringLiteral("gap %1\n").arg(seconds, 0, 'f', 1);
}
