/*
 * Shows a chart beside a list of its series and keeps both in step with the data that the sources
 * fill. New rows start one timer and moves of the view another, so that bursts of either end in a
 * single update. A refresh compares the data's generation with the one last shown, builds the list
 * anew when the number of stations has changed, and otherwise only rewrites texts. Ticks in the
 * list go back to the chart, which holds what is hidden; the list's signals are blocked while the
 * code itself writes to it. The same chart and view serve the export to a picture.
 */
#include "trendwindow.h"

#include "chartview.h"
#include "logfollower.h"
#include "picture.h"
#include "trendmessages.h"
#include "trendsource.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QSplitter>
#include <QStatusBar>
#include <QTreeWidget>

namespace {

// Rows that come close together (a bus's stations one after the other) are drawn once.
constexpr int RefreshMs = 150;

// The order must match the header labels set in the constructor. The name stays first, as
// rebuildList aligns everything from LatestColumn on to the right, and ColumnCount stays last, as
// it is the number of columns.
enum Column
{
    NameColumn,
    LatestColumn,
    TimeColumn,
    MinColumn,
    MaxColumn,
    MeanColumn,
    DeviationColumn,
    ColumnCount
};

// Fixed notation with a dot whatever the locale, and with trailing zeros kept: 21.5 with two
// decimals is "21.50", so the digits in a column line up.
QString number(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

// Leaves out what the reader can take from today's date. If today is 2027-01-02, a reading of
// yesterday starts with "01-01", and one of 2026-12-31 carries its year too. The text therefore
// depends on the day it is made.
QString timeText(qint64 ms)
{
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms);
    const QDate today = QDate::currentDate();
    if (local.date() == today)
        return local.toString(QStringLiteral("HH:mm:ss"));
    if (local.date().year() == today.year())
        return local.toString(QStringLiteral("MM-dd HH:mm:ss"));
    return local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString latestText(const SeriesSummary &summary)
{
    // An error is a latest reading as well, but it is shown as a word: summary.latest is not used
    // for it.
    if (!summary.hasLatest)
        return QString();
    return summary.latestIsError ? TrendMessages::errorValue()
                                 : TrendMessages::degrees(number(summary.latest, 1));
}

// A short line in the series' colour and dash pattern, as the chart draws it.
QIcon seriesIcon(const QColor &colour, int channel)
{
    // The same size as the list's icon size in the constructor; change both together, or the
    // dashes get scaled. A new pixmap has undefined contents, hence the fill.
    QPixmap pixmap(28, 12);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Chart::channelPen(colour, channel));
    painter.drawLine(1, 6, 27, 6);
    return QIcon(pixmap);
}

} // namespace

TrendWindow::TrendWindow(QWidget *parent) : QMainWindow(parent)
{
    m_chartView = new ChartView(m_data);
    m_list = new QTreeWidget;
    m_list->setObjectName(QStringLiteral("seriesList"));
    m_list->setColumnCount(ColumnCount);
    m_list->setHeaderLabels({tr("Series"), tr("Latest"), tr("At"), tr("Lowest"), tr("Highest"),
                             tr("Mean"), tr("Std. dev.")});
    m_list->headerItem()->setToolTip(MinColumn, tr("The lowest value in view"));
    m_list->headerItem()->setToolTip(MaxColumn, tr("The highest value in view"));
    m_list->headerItem()->setToolTip(MeanColumn, tr("The mean of the values in view"));
    m_list->headerItem()->setToolTip(DeviationColumn,
                                     tr("The standard deviation of the values in view"));
    m_list->setRootIsDecorated(false);
    // Every row is a single line of text with the same icon size, so the view may measure one row
    // and use its height for the rest.
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->setIconSize(QSize(28, 12));
    // Sized to the texts as rows come, not at every step of a pan: that would lay the list out
    // again and again.
    m_list->header()->setSectionResizeMode(QHeaderView::Interactive);
    m_list->header()->setStretchLastSection(false);
    m_list->setAccessibleName(tr("Series"));
    m_list->setAccessibleDescription(
        tr("One entry per station and channel: the latest reading, and what lies in view. Space "
           "shows or hides the series."));
    // itemChanged comes for any change to an item, texts included, not just for the check box.
    // That is why rebuildList and updateList block the list's signals while they write.
    connect(m_list, &QTreeWidget::itemChanged, this, &TrendWindow::seriesToggled);

    // The chart and the list were made without a parent; the splitter takes them over here, and
    // the window takes the splitter as its central widget.
    auto *splitter = new QSplitter;
    splitter->addWidget(m_chartView);
    splitter->addWidget(m_list);
    // The stretch factors share out the space when the window is resized; the sizes set below are
    // the starting point.
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    splitter->setChildrenCollapsible(false);
    // The list wide enough for its columns, the chart the rest.
    splitter->setSizes({820, 500});
    setCentralWidget(splitter);
    setTabOrder(m_chartView, m_list);

    m_status = new QLabel;
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    statusBar()->addWidget(m_status, 1);

    m_refresh.setSingleShot(true);
    m_refresh.setInterval(RefreshMs);
    connect(&m_refresh, &QTimer::timeout, this, &TrendWindow::refresh);
    // An interval of 0 fires once the event loop is reached again, so several moves of the view
    // within one event cost a single pass over the list.
    m_listUpdate.setSingleShot(true);
    m_listUpdate.setInterval(0);
    connect(&m_listUpdate, &QTimer::timeout, this, &TrendWindow::updateList);
    connect(m_chartView, &ChartView::viewChanged, this, [this] {
        if (!m_listUpdate.isActive())
            m_listUpdate.start();
    });

    // Only now, since the actions connect to the chart view and the list, which must exist. The
    // title and status that follow show their texts for a window without sources.
    createActions();
    updateTitle();
    updateStatus();
    // The width is the sum of the two splitter sizes, 820 and 500.
    resize(1320, 720);
    m_chartView->setFocus();
}

