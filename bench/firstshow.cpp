// Loaded into a Qt Widgets program with LD_PRELOAD by bench_startup: when the first top-level
// window has been painted, writes the monotonic time in nanoseconds, the peak resident memory in
// KiB, the number of widgets and of distinct fonts they use to $TAVEN9_FIRSTSHOW_FILE and ends
// the program.
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QSet>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <ctime>

namespace {

qint64 peakRssKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

void record()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const qint64 ns = qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
    QSet<QString> fonts;
    const QWidgetList widgets = QApplication::allWidgets();
    for (const QWidget *widget : widgets)
        fonts.insert(widget->font().key());
    QFile out(qEnvironmentVariable("TAVEN9_FIRSTSHOW_FILE"));
    if (out.open(QIODevice::WriteOnly))
        out.write(QByteArray::number(ns) + ' ' + QByteArray::number(peakRssKiB()) + ' ' +
                  QByteArray::number(widgets.size()) + ' ' + QByteArray::number(fonts.size()) +
                  '\n');
    out.close();
    std::_Exit(0);
}

class FirstPaint : public QObject
{
public:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (!m_seen && event->type() == QEvent::Paint && object->isWidgetType() &&
            static_cast<QWidget *>(object)->isWindow()) {
            m_seen = true;
            // Runs once this paint and the flush to the screen behind it are done.
            QTimer::singleShot(0, record);
        }
        return false;
    }

private:
    bool m_seen = false;
};

void install()
{
    if (qEnvironmentVariableIsEmpty("TAVEN9_FIRSTSHOW_FILE"))
        return;
    QCoreApplication::instance()->installEventFilter(new FirstPaint);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(install)
