/*
 * Checks that a path can take the counters and writes them there, both through FileSaver, with any
 * FileFailure turned into the same form of message.
 */
#include "statsfile.h"

#include "filesaver.h"

#include <QFile>

namespace {

std::string failure(const std::string &path, const FileFailure &why)
{
    return "--stats " + path + ": " + why.reason.toStdString();
}

} // namespace

bool statsFileUsable(const std::string &path, std::string &error)
{
    FileSaver saver;
    FileFailure why;
    // Stops at prepare(): no text is handed over, and the saver goes when the function returns.
    if (saver.prepare(QFile::decodeName(path.c_str()), why))
        return true;
    error = failure(path, why);
    return false;
}

bool writeStatsFile(const std::string &path, const std::string &text, std::string &error)
{
    FileFailure why;
    if (FileSaver::saveFile(QFile::decodeName(path.c_str()),
                            QByteArray(text.data(), qsizetype(text.size())), why))
        return true;
    error = failure(path, why);
    return false;
}