TrendWindow::~TrendWindow()
{
    // The sources add to the data: they go first.
    m_sources.clear();
}

void TrendWindow::createActions()
{
    QMenu *file = menuBar()->addMenu(tr("&File"));
    QAction *open = file->addAction(tr("&Open log…"), this, &TrendWindow::chooseLog);
    open->setShortcut(QKeySequence::Open);
    QAction *png = file->addAction(tr("Export view as &PNG…"), this,
                                   [this] { chooseExport(QStringLiteral("png")); });
    png->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    QAction *svg = file->addAction(tr("Export view as &SVG…"), this,
                                   [this] { chooseExport(QStringLiteral("svg")); });
    svg->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
    file->addSeparator();
    QAction *quit = file->addAction(tr("&Quit"), this, &QWidget::close);
    quit->setShortcut(QKeySequence::Quit);

    // The chart's own keys (Home, End, +, -, Left, Right) work while it has the focus; these
    // work anywhere in the window.
    QMenu *view = menuBar()->addMenu(tr("&View"));
    // Here and in the next actions the chart view is the receiver, so Qt drops the connections
    // when the view is destroyed.
    QAction *all = view->addAction(tr("Show &all"), m_chartView, &ChartView::showAll);
    all->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    QAction *latest = view->addAction(tr("&Latest reading"), m_chartView, &ChartView::showLatest);
    latest->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_End));
    // In and out pass reciprocal factors (0.5 and 2), earlier and later opposite ones (-0.5 and
    // 0.5). Change a pair together, so that one key keeps undoing the other.
    QAction *in = view->addAction(tr("Zoom &in"), m_chartView,
                                  [this] { m_chartView->zoomAroundCentre(0.5); });
    in->setShortcut(QKeySequence::ZoomIn);
    QAction *out =
        view->addAction(tr("Zoom &out"), m_chartView, [this] { m_chartView->zoomAroundCentre(2); });
    out->setShortcut(QKeySequence::ZoomOut);
    QAction *earlier =
        view->addAction(tr("&Earlier"), m_chartView, [this] { m_chartView->pan(-0.5); });
    earlier->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Left));
    QAction *later = view->addAction(tr("La&ter"), m_chartView, [this] { m_chartView->pan(0.5); });
    later->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Right));
    view->addSeparator();
    QAction *chart = view->addAction(tr("&Chart"), m_chartView,
                                     [this] { m_chartView->setFocus(Qt::ShortcutFocusReason); });
    chart->setShortcut(QKeySequence(Qt::Key_F6));
    QAction *list = view->addAction(tr("&Series list"), m_list,
                                    [this] { m_list->setFocus(Qt::ShortcutFocusReason); });
    list->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F6));
}

