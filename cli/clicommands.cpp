#include "clicommands.h"

#include "clioptions.h"
#include "consoleview.h"
#include "decoders.h"
#include "output.h"
#include "portlisting.h"
#include "session.h"
#include "settings.h"
#include "terminationsignals.h"

#include <QElapsedTimer>

namespace {

using Status = Session::Status;

// The values of one command, printed as it asks: a line each as they come, or one JSON object
// once all are there.
class Output
{
public:
    explicit Output(bool json) : m_json(json) {}

    void add(const ShownValue &value)
    {
        if (m_json)
            m_members << QStringLiteral("\"%1\":%2").arg(value.key, value.json);
        else
            writeOut(value.key + QLatin1Char(' ') + value.text + QLatin1Char('\n'));
    }
    void finish()
    {
        if (m_json)
            writeOut(QLatin1Char('{') + m_members.join(QLatin1Char(',')) + QStringLiteral("}\n"));
        m_members.clear();
    }

private:
    bool m_json;
    QStringList m_members;
};

Status readSettings(const CliOptions &o, Session &session, const ConsoleView &view)
{
    Output output(o.json);
    for (const QString &name : o.names) {
        const Setting &setting = *findSetting(name);
        const Status status = session.exchange(readRow(setting), QStringLiteral("read ") + name);
        if (status != Status::Done)
            return status;
        output.add(shownValue(setting, view));
    }
    output.finish();
    return Status::Done;
}

Status writeSetting(const CliOptions &o, Session &session, ConsoleView &view)
{
    const WriteRequest write = writeRequest(o.setName, o.setValue);
    write.fill(view);
    const Status status =
        session.exchange(*write.row, QStringLiteral("set %1 %2").arg(o.setName, o.setValue));
    if (status == Status::Done) {
        Output output(o.json);
        output.add(write.shown);
        output.finish();
    }
    return status;
}

Status watch(const CliOptions &o, Session &session, const ConsoleView &view)
{
    const Setting &temps = *findSetting(QStringLiteral("temps"));
    QElapsedTimer clock;
    clock.start();
    qint64 next = 0;
    for (qint64 n = 0; !o.count || n < *o.count; ++n) {
        if (n > 0) {
            // Each reading starts one period after the one before, or at once when it is late.
            // One reading of the clock: a tick between two would make the pause negative.
            const qint64 now = clock.elapsed();
            next = qMax(next + o.everyMs, now);
            if (!session.pause(next - now))
                return Status::Interrupted;
        }
        const Status status = session.exchange(readRow(temps), QStringLiteral("watch"));
        if (status != Status::Done)
            return status;
        Output output(o.json);
        output.add(shownValue(temps, view));
        output.finish();
    }
    return Status::Done;
}

Status search(const CliOptions &o, Session &session, const ConsoleView &view)
{
    qint32 rate = 0;
    const Status status = session.search(rate);
    if (status != Status::Done)
        return status;
    Output output(o.json);
    const QString rateText = QString::number(rate);
    output.add({QStringLiteral("baud"), rateText, rateText});
    // Blank when the reply that ended the search held no values to show (an exception reply).
    const QString address = view.text(TextField::fhGPRSaddr).trimmed();
    if (!address.isEmpty())
        output.add({QStringLiteral("address"), address, address});
    // The search shows the error value with a space in front; here it stands as elsewhere.
    const QString temp = view.text(TextField::TC).trimmed();
    if (!temp.isEmpty())
        output.add({QStringLiteral("temp"), temp,
                    temp == temperatureErrorText() ? QStringLiteral("null") : temp});
    output.finish();
    return Status::Done;
}

} // namespace

int runCli(const CliOptions &o)
{
    if (o.command == QLatin1String("ports")) {
        writeOut(o.json ? portListingJson(systemSerialDevices())
                        : portListing(systemSerialDevices()));
        return statusAfterOutput(0);
    }
    // Signals end the command between requests; the port closes as the session goes.
    const TerminationSignals termination(TerminationSignals::Action::NotifyOnly);
    ConsoleView view(o.monitor);
    view.setText(TextField::addr, QString::number(o.address));
    Session session(o, view, termination);

    Status status = Status::Done;
    if (o.command == QLatin1String("search")) {
        status = search(o, session, view);
    } else {
        status = session.open();
        if (status == Status::Done) {
            if (o.command == QLatin1String("read"))
                status = readSettings(o, session, view);
            else if (o.command == QLatin1String("set"))
                status = writeSetting(o, session, view);
            else
                status = watch(o, session, view);
        }
    }
    session.finish();
    // A signal decides, whenever it came; then output that could not be written.
    if (termination.received() != 0)
        return TerminationSignals::exitStatus(termination.received());
    switch (status) {
    case Status::Done:
    case Status::Interrupted:
        return statusAfterOutput(0);
    case Status::NoValidReply:
        return statusAfterOutput(1);
    case Status::PortFailed:
        return statusAfterOutput(3);
    }
    Q_UNREACHABLE();
}
