#pragma once

#include <QObject>
#include <QString>

class TrendData;

// Where a chart's rows come from: a log that is read and followed, or a watch of the bus. A
// source adds its rows to the data it was given and says when it did; the chart repaints then
// and only then.
class TrendSource : public QObject
{
    Q_OBJECT

public:
    explicit TrendSource(TrendData &data, QObject *parent = nullptr) : QObject(parent), m_data(data)
    {
    }

    // What the window's title names: the log's file name, or the port.
    virtual QString name() const = 0;
    // One line about how it goes, for the status line ("1024 rows, 2 damaged rows skipped").
    virtual QString status() const = 0;
    // Starts reading; false, with `error` saying why, when there is nothing to read from (a file
    // that cannot be opened or is not a log).
    virtual bool start(QString &error) = 0;
    // Whether everything there was to read at the start has been read.
    virtual bool caughtUp() const = 0;

signals:
    void rowsAdded();
    void statusChanged();

protected:
    TrendData &data() { return m_data; }

private:
    TrendData &m_data;
};