bool TrendWindow::addSource(std::unique_ptr<TrendSource> source, QString &error)
{
    // The plain pointer stays valid after the move below, as moving a unique_ptr does not move the
    // object it owns.
    TrendSource *added = source.get();
    // Connected before start(), or signals sent while it runs would be lost. The source is also in
    // the list by then, so that a status update during start() includes it.
    connect(added, &TrendSource::rowsAdded, this, &TrendWindow::scheduleRefresh);
    connect(added, &TrendSource::statusChanged, this, &TrendWindow::updateStatus);
    m_sources.push_back(std::move(source));
    if (!added->start(error)) {
        // Destroys the source that was just added, and its connections with it; the sources before
        // it stay. The reason is already in `error`, filled by start().
        m_sources.pop_back();
        return false;
    }
    updateTitle();
    updateStatus();
    // Asked for in any case; if start() added no rows, refresh finds the generation unchanged and
    // returns.
    scheduleRefresh();
    return true;
}

// The log joins the sources already open, and its rows go into the same data; nothing is closed or
// replaced.
bool TrendWindow::openLog(const QString &path, QString &error)
{
    return addSource(std::make_unique<LogFollower>(path, m_data), error);
}

void TrendWindow::showOnlyStations(const QList<quint8> &stations)
{
    m_onlyStations = stations;
    // Forgetting the known stations makes rebuildList treat each one as new, so the choice also
    // applies to stations already listed. Without this only later ones would start hidden. An
    // empty list leaves no station out.
    m_known.clear();
    rebuildList();
}

void TrendWindow::scheduleRefresh()
{
    // A running timer is not started again: rows at 0, 50 and 100 ms are drawn together at 150 ms.
    // Restarting it would put off the drawing for as long as rows keep coming at shorter
    // intervals.
    if (!m_refresh.isActive())
        m_refresh.start();
}

void TrendWindow::refresh()
{
    // No new generation, nothing to draw. A change of the view alone does not pass here; it
    // reaches the list through m_listUpdate.
    if (m_data.generation() == m_shownGeneration)
        return;
    m_shownGeneration = m_data.generation();
    // Each station has ChannelCount entries, so the numbers differ once a station has been added:
    // with a second one, ChannelCount entries stand against twice as many. Rows for known stations
    // keep the items, and with them the user's selection.
    if (m_entries.size() != m_data.stations().size() * ChannelCount)
        rebuildList();
    // The chart comes first because the list sums up what lies between the chart's viewFrom and
    // viewTo. Should the view move here, the list update that this starts is stopped below, as
    // updateList is called directly.
    m_chartView->dataChanged();
    updateStatus();
    m_listUpdate.stop();
    updateList();
    fitColumns();
}

void TrendWindow::fitColumns()
{
    // Only wider: a column that jumps back and forth as the values change is hard to read.
    for (int column = 0; column < ColumnCount; ++column) {
        // resizeColumnToContents may also shrink a column, so the width from before is put back.
        // This keeps a column that the user has dragged wider, too.
        const int before = m_list->columnWidth(column);
        m_list->resizeColumnToContents(column);
        if (m_list->columnWidth(column) < before)
            m_list->setColumnWidth(column, before);
    }
}

// For callers that cannot wait for the timers. refresh returns early when there are no new rows,
// so the list is updated once more for a view that has moved since.
void TrendWindow::refreshNow()
{
    m_refresh.stop();
    refresh();
    m_listUpdate.stop();
    updateList();
}

void TrendWindow::rebuildList()
{
    // Filling the list would otherwise call seriesToggled for items still being built. updateList
    // sets a blocker of its own; on leaving, that one restores the blocked state it found, so this
    // one holds to the end.
    const QSignalBlocker blocker(m_list);
    // clear() deletes the items that m_entries points to, so the two must be emptied together.
    // What is hidden survives, because the chart keeps it and not the items.
    m_list->clear();
    m_entries.clear();
    Chart &chart = m_chartView->chart();
    for (const std::unique_ptr<StationSeries> &station : m_data.stations()) {
        // A station that --station leaves out starts hidden; the user may show it.
        const bool isNew = m_known.insert(station.get()).second;
        // Matters only the first time a station is seen. When another station turns up and the
        // list is built again, one that the user has ticked in the meantime is known and stays
        // visible.
        const bool leftOut =
            !m_onlyStations.isEmpty() && !m_onlyStations.contains(station->station());
        // Taken from the chart's own index for the station, so that the icon has the colour of the
        // drawn line.
        const QColor colour = Chart::stationColour(chart.stationIndex(*station));
        for (int c = 0; c < ChannelCount; ++c) {
            const SeriesKey key{station.get(), c};
            if (isNew && leftOut)
                chart.setHidden(key, true);
            auto *item = new QTreeWidgetItem(m_list);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            item->setCheckState(NameColumn, chart.isHidden(key) ? Qt::Unchecked : Qt::Checked);
            item->setIcon(NameColumn, seriesIcon(colour, c));
            item->setText(NameColumn,
                          chart.stationName(*station) + tr(", ") + TrendMessages::channelName(c));
            for (int column = LatestColumn; column < ColumnCount; ++column)
                item->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
            // Station by station and channel by channel, in the order of the items: entry r
            // belongs to station r / ChannelCount and channel r % ChannelCount.
            m_entries.push_back(Entry{key, item});
        }
    }
    updateList();
    // Fits exactly and may make a column narrower, unlike fitColumns.
    for (int column = 0; column < ColumnCount; ++column)
        m_list->resizeColumnToContents(column);
    m_chartView->update();
}

