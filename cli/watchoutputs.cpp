#include "watchoutputs.h"

#include "climessages.h"
#include "clioptions.h"
#include "filemessages.h"
#include "output.h"
#include "plantmessages.h"
#include "userfile.h"

#ifdef TAVEN9_MQTT
#include "mqttpublisher.h"
#include "mqtturl.h"
#else
// The Windows build publishes nothing: its command line refuses --mqtt.
class MqttPublisher
{
};
#endif

namespace {

// What "offline" and the readings still waiting get at a clean end before the connection is
// cut (the broker's last will then says "offline").
constexpr qint64 FinishWaitMs = 3000;

// A CA file larger than this is no CA file (the system's whole store is a few hundred KiB).
constexpr qint64 LongestCaFile = 4 * 1024 * 1024;

void say(const QString &text)
{
    writeErr(CliMessages::line(text));
}

} // namespace

WatchOutputs::WatchOutputs() = default;
WatchOutputs::~WatchOutputs() = default;

bool WatchOutputs::prepare(const CliOptions &o, const QList<quint8> &stations, QString &mistake)
{
    using namespace PlantMessages;
    m_line = {o.port, o.rate};
#ifdef TAVEN9_MQTT
    if (!o.mqttUrl.isEmpty()) {
        MqttPublisher::Settings settings;
        // Checked when the command line was read.
        settings.target = *parseMqttUrl(o.mqttUrl, mistake);
        const std::optional<QByteArray> environment =
            qEnvironmentVariableIsSet(PasswordVariable)
                ? std::optional<QByteArray>(qgetenv(PasswordVariable))
                : std::nullopt;
        mistake.clear();
        settings.password = mqttPassword(settings.target, o.mqttPasswordFile, environment, mistake);
        if (!mistake.isEmpty())
            return false;
        if (!o.mqttCa.isEmpty()) {
            // libmosquitto reads it at each connection: a file that holds no certificate would
            // only show as a TLS failure, again and again.
            FileFailure failure;
            const std::optional<ResolvedPath> resolved =
                resolveRegularFile(o.mqttCa, MissingName::Refused, failure);
            const std::optional<QByteArray> pem =
                resolved ? readUserFile(resolved->path, LongestCaFile, failure) : std::nullopt;
            if (!pem) {
                mistake = caRefused(o.mqttCa, failure.reason);
                return false;
            }
            if (!pem->contains("-----BEGIN CERTIFICATE-----")) {
                mistake = caRefused(o.mqttCa, noCertificate());
                return false;
            }
            settings.caFile = resolved->path;
        }
        m_publisher = std::make_unique<MqttPublisher>(std::move(settings), say);
    }
#endif
    if (!o.metricsPath.isEmpty()) {
        FileFailure failure;
        if (!m_metricsFile.prepare(o.metricsPath, failure)) {
            mistake = metricsRefused(o.metricsPath, failure.reason);
            return false;
        }
        // Read by another program at any moment: it must see the old file or the new one.
        if (m_metricsFile.mode() != FileSaver::Mode::Replace) {
            mistake = metricsRefused(o.metricsPath, m_metricsFile.toStandardOutput()
                                                        ? metricsNotOnStandardOutput()
                                                        : metricsFolderNotWritable());
            return false;
        }
        m_metricsPath = o.metricsPath;
        m_metrics.emplace(m_line, stations);
    }
    return true;
}

void WatchOutputs::start()
{
    // Every station there from the start, its counters at 0: the file is there as soon as the
    // watch runs, before the first round is over.
    if (m_metrics)
        saveMetrics();
#ifdef TAVEN9_MQTT
    if (m_publisher)
        m_publisher->start();
#endif
}

void WatchOutputs::record(const StationRecord &record)
{
    if (m_follower)
        m_follower->record(record);
#ifdef TAVEN9_MQTT
    if (m_publisher)
        m_publisher->publish(record.station, recordJson(record, m_line));
#endif
    if (m_metrics) {
        m_metrics->record(record);
        m_metricsChanged = true;
    }
}

void WatchOutputs::roundEnded()
{
    if (m_metrics && m_metricsChanged)
        saveMetrics();
}

void WatchOutputs::saveMetrics()
{
    using namespace PlantMessages;
    m_metricsChanged = false;
    FileFailure failure;
    if (m_metricsFile.save(m_metrics->text(), failure)) {
        if (m_metricsNotice.worked())
            say(metricsWritingAgain(m_metricsPath));
        return;
    }
    ++m_metricsFailures;
    if (const qint64 unsaid = m_metricsNotice.failed())
        say(metricsFailing(m_metricsPath, failure.reason, unsaid));
}

void WatchOutputs::finish()
{
    // The stations of a round cut short count too.
    roundEnded();
#ifdef TAVEN9_MQTT
    if (m_publisher)
        m_publisher->finish(FinishWaitMs);
#endif
}
