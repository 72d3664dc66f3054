// Getting files back: tarnwick-batch --restore copies backups from below the backup pivot
// to the same relative folders below the source pivot, the extension taken off. A tree is
// backed up and restored into an empty folder, onto a folder of the temporary directory
// and from an exFAT stick (FUSE), for every extension; what is restored, what is in the way
// and what is no backup are told as a backup's run tells them.

#include "tests/support/batch_fixture.h"
#include "tests/support/stick_file_system.h"

#include <QDirIterator>
#include <QMap>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace tarnwick;

namespace {

enum class BackupDrive { Folder, ExFat };

// What the program keeps of a file: its bytes, modification time, permission bits, a user
// attribute, and the blocks it takes (for the hole of a sparse file).
struct Kept {
    QByteArray bytes;
    timespec modified{};
    mode_t mode = 0;
    QByteArray note; // user.note, or empty
    blkcnt_t blocks = 0;
};

Kept keptOf(const QString& path) {
    Kept kept;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        kept.bytes = file.readAll();
    struct stat info;
    const QByteArray host = QFile::encodeName(path);
    if (::stat(host.constData(), &info) == 0) {
        kept.modified = info.st_mtim;
        kept.mode = info.st_mode & 07777;
        kept.blocks = info.st_blocks;
    }
    char note[64];
    const ssize_t size = ::getxattr(host.constData(), "user.note", note, sizeof note);
    if (size > 0)
        kept.note = QByteArray(note, int(size));
    return kept;
}

// Every file below a folder, by its path relative to it.
QMap<QString, Kept> filesBelow(const QString& folder) {
    QMap<QString, Kept> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), keptOf(path));
    }
    return files;
}

bool writeFile(const QString& path, const QByteArray& bytes, mode_t mode, time_t seconds) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    const QByteArray host = QFile::encodeName(path);
    const timespec times[2] = {{seconds, 123456789}, {seconds, 123456789}};
    return ::chmod(host.constData(), mode) == 0 &&
           ::utimensat(AT_FDCWD, host.constData(), times, 0) == 0;
}