QString TrendWindow::entryText(int row) const
{
    // The row is not checked: it must be below the number of entries. The summary is made afresh
    // instead of read from the item, so it fits the current view even while a list update is
    // pending.
    const Entry &entry = m_entries[std::size_t(row)];
    const Chart &chart = m_chartView->chart();
    return entryText(entry, summarise(entry.key, chart.viewFrom(), chart.viewTo()));
}

QString TrendWindow::entryDescription(int row) const
{
    const Entry &entry = m_entries[std::size_t(row)];
    const Chart &chart = m_chartView->chart();
    return entryDescription(summarise(entry.key, chart.viewFrom(), chart.viewTo()));
}

QString TrendWindow::entryText(const Entry &entry, const SeriesSummary &summary) const
{
    const Chart &chart = m_chartView->chart();
    QStringList parts{chart.stationName(*entry.key.station),
                      TrendMessages::channelName(entry.key.channel)};
    // A missing reading is put into words here, where the list just leaves its cells empty.
    if (summary.hasLatest)
        parts << latestText(summary) << timeText(summary.latestMs);
    else
        parts << tr("no reading yet");
    // A gap does not replace the latest reading: both are told, the old value first. Several
    // reasons come joined by "/"; each is translated by itself and they are joined the same way
    // again.
    if (!summary.gapNow.isEmpty()) {
        QStringList words;
        for (const QString &reason : summary.gapNow.split(QLatin1Char('/')))
            words << TrendMessages::gapReason(reason);
        parts << tr("%1 since %2").arg(words.join(QLatin1Char('/')), timeText(summary.gapSinceMs));
    }
    if (chart.isHidden(entry.key))
        parts << tr("hidden");
    return parts.join(tr(", "));
}

QString TrendWindow::entryDescription(const SeriesSummary &summary) const
{
    // Lowest, highest, mean and deviation are used only when something lies in view. The first two
    // get one decimal and the others two, as in the list's columns.
    if (!summary.hasRange)
        return tr("No reading in view");
    return tr("In view: lowest %1, highest %2, mean %3, standard deviation %4")
        .arg(TrendMessages::degrees(number(summary.min, 1)),
             TrendMessages::degrees(number(summary.max, 1)),
             TrendMessages::degrees(number(summary.stats.mean, 2)),
             TrendMessages::degrees(number(summary.stats.deviation, 2)));
}

void TrendWindow::updateList()
{
    // Without this, each changed text would call seriesToggled, which calls updateList again. Only
    // the widget's signals are blocked; its model still tells the view what to repaint.
    const QSignalBlocker blocker(m_list);
    const Chart &chart = m_chartView->chart();
    for (std::size_t row = 0; row < m_entries.size(); ++row) {
        const Entry &entry = m_entries[row];
        // One summary feeds the cells, the accessible text and the tooltip, so they agree with
        // each other.
        const SeriesSummary summary = summarise(entry.key, chart.viewFrom(), chart.viewTo());
        QTreeWidgetItem *item = entry.item;
        // Writes only what differs, so cells with the same text are left alone at each step of a
        // pan.
        const auto set = [item](int column, const QString &text) {
            if (item->text(column) != text)
                item->setText(column, text);
        };
        set(LatestColumn, latestText(summary));
        set(TimeColumn, summary.hasLatest ? timeText(summary.latestMs) : QString());
        set(MinColumn, summary.hasRange ? number(summary.min, 1) : QString());
        set(MaxColumn, summary.hasRange ? number(summary.max, 1) : QString());
        set(MeanColumn, summary.hasRange ? number(summary.stats.mean, 2) : QString());
        set(DeviationColumn, summary.hasRange ? number(summary.stats.deviation, 2) : QString());
        // The first cell carries the whole row as its accessible text, so a screen reader gets the
        // value, the gap and the hidden state without visiting the other columns.
        const QString text = entryText(entry, summary);
        if (item->data(NameColumn, Qt::AccessibleTextRole).toString() != text)
            item->setData(NameColumn, Qt::AccessibleTextRole, text);
        const QString description = entryDescription(summary);
        // The tooltip is set only together with the description, so comparing one of them covers
        // both.
        if (item->data(NameColumn, Qt::AccessibleDescriptionRole).toString() != description) {
            item->setData(NameColumn, Qt::AccessibleDescriptionRole, description);
            item->setToolTip(NameColumn, description);
        }
    }
}

