#pragma once

#include <QString>
#include <QtGlobal>

// The lock file that QSerialPort takes for `device` on Unix: "LCK.." and the device's name below
// /dev, '/' written as '_', in the first readable lock directory that holds it or could. Empty
// where it takes none (Windows), or no directory will do.
QString serialLockFilePath(const QString &device);

// Who holds the lock on a device, as its lock file tells.
struct LockHolder
{
    QString lockFile; // empty: no lock file
    qint64 pid = 0;   // 0: the file names no process
    bool running = false;
    QString program; // the running process's name, else the one the file gives; may be empty
};

// Reads the process id on the lock file's first line, as QLockFile ("1234\nprogram\nhost\n") and
// the programs that write the older "LCK.." format ("      1234\n") both put it, and whether
// that process still runs. A lock whose process runs is live, whatever its age or format.
LockHolder serialLockHolder(const QString &device);

// Whether a lock file can be made where QSerialPort makes the lock for `device`: 0 where a probe
// file of a lock's size is made, written and removed there, else the error that stopped it (a
// full or read-only file system, a file size limit). Only for telling why a lock was refused.
int lockFolderError(const QString &device);