// A file of 1 MiB and 4 KiB whose first MiB is a hole.
bool writeSparseFile(const QString& path, time_t seconds) {
    const QByteArray host = QFile::encodeName(path);
    const int fd = ::open(host.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const QByteArray tail(4096, 'z');
    const bool written = ::pwrite(fd, tail.constData(), tail.size(), 1 << 20) == tail.size();
    ::close(fd);
    const timespec times[2] = {{seconds, 5}, {seconds, 5}};
    return written && ::utimensat(AT_FDCWD, host.constData(), times, 0) == 0;
}

QStringList withoutLastEmpty(QStringList lines) {
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

Q_DECLARE_METATYPE(BackupDrive)

class TestRestore : public QObject {
    Q_OBJECT

    // The tree that each test backs up: c:\Work with a.txt, Sub\b.doc and Sub\Deep\sparse.bin.
    static void writeTree(const BatchFixture& f) {
        QVERIFY(writeFile(f.path("c/Work/a.txt"), "alpha", 0640, 1600000001));
        QVERIFY(writeFile(f.path("c/Work/Sub/b.doc"), "bravo bytes", 0600, 1600000003));
        QVERIFY(QDir().mkpath(f.path("c/Work/Sub/Deep")));
        QVERIFY(writeSparseFile(f.path("c/Work/Sub/Deep/sparse.bin"), 1600000005));
        // Where the temporary folder keeps no user attributes, there is none to compare.
        ::setxattr(QFile::encodeName(f.path("c/Work/a.txt")).constData(), "user.note", "kept", 4,
                   0);
    }

    static QStringList backUp(const QString& extension) {
        return {"--source-pivot",
                "c:\\Work",
                "--backup-pivot",
                "d:\\Bak",
                "--extension",
                extension,
                "c:\\Work\\a.txt",
                "c:\\Work\\Sub\\b.doc",
                "c:\\Work\\Sub\\Deep\\sparse.bin"};
    }

private slots:
    void roundTrip_data() {
        QTest::addColumn<BackupDrive>("drive");
        QTest::addColumn<QString>("extension");
        for (const char* extension : {".bck", ".bkp", ".bcp", "none"}) {
            QTest::addRow("folder, %s", extension) << BackupDrive::Folder << QString(extension);
            QTest::addRow("exFAT, %s", extension) << BackupDrive::ExFat << QString(extension);
        }
    }

    // Backed up and restored into an empty folder, every file is as it was: its bytes and
    // time, and where the backup drive keeps them its bits, its user attribute and its hole.
    void roundTrip() {
        QFETCH(BackupDrive, drive);
        QFETCH(QString, extension);
        BatchFixture f;
        std::unique_ptr<StickFileSystem> stick;
        if (drive == BackupDrive::ExFat) {
            QByteArray reason;
            stick = StickFileSystem::mount(StickFormat::ExFat, f.path("d"), 40, &reason);
            if (!stick)
                QSKIP(reason.constData());
        }
        writeTree(f);
        const BatchResult backup = f.runWith(backUp(extension));
        QCOMPARE(backup.exitCode, 0);
        QVERIFY(QDir().mkpath(f.path("c/Restored")));

        const BatchResult restore =
            f.runWith({"--restore", "--backup-pivot", "d:\\Bak", "--source-pivot", "c:\\Restored",
                       "--extension", extension});

        QVERIFY2(restore.exitCode == 0, qPrintable(restore.err.join(u'\n')));
        QCOMPARE(restore.out.first(), QStringLiteral("Restore from d:\\Bak to c:\\Restored"));
        QVERIFY(restore.out.contains("------>c:\\Restored\\Sub\\Deep\\sparse.bin"));
        const QMap<QString, Kept> original = filesBelow(f.path("c/Work"));
        const QMap<QString, Kept> restored = filesBelow(f.path("c/Restored"));
        QCOMPARE(restored.keys(), original.keys());
        for (auto it = original.cbegin(); it != original.cend(); ++it) {
            const Kept& back = restored.value(it.key());
            QCOMPARE(back.bytes, it->bytes);
            if (drive == BackupDrive::Folder) {
                QCOMPARE(back.modified.tv_sec, it->modified.tv_sec);
                QCOMPARE(back.modified.tv_nsec, it->modified.tv_nsec);
                QCOMPARE(back.mode, it->mode);
                QCOMPARE(back.note, it->note);
                // The hole is kept: no more blocks than the original takes, and far fewer
                // than its length.
                QVERIFY2(back.blocks <= it->blocks, qPrintable(it.key()));
            } else {
                // A stick keeps times to 2 s, and no bits or attributes.
                QVERIFY(qAbs(back.modified.tv_sec - it->modified.tv_sec) <= 2);
            }
        }
    }

    // A file in the way is kept unless overwriting says otherwise, as a backup is.
    void fileInTheWay_data() {
        QTest::addColumn<QString>("option");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("kept") << QString() << false;
        QTest::newRow("--overwrite") << "--overwrite" << true;
        QTest::newRow("--changed, other bytes") << "--changed" << true;
    }

    void fileInTheWay() {
        QFETCH(QString, option);
        QFETCH(bool, replaced);
        BatchFixture f;
        writeTree(f);
        QCOMPARE(f.runWith(backUp(".bck")).exitCode, 0);
        QVERIFY(writeFile(f.path("c/Restored/a.txt"), "mine!", 0644, 1700000000));
        QStringList arguments{"--restore",      "--backup-pivot", "d:\\Bak",
                              "--source-pivot", "c:\\Restored",   "d:\\Bak\\a.txt.bck"};
        if (!option.isEmpty())
            arguments.append(option);

        const BatchResult restore = f.runWith(arguments);

        QCOMPARE(f.readFile("c/Restored/a.txt"), replaced ? QByteArray("alpha") : "mine!");
        QCOMPARE(restore.exitCode, replaced ? 0 : 1);
        if (!replaced) {
            QVERIFY(restore.out.contains(
                "------>c:\\Restored->a.txt EXISTS!. NOT Copied, Overwrite disabled."));
            const QStringList err = withoutLastEmpty(restore.err);
            QCOMPARE(err.mid(err.indexOf("Not copied:")),
                     QStringList({"Not copied:", "d:\\Bak\\a.txt.bck"}));
        }
    }

    // What a restore is given: a backup, a folder, the whole pivot, a list; a file that is
    // no backup is not restored and says why; a path outside the backup pivot is refused
    // before anything is written.
    void whatIsRestored_data() {
        QTest::addColumn<QStringList>("given");
        QTest::addColumn<QStringList>("restored");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("notCopied");
        const QStringList all{"Sub/Deep/sparse.bin", "Sub/b.doc", "a.txt"};
        QTest::newRow("one backup")
            << QStringList{"d:\\Bak\\a.txt.bck"} << QStringList{"a.txt"} << 0 << QStringList{};
        QTest::newRow("a folder") << QStringList{"d:\\Bak\\Sub\\Deep"}
                                  << QStringList{"Sub/Deep/sparse.bin"} << 0 << QStringList{};
        QTest::newRow("a host path")
            << QStringList{"d/Bak/Sub"} << QStringList{"Sub/Deep/sparse.bin", "Sub/b.doc"} << 0
            << QStringList{};
        // The note beside the backups is no backup, and a folder passes it by.
        QTest::newRow("the whole pivot") << QStringList{} << all << 0 << QStringList{};
        QTest::newRow("a list") << QStringList{"--list", "list.txt"}
                                << QStringList{"Sub/b.doc", "a.txt"} << 0 << QStringList{};
        QTest::newRow("no backup") << QStringList{"d:\\Bak\\notes.txt"} << QStringList{} << 1
                                   << QStringList{"d:\\Bak\\notes.txt"};
        QTest::newRow("not found")
            << QStringList{"d:\\Bak\\gone.txt.bck", "d:\\Bak\\a.txt.bck"} << QStringList{"a.txt"}
            << 1 << QStringList{"d:\\Bak\\gone.txt.bck"};
        QTest::newRow("nothing with the extension")
            << QStringList{"--extension", ".bkp"} << QStringList{} << 1 << QStringList{};
        QTest::newRow("no backup pivot")
            << QStringList{"--backup-pivot", "d:\\Gone"} << QStringList{} << 2 << QStringList{};
        QTest::newRow("outside the backup pivot")
            << QStringList{"d:\\Bak\\a.txt.bck", "c:\\Work\\a.txt"} << QStringList{} << 2
            << QStringList{};
    }

    void whatIsRestored() {
        QFETCH(QStringList, given);
        QFETCH(QStringList, restored);
        QFETCH(int, exitCode);
        QFETCH(QStringList, notCopied);
        BatchFixture f;
        writeTree(f);
        QCOMPARE(f.runWith(backUp(".bck")).exitCode, 0);
        f.writeFile("d/Bak/notes.txt", "not a backup");
        f.writeFile("list.txt", "d:\\Bak\\a.txt.bck\nd:\\Bak\\Sub\\b.doc.bck\n");
        QVERIFY(QDir().mkpath(f.path("c/Restored")));

        const BatchResult restore = f.runWith(QStringList{"--restore", "--backup-pivot", "d:\\Bak",
                                                          "--source-pivot", "c:\\Restored"} +
                                              given);

        QCOMPARE(filesBelow(f.path("c/Restored")).keys(), restored);
        QCOMPARE(restore.exitCode, exitCode);
        const QStringList err = withoutLastEmpty(restore.err);
        const qsizetype listed = err.indexOf("Not copied:");
        QCOMPARE(listed < 0 ? QStringList() : err.mid(listed + 1), notCopied);
        if (QTest::currentDataTag() == QLatin1String("no backup"))
            QVERIFY(err.contains("d:\\Bak\\notes.txt: its name does not end with .bck, so it is "
                                 "no backup to restore."));
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        if (tag == "outside the backup pivot")
            QVERIFY(err.first().contains("lies outside the backup pivot"));
        if (tag == "no backup pivot")
            QCOMPARE(err.first(), QStringLiteral("tarnwick-batch: the backup pivot d:\\Gone is "
                                                 "no folder that can be read"));
        if (tag == "nothing with the extension")
            QCOMPARE(err, QStringList{"tarnwick-batch: no backup found below d:\\Bak whose name "
                                      "ends with .bkp"});
    }
};

QTEST_GUILESS_MAIN(TestRestore)
#include "test_restore.moc"
