#include "language.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

namespace {

QTranslator &translator()
{
    static QTranslator chinese;
    return chinese;
}

void install(bool chinese)
{
    QTranslator &t = translator();
    QCoreApplication::removeTranslator(&t);
    if (!chinese)
        return;
    // Built in as a resource: a program that cannot load it has been built wrong.
    if (t.isEmpty() && !t.load(QStringLiteral(":/i18n/taven9_zh_CN.qm")))
        qFatal("taven9: the built-in Chinese translation is missing");
    QCoreApplication::installTranslator(&t);
}

} // namespace

bool Language::localeIsChinese()
{
    // The first language that the program has: English is the source texts' own.
    for (const QString &language : QLocale().uiLanguages()) {
        if (language.startsWith(QLatin1String("zh"), Qt::CaseInsensitive))
            return true;
        if (language.startsWith(QLatin1String("en"), Qt::CaseInsensitive))
            return false;
    }
    return false;
}

void Language::useLocale()
{
    install(localeIsChinese());
}

void Language::useChinese()
{
    install(true);
}