void TrendWindow::seriesToggled(QTreeWidgetItem *item)
{
    // Finds the series that belongs to the item; an item that is in no entry changes nothing.
    for (const Entry &entry : m_entries) {
        if (entry.item != item)
            continue;
        m_chartView->chart().setHidden(entry.key, item->checkState(NameColumn) != Qt::Checked);
        m_chartView->update();
        // Adds or removes the word "hidden" in the accessible text at once. It does not lead back
        // here, as updateList blocks the list's signals.
        updateList();
        return;
    }
}

void TrendWindow::updateStatus()
{
    QStringList parts;
    for (const std::unique_ptr<TrendSource> &source : m_sources)
        parts << source->status();
    // Without a source the line tells how to open a log instead of staying empty.
    if (parts.isEmpty())
        parts << tr("No log open: File, Open log (Ctrl+O)");
    m_status->setText(parts.join(QStringLiteral("  ·  ")));
}

void TrendWindow::updateTitle()
{
    QStringList names;
    for (const std::unique_ptr<TrendSource> &source : m_sources)
        names << source->name();
    setWindowTitle(names.isEmpty() ? tr("TAVEN9 temperature trend")
                                   : tr("TAVEN9 temperature trend — %1").arg(names.join(tr(", "))));
}

QString TrendWindow::pictureTitle() const
{
    QStringList names;
    for (const std::unique_ptr<TrendSource> &source : m_sources)
        names << source->name();
    const Chart &chart = m_chartView->chart();
    // Full dates, unlike timeText: a picture is looked at on other days, when "today" would mean
    // something else.
    const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    // All three values go in with one call, so a "%2" in a file's name is not replaced by a time.
    return tr("%1: %2 to %3")
        .arg(names.join(tr(", ")),
             QDateTime::fromMSecsSinceEpoch(chart.viewFrom()).toString(format),
             QDateTime::fromMSecsSinceEpoch(chart.viewTo()).toString(format));
}

bool TrendWindow::exportView(const QString &path, QString &error)
{
    // The ending of the path alone decides the format. `error` is filled here or by writePicture,
    // so a false result comes with a reason from either.
    const std::optional<PictureFormat> format = pictureFormatFor(path);
    if (!format) {
        error = tr("%1: a picture is saved as .png or .svg").arg(path);
        return false;
    }
    // Drawn with the view's present size and font, so the picture follows the window as it stands.
    // The bytes are complete before writePicture touches the path.
    const QByteArray bytes = drawPicture(m_chartView->chart(), m_chartView->size(), *format,
                                         m_chartView->font(), pictureTitle());
    return writePicture(path, bytes, error);
}

void TrendWindow::chooseLog()
{
    const QString path = QFileDialog::getOpenFileName(this, tr("Open a log of taven9-cli watch"),
                                                      QString(), tr("Logs (*.csv);;All files (*)"));
    // An empty path means the dialog was cancelled, which is no error.
    if (path.isEmpty())
        return;
    QString error;
    if (!openLog(path, error))
        showMessage(error);
}

void TrendWindow::chooseExport(const QString &suffix)
{
    const QString filter =
        suffix == QLatin1String("png") ? tr("PNG pictures (*.png)") : tr("SVG pictures (*.svg)");
    QString path = QFileDialog::getSaveFileName(this, tr("Export the view"),
                                                QStringLiteral("trend.") + suffix, filter);
    if (path.isEmpty())
        return;
    // A name that already ends in a known format is kept, even if it is the other one: "a.svg"
    // typed in the PNG export is saved as SVG. Otherwise the suffix is added: "trend" becomes
    // "trend.png", and "trend.pdf" becomes "trend.pdf.png".
    if (!pictureFormatFor(path))
        path += QLatin1Char('.') + suffix;
    QString error;
    if (!exportView(path, error))
        showMessage(error);
}

void TrendWindow::showMessage(const QString &text)
{
    // Returns only when the user closes the box. Its own event loop runs meanwhile, so timers go
    // on and rows may be added and drawn behind it.
    QMessageBox::warning(this, windowTitle(), text);
}
