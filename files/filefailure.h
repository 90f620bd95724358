#pragma once

#include <QString>

// What a name the user gave stands for, when it is no regular file.
enum class FileType
{
    Missing,
    Regular,
    Directory,
    CharacterDevice,
    BlockDevice,
    Fifo,
    Socket,
    Other,
};

// "a character device", "a named pipe", ... for messages.
QString fileTypeText(FileType type);

// Why an operation on a file the user named did not happen, or went wrong. `reason` is a whole
// translated phrase that follows the name as the caller shows it: "PATH: " + reason.
struct FileFailure
{
    enum class Kind
    {
        None,
        NotRegular,  // a device, a pipe, a socket or a folder where a regular file is needed
        UnsafeLink,  // a link that protected_symlinks would not follow
        TooLarge,    // bigger than the reader's cap (stated in `reason`)
        LineTooLong, // a line longer than the line reader's cap
        System,      // the system refused: `errorNumber`
        ContentLost, // rewritten in place, the write failed: the file's old content is gone
    };

    Kind kind = Kind::None;
    QString reason;
    int errorNumber = 0;               // for System and ContentLost
    FileType type = FileType::Regular; // for NotRegular

    bool failed() const { return kind != Kind::None; }

    static FileFailure system(int errorNumber);
    static FileFailure notRegular(FileType type);
};
