/*
 * Turns a file type or a system error number into the translated phrase shown after a file's name,
 * and packs it with its kind into a FileFailure.
 */
#include "filefailure.h"

#include <QCoreApplication>

QString fileTypeText(FileType type)
{
    switch (type) {
    case FileType::Missing:
        return QCoreApplication::translate("UserFile", "missing");
    case FileType::Regular:
        return QCoreApplication::translate("UserFile", "a regular file");
    case FileType::Directory:
        return QCoreApplication::translate("UserFile", "a folder");
    case FileType::CharacterDevice:
        return QCoreApplication::translate("UserFile", "a character device");
    case FileType::BlockDevice:
        return QCoreApplication::translate("UserFile", "a block device");
    case FileType::Fifo:
        return QCoreApplication::translate("UserFile", "a named pipe");
    case FileType::Socket:
        return QCoreApplication::translate("UserFile", "a socket");
    case FileType::Other:
        break;
    }
    // Other has no name of its own and leaves the switch for this general phrase, as would a value
    // outside the enum.
    return QCoreApplication::translate("UserFile", "not a regular file");
}

FileFailure FileFailure::system(int errorNumber)
{
    FileFailure failure;
    failure.kind = Kind::System;
    failure.errorNumber = errorNumber;
    failure.reason = qt_error_string(errorNumber);
    return failure;
}

FileFailure FileFailure::notRegular(FileType type)
{
    FileFailure failure;
    failure.kind = Kind::NotRegular;
    failure.type = type;
    // Other takes a whole sentence of its own; the rest are built round fileTypeText(), so Fifo
    // gives "is a named pipe", shown as "PATH: is a named pipe".
    failure.reason = type == FileType::Other
                         ? QCoreApplication::translate("UserFile", "is not a regular file")
                         : QCoreApplication::translate("UserFile", "is %1").arg(fileTypeText(type));
    return failure;
}
