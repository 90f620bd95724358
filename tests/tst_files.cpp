#include "anotheruser.h"
#include "filesaver.h"
#include "linereader.h"
#include "logfile.h"
#include "scratchnodes.h"
#include "userfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// Runs `work` in a child process whose files may not grow beyond `limit` bytes: a write there
// fails part way as on a disk that has just filled up (EFBIG rather than ENOSPC). What `work`
// returns comes back.
QByteArray inChild(rlim_t limit, const std::function<QByteArray()> &work)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return "pipe failed";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit size{limit, RLIM_INFINITY};
        ::setrlimit(RLIMIT_FSIZE, &size);
        const QByteArray result = work();
        const bool sent =
            ::write(channel[1], result.constData(), size_t(result.size())) == result.size();
        ::_exit(sent ? 0 : 1);
    }
    ::close(channel[1]);
    QByteArray result;
    char buffer[4096];
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        result.append(buffer, n);
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return result;
}

// Every line of `bytes` ends with a line end and has `commas` commas.
bool wholeRows(const QByteArray &bytes, int commas)
{
    if (!bytes.isEmpty() && !bytes.endsWith('\n'))
        return false;
    for (const QByteArray &line : bytes.split('\n'))
        if (!line.isEmpty() && line.count(',') != commas)
            return false;
    return true;
}

const QByteArray Header = "time,station,temp\n";

} // namespace

