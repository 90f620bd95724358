/*
 * Makes a QCommandLineParser accept the options Qt reads itself, connects a Windows process to the
 * console that started it, and writes text to a C stream with a success result. The functions
 * share no state. On Windows, useStartingConsole has to run before printText if the text is to
 * appear in that console.
 */
#include "windowprogram.h"

#include <QCommandLineParser>
#include <QString>
#include <cerrno>

#ifdef Q_OS_WIN
#include <cstdio>
#include <windows.h>
#endif

namespace {

const char *const QtValueOptions[] = {
    "platform",    "platformpluginpath", "platformtheme", "plugin",  "qwindowgeometry",
    "qwindowicon", "qwindowtitle",       "session",       "display", "geometry",
    "style",       "stylesheet",         "qmljsdebugger"};
const char *const QtFlagOptions[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

} // namespace

void addQtOwnOptions(QCommandLineParser &parser)
{
    for (const char *name : QtValueOptions) {
        QCommandLineOption option(QString::fromLatin1(name), {}, QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char *name : QtFlagOptions) {
        QCommandLineOption option(QString::fromLatin1(name), {});
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

void useStartingConsole([[maybe_unused]] int argc)
{
#ifdef Q_OS_WIN
    // An unknown file type means stdout leads nowhere; a file or pipe has a known type, so
    // redirected output stays where it was sent.
    if (argc < 2 || GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) != FILE_TYPE_UNKNOWN ||
        !AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    std::freopen("CONOUT$", "w", stdout);
    std::freopen("CONOUT$", "w", stderr);
#endif
}

bool printText(FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    // Cleared so that a nonzero errno after a failure comes from this write or flush.
    errno = 0;
    return std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream) ==
               std::size_t(bytes.size()) &&
           std::fflush(stream) == 0;
}
