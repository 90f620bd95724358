#pragma once

#include "chart.h"
#include "trenddata.h"

#include <QMainWindow>
#include <QTimer>
#include <memory>
#include <set>
#include <vector>

class ChartView;
class QLabel;
class QTreeWidget;
class QTreeWidgetItem;
class TrendSource;

// The trend window: the chart, and beside it an entry per series with its latest reading and
// what lies in view (lowest, highest, mean, standard deviation), each a text that a screen
// reader reads; a status line with what each source has read. Rows come from sources (logs that
// are followed), and the window is drawn again only when they come or the view changes.
class TrendWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit TrendWindow(QWidget *parent = nullptr);
    ~TrendWindow() override;

    TrendData &data() { return m_data; }
    ChartView *chartView() const { return m_chartView; }
    QTreeWidget *seriesList() const { return m_list; }
    QLabel *statusLabel() const { return m_status; }

    // Starts a source and shows its rows; false with `error` when it cannot start.
    bool addSource(std::unique_ptr<TrendSource> source, QString &error);
    // Opens a log written by taven9-cli watch --csv and follows it.
    bool openLog(const QString &path, QString &error);
    // Only these stations are shown (all when empty).
    void showOnlyStations(const QList<quint8> &stations);
    // Saves what is in view as a PNG or an SVG picture (by the name's suffix).
    bool exportView(const QString &path, QString &error);
    // The texts of each series' entry, for a screen reader: name and latest reading; what lies
    // in view.
    QString entryText(int row) const;
    QString entryDescription(int row) const;

    // Brings the list and the status line up to date at once rather than on the next pass.
    void refreshNow();

private:
    struct Entry
    {
        SeriesKey key;
        QTreeWidgetItem *item = nullptr;
    };

    void createActions();
    void scheduleRefresh();
    void refresh();
    void rebuildList();
    void updateList();
    void fitColumns();
    QString entryText(const Entry &entry, const SeriesSummary &summary) const;
    QString entryDescription(const SeriesSummary &summary) const;
    void updateStatus();
    void updateTitle();
    void seriesToggled(QTreeWidgetItem *item);
    void chooseLog();
    void chooseExport(const QString &suffix);
    void showMessage(const QString &text);
    QString pictureTitle() const;

    TrendData m_data;
    std::vector<std::unique_ptr<TrendSource>> m_sources;
    ChartView *m_chartView = nullptr;
    QTreeWidget *m_list = nullptr;
    QLabel *m_status = nullptr;
    std::vector<Entry> m_entries;
    QList<quint8> m_onlyStations;
    std::set<const StationSeries *> m_known; // stations the list has had
    QTimer m_refresh;                        // rows came: at most a few redraws a second
    QTimer m_listUpdate; // the view moved: the list once the events so far are handled
    quint64 m_shownGeneration = 0;
};
