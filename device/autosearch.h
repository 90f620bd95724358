#pragma once

#include <QObject>
#include <QString>
#include <functional>

class DeviceView;
class LinkView;
class QTimer;
class SerialLink;

// What the search says when no rate got an answer.
QString searchNotFoundText();

// The baud-rate search: one rate of BaudTable per tick of Timer2, at each the probe (the device's
// probeCommand); the first reply that passes the check ends it. Its whole state is Timer2
// (running or not) and SearchIndex, which the program that runs it owns: the window, or the
// command line.
class AutoSearch : public QObject
{
    Q_OBJECT

public:
    struct Window
    {
        SerialLink &link;
        LinkView &monitor;
        DeviceView &view;
        // Opens the chosen port at `rate`; a failure is shown as the link shows it.
        std::function<void(qint32 rate)> openPort;
        QTimer &Timer2;
        quint8 &SearchIndex;
        float &ReplyValue;
    };

    // Timer2's interval: one rate tried per tick.
    static constexpr int TickMs = 300;

    explicit AutoSearch(Window window, QObject *parent = nullptr);

    void start(); // "自动查找"
    void stop();  // "停止"
    void probe(); // the hidden button Command5
    void DecodeProbeReply(const QByteArray &reply);

signals:
    // A reply to the probe ended the search (found), or every rate was tried without one.
    void ended(bool found);

private:
    void tick();
    void attempt(quint8 index);

    Window m_w;
    bool m_attempting = false;
};
