#include "windowfonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QGroupBox>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace {

const QString SongTi = QStringLiteral("宋体");

QFont songTi(qreal points, bool bold = false)
{
    QFont font(SongTi);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// Controls whose font differs from the window's 14.25 point.
struct FontRule
{
    const char *name;
    qreal points;
    bool bold;
};

constexpr FontRule FontRules[] = {
    {"Label5", 27.75, true},   {"Frame1", 9, false},      {"Label1", 10.5, false},
    {"addr", 12, false},       {"Frame3", 10.5, false},   {"Frame11", 10.5, false},
    {"Frame12", 10.5, false},  {"Frame5", 10.5, false},   {"Frame13", 10.5, false},
    {"Frame8", 10.5, false},   {"Frame7", 10.5, false},   {"txtMonitor", 9, false},
    {"ComboPort", 9, false},   {"Combt", 10.5, false},    {"cmdClosePort", 9, false},
    {"cmdOpenPort", 9, false}, {"protocol", 10.5, false}, {"bt", 10.5, false},
};

constexpr qreal WindowPoints = 14.25;

} // namespace

// Systems without the Song face get the closest one that fonts-noto-cjk brings. Windows has it
// (宋体 is SimSun); one without it gets the faces that a Chinese Windows brings instead.
void registerSongTiSubstitute()
{
    static const bool done = [] {
#ifdef Q_OS_WIN
        const QStringList substitutes{QStringLiteral("NSimSun"), QStringLiteral("Microsoft YaHei"),
                                      QStringLiteral("Noto Serif CJK SC")};
#else
        const QStringList substitutes{QStringLiteral("Noto Serif CJK SC")};
#endif
        for (const QString &family : {SongTi, QStringLiteral("SimSun")}) {
            if (!QFontDatabase::hasFamily(family))
                QFont::insertSubstitutions(family, substitutes);
        }
        return true;
    }();
    Q_UNUSED(done);
}

void applyWindowFonts(QWidget &window)
{
    const QFont windowFont = songTi(WindowPoints);
    window.setFont(windowFont);
    // Every control gets its own font: a frame's smaller caption font must not pass to the
    // controls inside it, which use the window's.
    const auto controls = window.findChildren<QWidget *>();
    for (QWidget *control : controls) {
        QWidget *holder = control->parentWidget();
        if (holder != &window && !qobject_cast<QGroupBox *>(holder))
            continue;
        QFont font = windowFont;
        for (const FontRule &rule : FontRules) {
            if (control->objectName() == QLatin1String(rule.name))
                font = songTi(rule.points, rule.bold);
        }
        control->setFont(font);
    }
}