class TestFiles : public QObject
{
    Q_OBJECT

private slots:
    // A name that stands for no regular file is refused before anything is written, and is left
    // as it was; nothing is left beside it.
    void refusesWhatIsNoRegularFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("said");
        QTest::newRow("character device") << "char"
                                          << "is a character device";
        QTest::newRow("named pipe") << "fifo"
                                    << "is a named pipe";
        QTest::newRow("socket") << "socket"
                                << "is a socket";
        QTest::newRow("folder") << "folder"
                                << "is a folder";
    }
    void refusesWhatIsNoRegularFile()
    {
        QFETCH(QString, kind);
        QFETCH(QString, said);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("name"));
        if (!makeNode(kind, path))
            QSKIP("only root makes device nodes");
        const Entry before = entryAt(path);
        const QString link = dir.filePath(QStringLiteral("own-link"));
        QVERIFY(QFile::link(path, link));

        for (const QString &name : {path, link}) {
            FileFailure failure;
            FileSaver saver;
            QVERIFY(!saver.prepare(name, failure));
            QCOMPARE(failure.kind, FileFailure::Kind::NotRegular);
            QCOMPARE(failure.reason, said);
            LogFile log;
            failure = {};
            QVERIFY(!log.open(name, Header, failure));
            QCOMPARE(failure.reason, said);
            failure = {};
            QVERIFY(!readUserFile(name, 1024, failure));
            QCOMPARE(failure.reason, said);
            LineReader lines;
            failure = {};
            QVERIFY(!lines.open(name, failure));
            QCOMPARE(failure.reason, said);
        }
        QVERIFY(entryAt(path) == before);
        QCOMPARE(entriesOf(dir.path()).size(), 2);
    }

    // Links are followed as the kernel's protected_symlinks would: not when another user planted
    // one in a sticky folder that anyone may write to (its target is kept), otherwise as a
    // shell's `>` follows them (the target is written, the link stays).
    void followsLinksAsProtectedSymlinks_data()
    {
        QTest::addColumn<QString>("folderOwner"); // of the folder the link stands in
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<QString>("linkOwner");
        QTest::addColumn<bool>("throughFolder"); // the link is a folder along the path
        QTest::addColumn<bool>("followed");
        QTest::newRow("own link, own folder") << "root" << 0755 << "root" << false << true;
        QTest::newRow("own link, sticky shared folder")
            << "root" << 01777 << "root" << false << true;
        QTest::newRow("another's link, sticky shared folder")
            << "root" << 01777 << "nobody" << false << false;
        QTest::newRow("another's folder link, sticky shared folder")
            << "root" << 01777 << "nobody" << true << false;
        QTest::newRow("the folder owner's link, sticky shared folder")
            << "nobody" << 01777 << "nobody" << false << true;
        QTest::newRow("another's link, shared folder not sticky")
            << "root" << 0777 << "nobody" << false << true;
        QTest::newRow("another's link, sticky folder not shared")
            << "root" << 01755 << "nobody" << false << true;
    }
    void followsLinksAsProtectedSymlinks()
    {
        QFETCH(QString, folderOwner);
        QFETCH(int, folderMode);
        QFETCH(QString, linkOwner);
        QFETCH(bool, throughFolder);
        QFETCH(bool, followed);
        if (::geteuid() != 0)
            QSKIP("links of another user are made by root");
        QTemporaryDir dir;
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
        const QString shared = dir.filePath(QStringLiteral("shared"));
        QVERIFY(QDir().mkdir(shared));
        const QByteArray sharedName = QFile::encodeName(shared);
        QVERIFY(::chown(sharedName.constData(), folderOwner == QLatin1String("root") ? 0 : nobody(),
                        gid_t(-1)) == 0);
        QVERIFY(::chmod(sharedName.constData(), mode_t(folderMode)) == 0);
        const QString target = dir.filePath(QStringLiteral("target"));
        QVERIFY(QDir().mkdir(target));
        const QString targetFile = target + QStringLiteral("/file");
        QVERIFY(writeFile(targetFile, "kept\n"));
        const uid_t owner = linkOwner == QLatin1String("root") ? 0 : nobody();
        QString name;
        if (throughFolder) {
            QVERIFY(plantLink(target, shared + QStringLiteral("/folder"), owner));
            name = shared + QStringLiteral("/folder/file");
        } else {
            QVERIFY(plantLink(targetFile, shared + QStringLiteral("/link"), owner));
            name = shared + QStringLiteral("/link");
        }

        FileFailure failure;
        QCOMPARE(FileSaver::saveFile(name, "new\n", failure), followed);
        QCOMPARE(readAll(targetFile), followed ? QByteArray("new\n") : QByteArray("kept\n"));
        QVERIFY(QFileInfo(shared +
                          (throughFolder ? QStringLiteral("/folder") : QStringLiteral("/link")))
                    .isSymLink());
        QCOMPARE(entriesOf(target), QStringList{QStringLiteral("file")});
        if (!followed) {
            QCOMPARE(failure.kind, FileFailure::Kind::UnsafeLink);
            QVERIFY2(failure.reason.contains(QLatin1String("nobody")), qPrintable(failure.reason));
            QVERIFY(!readUserFile(name, 1024, failure));
            QCOMPARE(failure.kind, FileFailure::Kind::UnsafeLink);
            LogFile log;
            QVERIFY(!log.open(name, Header, failure));
            QCOMPARE(readAll(targetFile), QByteArray("kept\n"));
        } else {
            const std::optional<QByteArray> read = readUserFile(name, 1024, failure);
            QVERIFY(read);
            QCOMPARE(*read, QByteArray("new\n"));
        }
    }

    // A whole file replaces the old one at once, keeping its permissions; a folder that takes
    // no new file still lets a file of the user's own be rewritten in place. A missing file in
    // such a folder cannot be made.
    void savesWholeFiles()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("backup.json"));
        FileFailure failure;
        QVERIFY2(FileSaver::saveFile(path, "first\n", failure), qPrintable(failure.reason));
        QCOMPARE(readAll(path), QByteArray("first\n"));
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0640) == 0);
        FileSaver saver;
        QVERIFY(saver.prepare(path, failure));
        QCOMPARE(saver.mode(), FileSaver::Mode::Replace);
        const Entry before = entryAt(path);
        QVERIFY(saver.save("second, longer\n", failure));
        QCOMPARE(readAll(path), QByteArray("second, longer\n"));
        QCOMPARE(entryAt(path).mode, before.mode);
        QVERIFY(entryAt(path).inode != before.inode);
        QCOMPARE(entriesOf(dir.path()), QStringList{QStringLiteral("backup.json")});

        QVERIFY(saver.prepare(QStringLiteral("/dev/stdout"), failure));
        QVERIFY(saver.toStandardOutput());
        QVERIFY(saver.prepare(QStringLiteral("-"), failure));
        QVERIFY(saver.toStandardOutput());

        if (::geteuid() != 0)
            QSKIP("the rest runs as another user, which needs root");
        // A folder that the user cannot write, with a file of the user's own in it.
        const QString locked = dir.filePath(QStringLiteral("locked"));
        QVERIFY(QDir().mkdir(locked));
        const QString own = locked + QStringLiteral("/own.json");
        QVERIFY(writeFile(own, "an older backup, longer than the new one\n"));
        QVERIFY(::chown(QFile::encodeName(own).constData(), nobody(), gid_t(-1)) == 0);
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
        QVERIFY(::chmod(QFile::encodeName(locked).constData(), 0755) == 0);
        {
            const AsAnotherUser asNobody;
            QVERIFY(asNobody.ok());
            FileSaver inPlace;
            QVERIFY2(inPlace.prepare(own, failure), qPrintable(failure.reason));
            QCOMPARE(inPlace.mode(), FileSaver::Mode::InPlace);
            QVERIFY(inPlace.save("new\n", failure));
            FileSaver missing;
            QVERIFY(!missing.prepare(locked + QStringLiteral("/new.json"), failure));
            QCOMPARE(failure.errorNumber, EACCES);
        }
        QCOMPARE(readAll(own), QByteArray("new\n"));
        QCOMPARE(entriesOf(locked), QStringList{QStringLiteral("own.json")});
    }

    // A rewrite in place that fails part way says that the old content is gone; one that fails
    // before a byte went says only why. A replacement that fails leaves the old file whole.
    void failedSavesSayWhatIsLeft()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("backup.json"));
        const QByteArray old(100, 'o');
        QVERIFY(writeFile(path, old));
        const QByteArray replaced = inChild(50, [&] {
            FileFailure failure;
            return FileSaver::saveFile(path, QByteArray(80, 'n'), failure)
                       ? QByteArray("saved")
                       : failure.reason.toUtf8();
        });
        QCOMPARE(replaced, qt_error_string(EFBIG).toUtf8());
        QCOMPARE(readAll(path), old);
        QCOMPARE(entriesOf(dir.path()), QStringList{QStringLiteral("backup.json")});

        if (::geteuid() != 0)
            QSKIP("a folder that takes no new file needs another user, which needs root");
        QVERIFY(::chown(QFile::encodeName(path).constData(), nobody(), gid_t(-1)) == 0);
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
        const auto inPlace = [&](const QByteArray &bytes) {
            return inChild(50, [&] {
                const AsAnotherUser asNobody;
                FileFailure failure;
                FileSaver saver;
                if (!saver.prepare(path, failure) || saver.mode() != FileSaver::Mode::InPlace)
                    return QByteArray("not in place: ") + failure.reason.toUtf8();
                return saver.save(bytes, failure)
                           ? QByteArray("saved")
                           : QByteArray::number(int(failure.kind)) + ' ' + failure.reason.toUtf8();
            });
        };
        // The limit is past the old content: the first bytes go, then the write fails.
        QVERIFY(::truncate(QFile::encodeName(path).constData(), 40) == 0);
        const QByteArray lost = inPlace(QByteArray(80, 'n'));
        QVERIFY2(lost.startsWith(QByteArray::number(int(FileFailure::Kind::ContentLost))),
                 lost.constData());
        QVERIFY(lost.contains("old content is gone"));
        QVERIFY(inPlace("short\n") == "saved");
        QCOMPARE(readAll(path), QByteArray("short\n"));
    }

    // A file the user names is read without waiting, up to a cap that the refusal states.
    void readsBounded()
    {
        QTemporaryDir dir;
        const QString fifo = dir.filePath(QStringLiteral("fifo"));
        QVERIFY(makeNode(QStringLiteral("fifo"), fifo));
        FileFailure failure;
        // A FIFO with no writer would block a plain open for ever.
        QVERIFY(!readUserFile(fifo, 1024, failure));
        QCOMPARE(failure.kind, FileFailure::Kind::NotRegular);
        const QString zero = dir.filePath(QStringLiteral("zero"));
        if (makeNode(QStringLiteral("zero"), zero)) {
            QVERIFY(!readUserFile(zero, 1 << 20, failure));
            QCOMPARE(failure.reason, QStringLiteral("is a character device"));
        }
        const QString big = dir.filePath(QStringLiteral("big"));
        QVERIFY(writeFile(big, QByteArray((1 << 20) + 1, ' ')));
        QVERIFY(!readUserFile(big, 1 << 20, failure));
        QCOMPARE(failure.kind, FileFailure::Kind::TooLarge);
        QCOMPARE(failure.reason, QStringLiteral("is larger than 1 MiB"));
        QVERIFY(writeFile(big, QByteArray(1 << 20, ' ')));
        QCOMPARE(readUserFile(big, 1 << 20, failure).value_or(QByteArray()).size(), 1 << 20);
        QVERIFY(!readUserFile(dir.filePath(QStringLiteral("missing")), 10, failure));
        QCOMPARE(failure.errorNumber, ENOENT);
        QVERIFY(!readUserFile(QStringLiteral("-"), 10, failure));
        QCOMPARE(failure.errorNumber, ENOENT); // a file named "-" unless standard input is offered
    }

    // Lines as they come, the same whether the file is there whole or grows a byte at a time:
    // line ends "\n" and "\r\n", a byte-order mark dropped from the first line only, a line too
    // long skipped whole, an unfinished last line kept aside.
    void readsLines_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("lines"); // "!" a line too long
        QTest::addColumn<QByteArray>("rest");
        QTest::addColumn<bool>("mark");
        QTest::newRow("plain") << QByteArray("a,1\nb,2\n") << QStringList{"a,1", "b,2"}
                               << QByteArray() << false;
        QTest::newRow("mark, CRLF, unfinished")
            << QByteArray("\xEF\xBB\xBFutc,x\r\n1,2\r\n\xEF\xBB\xBF,3\n4,")
            << QStringList{"utc,x", "1,2", "\xEF\xBB\xBF,3"} << QByteArray("4,") << true;
        QTest::newRow("only part of a mark")
            << QByteArray("\xEF\xBBx\n") << QStringList{"\xEF\xBBx"} << QByteArray() << false;
        QTest::newRow("too long, then short")
            << (QByteArray("head\n") + QByteArray(40, 'x') + "\nlast\n")
            << QStringList{"head", "!", "last"} << QByteArray() << false;
        QTest::newRow("empty lines")
            << QByteArray("\n\n\r\nz") << QStringList{"", "", ""} << QByteArray("z") << false;
    }
    void readsLines()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, lines);
        QFETCH(QByteArray, rest);
        QFETCH(bool, mark);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("log.csv"));
        for (const bool whole : {true, false}) {
            QVERIFY(writeFile(path, whole ? content : QByteArray()));
            LineReader reader(32);
            FileFailure failure;
            QVERIFY(reader.open(path, failure));
            QStringList got;
            const auto drain = [&] {
                QByteArray line;
                for (LineReader::Next next; (next = reader.next(line)) != LineReader::Next::End;) {
                    QVERIFY(next != LineReader::Next::Failed);
                    got << (next == LineReader::Next::TooLong ? QStringLiteral("!")
                                                              : QString::fromUtf8(line));
                }
            };
            if (whole) {
                drain();
            } else {
                QFile grown(path);
                QVERIFY(grown.open(QIODevice::Append));
                for (const char byte : content) {
                    grown.putChar(byte);
                    grown.flush();
                    drain();
                }
            }
            QCOMPARE(got, lines);
            QCOMPARE(reader.rest(), rest);
            QCOMPARE(reader.hadByteOrderMark(), mark);
            QCOMPARE(reader.offset(), content.size());
            QVERIFY(!reader.changedUnderneath());
        }
    }

    // A reader that follows a log learns that the log was cut or replaced.
    void seesTheFileChangeUnderneath()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("log.csv"));
        QVERIFY(writeFile(path, "a\nb\n"));
        LineReader reader;
        FileFailure failure;
        QVERIFY(reader.open(path, failure));
        QByteArray line;
        while (reader.next(line) == LineReader::Next::Line) {
        }
        QVERIFY(!reader.changedUnderneath());
        QVERIFY(writeFile(path, "a\n"));
        QVERIFY(reader.changedUnderneath());
        QVERIFY(reader.open(path, failure));
        const QString other = dir.filePath(QStringLiteral("other"));
        QVERIFY(writeFile(other, "c\n"));
        QVERIFY(::rename(QFile::encodeName(other).constData(),
                         QFile::encodeName(path).constData()) == 0);
        QVERIFY(reader.changedUnderneath());
    }

    // The header goes on a new or empty log; an existing log that does not end with a line end
    // gets one first; rows are appended as they are.
    void startsLogs_data()
    {
        QTest::addColumn<QByteArray>("before"); // "-" for no file
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("new") << QByteArray("-") << Header + "row,1,2\n";
        QTest::newRow("empty") << QByteArray() << Header + "row,1,2\n";
        QTest::newRow("with rows") << QByteArray("h\nr,1,2\n") << QByteArray("h\nr,1,2\nrow,1,2\n");
        QTest::newRow("last row unfinished")
            << QByteArray("h\nr,1,") << QByteArray("h\nr,1,\nrow,1,2\n");
    }
    void startsLogs()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("log.csv"));
        if (before != "-")
            QVERIFY(writeFile(path, before));
        LogFile log;
        FileFailure failure;
        QVERIFY2(log.open(path, Header, failure), qPrintable(failure.reason));
        QCOMPARE(log.created(), before == "-");
        QVERIFY(log.append("row,1,2\n", failure));
        QCOMPARE(readAll(path), after);
    }

    // Two programs that start on one new log at once give it one header.
    void oneHeaderForTwoStarters()
    {
        QTemporaryDir dir;
        for (int trial = 0; trial < 50; ++trial) {
            const QString path = dir.filePath(QStringLiteral("log%1.csv").arg(trial));
            QList<pid_t> children;
            for (int i = 0; i < 4; ++i) {
                const pid_t child = ::fork();
                if (child == 0) {
                    LogFile log;
                    FileFailure failure;
                    ::_exit(log.open(path, Header, failure) &&
                                    log.append(QByteArray("row,%1,x\n").replace('%', char('0' + i)),
                                               failure)
                                ? 0
                                : 1);
                }
                children << child;
            }
            for (const pid_t child : children) {
                int status = 0;
                QCOMPARE(::waitpid(child, &status, 0), child);
                QCOMPARE(WEXITSTATUS(status), 0);
            }
            const QByteArray written = readAll(path);
            QCOMPARE(written.count(Header), 1);
            QVERIFY(written.startsWith(Header));
            QCOMPARE(written.count('\n'), 5);
        }
    }

    // A log that fills up: a row that does not go whole is cut back out, so every line stays
    // whole; rows go again once there is room. A log that takes not even its header is refused,
    // and the file it made is gone.
    void keepsRowsWhole()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("log.csv"));
        const QByteArray row = "2027-01-02T10:38:44.253Z,24.4,22.0\n";
        const QByteArray result = inChild(rlim_t(Header.size() + 2 * row.size() + 10), [&] {
            LogFile log;
            FileFailure failure;
            if (!log.open(path, Header, failure))
                return "refused: " + failure.reason.toUtf8();
            QByteArray said;
            for (int i = 0; i < 4; ++i)
                said += log.append(row, failure) ? "+" : "-";
            const rlimit room{RLIM_INFINITY, RLIM_INFINITY};
            ::setrlimit(RLIMIT_FSIZE, &room);
            said += log.append(row, failure) ? "+" : "-";
            return said;
        });
        QCOMPARE(result, QByteArray("++--+"));
        const QByteArray written = readAll(path);
        QCOMPARE(written, Header + row + row + row);
        QVERIFY(wholeRows(written, 2));

        const QString refused = dir.filePath(QStringLiteral("refused.csv"));
        QCOMPARE(inChild(0,
                         [&] {
                             LogFile log;
                             FileFailure failure;
                             return log.open(refused, Header, failure) ? QByteArray("opened")
                                                                       : failure.reason.toUtf8();
                         }),
                 qt_error_string(EFBIG).toUtf8());
        QVERIFY(!QFile::exists(refused));
    }
};

QTEST_GUILESS_MAIN(TestFiles)
#include "tst_files.moc"
