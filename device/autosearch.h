#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

class LinkView;
class SerialLink;
struct Reading;

// The baud-rate search's whole state, which the program that runs it owns: Timer2 (running or
// not) and SearchIndex, the index into BaudTable of the rate being tried.
struct SearchState
{
    QTimer Timer2;
    quint8 SearchIndex = 0;
};

// What the search says when no rate got an answer.
QString searchNotFoundText();

// The baud-rate search: one rate of BaudTable per tick of Timer2, at each the probe; the first
// reply that passes the check ends it.
class AutoSearch : public QObject
{
    Q_OBJECT

public:
    // What the program that runs the search (the window, or the command line) gives it.
    struct Host
    {
        SerialLink &link;
        LinkView &monitor;
        // Opens the chosen port at `rate`; a failure is shown as the link shows it.
        std::function<void(qint32 rate)> openChosenPort;
        // A search starts: the values of an earlier one are cleared.
        std::function<void()> clear;
        // The reading of a probe reply that fits the probe.
        std::function<void(const Reading &reading)> show;
    };

    // Timer2's interval: one rate tried per tick.
    static constexpr int TickMs = 300;

    AutoSearch(Host host, SearchState &state, QObject *parent = nullptr);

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

    Host m_host;
    SearchState &m_state;
    bool m_attempting = false;
};
