/*
 * Puts one line object behind a port number or a device path and words its refusals with the
 * device's name. Choosing the port resolves it to a path and makes the line; setPortOpen then
 * opens that line at the stored rate, and bytes, receive notices and losses pass through it. While
 * the line is open or opening, another port is refused.
 */
#include "serialadapter.h"

#include "linefactory.h"
#include "linkmessages.h"
#include "networkaddress.h"
#include "networkmessages.h"
#include "portmap.h"

#include <QMetaObject>
#include <QStringList>

SerialAdapter::SerialAdapter(QObject *parent) : QObject(parent) {}

SerialAdapter::~SerialAdapter() = default;

LinkFailure SerialAdapter::describe(LinkFailure::Kind kind, const QString &reason) const
{
    // Reads m_path and m_number, so callers set or clear both before they ask for a text.
    return {kind, LinkMessages::onDevice(
                      m_path.isEmpty() ? QStringLiteral("COM%1").arg(m_number) : m_path, reason)};
}

LinkFailure SerialAdapter::whileBusy() const
{
    // Needs a line, so busy() must have been true.
    return describe(LinkFailure::Kind::Busy, m_line->isOpening()
                                                 ? NetworkMessages::stillConnecting()
                                                 : LinkMessages::portNumberWhileOpen());
}

bool SerialAdapter::setCommPort(int number, LinkFailure &failure)
{
    if (busy()) {
        failure = whileBusy();
        return false;
    }
    const PortResolution port = resolvePort(number);
    // Kept even if the port is refused below, so CommPort() and the failure text give the number
    // asked for.
    m_number = number;
    if (port.device.isEmpty()) {
        m_path.clear();
        // Without this, setPortOpen would open the line of the port chosen before.
        m_line.reset();
        failure = describe(LinkFailure::Kind::NoSuchDevice, LinkMessages::noSuchPortNumber());
        return false;
    }
    m_throughEntry = port.throughEntry;
    // With COM3 kept and its entry gone, resolvePort offers ttyS2, which may be another device.
    if (number == m_keptEntry && !port.throughEntry) {
        // The entry it was opened through is away, as its adapter is.
        m_path = portEntryPath(number);
        m_line.reset();
        failure = describe(LinkFailure::Kind::NoSuchDevice, LinkMessages::entryAway());
        return false;
    }
    m_path = port.device;
    return chooseLine(failure);
}

bool SerialAdapter::setDevicePath(const QString &path, LinkFailure &failure)
{
    if (busy()) {
        failure = whileBusy();
        return false;
    }
    // Zero makes mappedDevice resolve the given path afresh.
    m_number = 0;
    m_throughEntry = false;
    m_givenPath = path;
    m_path = looksLikeNetworkAddress(path) ? path : resolvedDevicePath(path);
    return chooseLine(failure);
}

QString SerialAdapter::mappedDevice() const
{
    if (m_network)
        return m_path;
    // A by-id name finds the adapter under its new node.
    if (m_number == 0)
        return looksLikeNetworkAddress(m_givenPath) ? m_givenPath : resolvedDevicePath(m_givenPath);
    const PortResolution port = resolvePort(m_number);
    return m_number == m_keptEntry && !port.throughEntry ? QString() : port.device;
}

bool SerialAdapter::chooseLine(LinkFailure &failure)
{
    // m_lineDevice outlives a dropped line, so the pointer is tested too.
    if (m_line && m_lineDevice == m_path)
        return true;
    m_line.reset();
    const NetworkAddress address = parseNetworkAddress(m_path);
    m_network = address.isNetwork();
    if (m_network && !address.ok()) {
        failure = describe(LinkFailure::Kind::BadPortText, address.error);
        return false;
    }
    m_line = makeLine(m_path, address);
    m_lineDevice = m_path;
    m_line->setReceiveHandler([this] {
        // Set before the signal, so that a slot reading CommEvent() finds it.
        m_event = EventReceive;
        emit OnComm();
    });
    connect(m_line.get(), &Line::lost, this, [this](const LinkFailure &reason) {
        // Told once control is back in the event loop, not from inside the line's own
        // notification.
        const LinkFailure description = describe(reason.kind, reason.text);
        // The description is captured ready-made, since m_path may name another device when the
        // call runs.
        QMetaObject::invokeMethod(
            this, [this, description] { emit deviceLost(description); }, Qt::QueuedConnection);
    });
    return true;
}

bool SerialAdapter::setSettings(const QString &settings, LinkFailure &failure)
{
    const QStringList parts = settings.split(QLatin1Char(','));
    bool rateOk = false;
    const qint32 rate = parts.value(0).toInt(&rateOk);
    // The size is tested first, which makes parts[1] to parts[3] valid. "9600,N,8,1" passes;
    // "9600, n,8,1" does not.
    if (parts.size() != 4 || !rateOk || rate <= 0 ||
        parts[1].compare(QLatin1String("n"), Qt::CaseInsensitive) != 0 ||
        parts[2] != QLatin1String("8") || parts[3] != QLatin1String("1")) {
        failure = describe(LinkFailure::Kind::SettingsRefused,
                           LinkMessages::unsupportedSettings(settings));
        return false;
    }
    // An open line must take the rate before it is stored; a refusal leaves the old settings and
    // rate standing.
    if (PortOpen()) {
        LinkFailure refused;
        if (!m_line->setRate(rate, refused)) {
            failure = describe(refused.kind, refused.text);
            return false;
        }
    }
    m_settings = settings;
    m_rate = rate;
    return true;
}

bool SerialAdapter::setPortOpen(bool open, LinkFailure &failure)
{
    if (!open) {
        if (m_line)
            m_line->close();
        return true;
    }
    // The number starts as 1 without a line, so a port must be chosen before the first open.
    if (!m_line) {
        failure = describe(LinkFailure::Kind::NoSuchDevice, LinkMessages::noSuchPortNumber());
        return false;
    }
    LinkFailure refused;
    if (!m_line->open(m_rate, refused)) {
        failure = describe(refused.kind, refused.text);
        return false;
    }
    // Clears a receive event left from before this open.
    m_event = 0;
    return true;
}

bool SerialAdapter::Output(const QByteArray &bytes)
{
    return m_line && m_line->write(bytes);
}

QByteArray SerialAdapter::Input()
{
    return m_line ? m_line->readAll() : QByteArray();
}

void SerialAdapter::discardInput()
{
    if (m_line)
        m_line->discardInput();
}
