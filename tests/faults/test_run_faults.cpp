// Faults that the file system or the machine makes during a backup run. After each, every
// existing backup is as it was (or holds the new complete copy), no temporary file is
// left anywhere, the entries not copied are still selected and the right message was
// shown, once.

#include "core/path_text_rules.h"
#include "files/copy/file_size_signal.h"
#include "tests/support/core_stack.h"
#include "tests/support/host_bytes.h"
#include "tests/support/pattern_bytes.h"
#include "tests/support/run_messages.h"
#include "tests/support/scoped_mount.h"
#include "tests/support/sizes.h"
#include "tests/support/stick_file_system.h"

#include <QScopeGuard>

#include <csignal>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tarnwick;

namespace {

// Watches host entries for being opened. Opening a FIFO releases a writer waiting on it
// and opening a device can act on the device (a tape rewinds, a watchdog arms), so a
// backup must find out without opening them that they are no files.
class OpenWatch {
public:
    OpenWatch()
        : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
    ~OpenWatch() { ::close(m_fd); }
    bool watch(const QString& path) {
        return m_fd >= 0 && ::inotify_add_watch(m_fd, host(path).constData(), IN_OPEN) >= 0;
    }
    bool sawOpen() const {
        char events[4096];
        return ::read(m_fd, events, sizeof events) > 0;
    }

private:
    int m_fd;
};

} // namespace

class TestRunFaults : public QObject {
    Q_OBJECT

private slots:
    // The backup drive fills up in the middle of a large copy: a tmpfs, and sticks formatted
    // exFAT and FAT32.
    void diskFullMidwayKeepsTheBackup_data() {
        QTest::addColumn<QString>("drive");
        QTest::addColumn<bool>("backupExists");
        QTest::addRow("over an existing backup") << "tmpfs" << true;
        QTest::addRow("no backup yet") << "tmpfs" << false;
        for (const StickFormat format : StickFormats)
            QTest::addRow("%s stick, over an existing backup", formatName(format))
                << QString::fromLatin1(formatName(format)) << true;
    }
    void diskFullMidwayKeepsTheBackup() {
        QFETCH(QString, drive);
        QFETCH(bool, backupExists);
        CoreStack f;
        QByteArray reason;
        std::shared_ptr<void> mounted;
        if (drive == u"tmpfs")
            mounted = ScopedMount::tmpfs(f.path("d"), "size=1m", &reason);
        else
            mounted =
                StickFileSystem::mount(drive == u"exFAT" ? StickFormat::ExFat : StickFormat::Fat32,
                                       f.path("d"), 4, &reason);
        if (!mounted)
            QSKIP(reason.constData());
        f.writeFile("c/Work/big.bin", patternBytes(6 * MiB, 1));
        f.writeFile("c/Work/small.txt", "small");
        f.writeFile("d/Bak/other.txt.bck", "an unrelated backup");
        if (backupExists)
            f.writeFile("d/Bak/big.bin.bck", patternBytes(100 * 1024, 2));
        f.core.AddBrowsedFiles("c:\\Work", {{"big.bin", true}, {"small.txt", true}});
        f.core.SetOverwriteFiles(OverwriteChoice::Yes);
        f.setPivots("c:\\Work", "d:\\Bak");
        const TreeSnapshot before = f.snapshot();

        f.core.RunBackup(f.progress);

        const TreeSnapshot after = f.snapshot();
        QCOMPARE(unexpectedChanges(before, after, {{"d/Bak/small.txt.bck", bytesHash("small")}}),
                 QStringList());
        QCOMPARE(leftoverCopies(after), QStringList());
        QCOMPARE(f.remaining(), QStringList{"c:\\Work\\big.bin"});
        // fusefat tells neither its size nor that it is full, only that the write was not
        // permitted.
        const QString cause =
            drive == u"FAT32"
                ? QStringLiteral("reading or writing failed (%1)").arg(qt_error_string(EPERM))
                : QStringLiteral("the backup drive is full");
        QCOMPARE(f.messages.texts(), QStringList{copyFailedMessage("c:\\Work\\big.bin", cause)});
        QCOMPARE(f.core.state().DList, QStringList{"d:\\Bak\\small.txt.bck"});
    }

    // The file size limit of the process (ulimit -f) stops a large copy midway. The limit
    // signal must not end the program: the copy fails and the run goes on.
    void fileSizeLimitMidwayKeepsTheBackup_data() {
        QTest::addColumn<bool>("backupExists");
        QTest::addColumn<bool>("backupOnTmpfs");
        QTest::addRow("over a backup, one file system") << true << false;
        QTest::addRow("no backup yet, one file system") << false << false;
        QTest::addRow("over a backup, backup drive on a tmpfs") << true << true;
    }
    void fileSizeLimitMidwayKeepsTheBackup() {
        QFETCH(bool, backupExists);
        QFETCH(bool, backupOnTmpfs);
        CoreStack f;
        std::unique_ptr<ScopedMount> tmpfs;
        if (backupOnTmpfs) {
            QByteArray reason;
            tmpfs = ScopedMount::tmpfs(f.path("d"), "size=64m", &reason);
            if (!tmpfs)
                QSKIP(reason.constData());
        }
        f.writeFile("c/Work/big.bin", patternBytes(3 * MiB, 3));
        f.writeFile("c/Work/small.txt", "small");
        if (backupExists)
            f.writeFile("d/Bak/big.bin.bck", patternBytes(200 * 1024, 4));
        f.core.AddBrowsedFiles("c:\\Work", {{"big.bin", true}, {"small.txt", true}});
        f.core.SetOverwriteFiles(OverwriteChoice::Yes);
        f.setPivots("c:\\Work", "d:\\Bak");
        const TreeSnapshot before = f.snapshot();

        {
            ignoreFileSizeSignal(); // as the programs' main does
            struct rlimit previous;
            QCOMPARE(::getrlimit(RLIMIT_FSIZE, &previous), 0);
            const auto restore = qScopeGuard([&] { ::setrlimit(RLIMIT_FSIZE, &previous); });
            struct rlimit limit = previous;
            limit.rlim_cur = 1 * MiB;
            QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limit), 0);
            f.core.RunBackup(f.progress);
        }

        const TreeSnapshot after = f.snapshot();
        QCOMPARE(unexpectedChanges(before, after, {{"d/Bak/small.txt.bck", bytesHash("small")}},
                                   "d/Bak"),
                 QStringList());
        QCOMPARE(leftoverCopies(after), QStringList());
        QCOMPARE(f.remaining(), QStringList{"c:\\Work\\big.bin"});
        QCOMPARE(f.messages.texts(),
                 QStringList{copyFailedMessage(
                     "c:\\Work\\big.bin",
                     "the file is larger than the backup drive or the file size limit allows")});
    }

    // The source goes away, or turns into something that is no file, after it was selected
    // and before its turn in the run.
    void sourceGoneBeforeItsCopy_data() {
        QTest::addColumn<bool>("duringTheRun");
        QTest::addColumn<QString>("replacement"); // "", "folder" or "fifo"
        QTest::addColumn<QString>("cause");
        QTest::addRow("deleted before the run") << false << ""
                                                << "the file no longer exists";
        QTest::addRow("deleted during the run") << true << ""
                                                << "the file no longer exists";
        QTest::addRow("replaced by a folder during the run") << true << "folder"
                                                             << "it is not a file";
        QTest::addRow("replaced by a FIFO during the run") << true << "fifo"
                                                           << "it is not a file";
    }
    void sourceGoneBeforeItsCopy() {
        QFETCH(bool, duringTheRun);
        QFETCH(QString, replacement);
        QFETCH(QString, cause);
        CoreStack f;
        f.writeFile("c/Work/a.txt", "A");
        f.writeFile("c/Work/b.txt", "B new");
        f.writeFile("c/Work/c.txt", "C");
        f.writeFile("d/Bak/b.txt.bck", "B old");
        f.core.AddBrowsedFiles("c:\\Work", {{"a.txt", true}, {"b.txt", true}, {"c.txt", true}});
        f.core.SetOverwriteFiles(OverwriteChoice::Yes);
        f.setPivots("c:\\Work", "d:\\Bak");
        const auto takeAway = [&] {
            const QByteArray source = host(f.path("c/Work/b.txt"));
            QCOMPARE(::unlink(source.constData()), 0);
            if (replacement == u"folder")
                QCOMPARE(::mkdir(source.constData(), 0755), 0);
            else if (replacement == u"fifo")
                QCOMPARE(::mkfifo(source.constData(), 0644), 0);
        };
        if (duringTheRun) {
            f.progress.afterEntry = [&](qsizetype done) {
                if (done == 1)
                    takeAway();
            };
        } else {
            takeAway();
        }
        const TreeSnapshot before = f.snapshot();

        f.core.RunBackup(f.progress);

        const TreeSnapshot after = f.snapshot();
        QCOMPARE(unexpectedChanges(
                     before, after,
                     {{"d/Bak/a.txt.bck", bytesHash("A")}, {"d/Bak/c.txt.bck", bytesHash("C")}}),
                 !duringTheRun           ? QStringList()
                 : replacement.isEmpty() ? QStringList{"removed c/Work/b.txt"}
                                         : QStringList{"changed c/Work/b.txt"});
        QCOMPARE(f.readFile("d/Bak/b.txt.bck"), QByteArray("B old"));
        QCOMPARE(leftoverCopies(after), QStringList());
        QCOMPARE(f.remaining(), QStringList{"c:\\Work\\b.txt"});
        QCOMPARE(f.messages.texts(), QStringList{copyFailedMessage("c:\\Work\\b.txt", cause)});
    }

    // An existing backup without any write bit is kept although overwriting is on, even
    // for root, to whom the kernel would allow the write.
    void readOnlyBackupIsKeptWithOverwriteOn_data() {
        QTest::addColumn<int>("mode");
        QTest::addRow("r--r--r--") << 0444;
        QTest::addRow("---------") << 0;
        QTest::addRow("r-xr-xr-x") << 0555;
    }
    void readOnlyBackupIsKeptWithOverwriteOn() {
        QFETCH(int, mode);
        CoreStack f;
        f.writeFile("c/Work/a.txt", "A new");
        f.writeFile("c/Work/b.txt", "B new");
        f.writeFile("d/Bak/a.txt.bck", "A old");
        f.writeFile("d/Bak/b.txt.bck", "B old");
        QCOMPARE(::chmod(host(f.path("d/Bak/a.txt.bck")).constData(), mode_t(mode)), 0);
        f.core.AddBrowsedFiles("c:\\Work", {{"a.txt", true}, {"b.txt", true}});
        f.core.SetOverwriteFiles(OverwriteChoice::Yes);
        f.setPivots("c:\\Work", "d:\\Bak");
        const TreeSnapshot before = f.snapshot();

        f.core.RunBackup(f.progress);

        const TreeSnapshot after = f.snapshot();
        QCOMPARE(unexpectedChanges(before, after, {{"d/Bak/b.txt.bck", bytesHash("B new")}}),
                 QStringList());
        QCOMPARE(leftoverCopies(after), QStringList());
        QCOMPARE(f.remaining(), QStringList{"c:\\Work\\a.txt"});
        QCOMPARE(f.messages.texts(),
                 QStringList{copyFailedMessage("c:\\Work\\a.txt",
                                               "the existing backup may not be written")});
    }

    // The backup drive is a read-only file system: a backup over an existing one and a new
    // one in an existing folder fail as copies, one message each; entries whose folders
    // would have to be made fail as destinations, one message for all.
    void backupDriveReadOnly() {
        CoreStack f;
        for (const char* name : {"a.txt", "n.txt", "New/x.txt", "New2/y.txt", "z.txt"})
            f.writeFile(QStringLiteral("c/Work/") + QLatin1String(name), name);
        f.writeFile("d/Bak/a.txt.bck", "A old");
        f.writeFile("d/Bak/z.txt.bck", "Z old");
        TARNWICK_MOUNT_OR_SKIP(readOnly, readOnly, f.path("d"));
        f.core.AddBrowsedFiles("c:\\Work", {{"a.txt", true}, {"n.txt", true}});
        f.core.AddBrowsedFiles("c:\\Work\\New", {{"x.txt", true}});
        f.core.AddBrowsedFiles("c:\\Work\\New2", {{"y.txt", true}});
        f.core.AddBrowsedFiles("c:\\Work", {{"z.txt", true}});
        f.core.SetOverwriteFiles(OverwriteChoice::Yes);
        f.setPivots("c:\\Work", "d:\\Bak");
        const TreeSnapshot before = f.snapshot();

        f.core.RunBackup(f.progress);

        const TreeSnapshot after = f.snapshot();
        QCOMPARE(unexpectedChanges(before, after, {}), QStringList());
        QCOMPARE(leftoverCopies(after), QStringList());
        QCOMPARE(f.remaining(),
                 (QStringList{"c:\\Work\\a.txt", "c:\\Work\\n.txt", "c:\\Work\\New\\x.txt",
                              "c:\\Work\\New2\\y.txt", "c:\\Work\\z.txt"}));
        const QString cause = QStringLiteral("the backup drive is read-only");
        QCOMPARE(f.messages.texts(),
                 (QStringList{copyFailedMessage("c:\\Work\\a.txt", cause),
                              copyFailedMessage("c:\\Work\\n.txt", cause),
                              copyFailedMessage("c:\\Work\\z.txt", cause), destinationMessage()}));
    }

    // Something that is no folder stands where a folder of the destination belongs.
    void fileWhereADestinationFolderBelongs_data() {
        QTest::addColumn<QString>("inTheWay");
        QTest::addColumn<bool>("asLink");
        QTest::addRow("a file for the backup pivot") << "d/Bak" << false;
        QTest::addRow("a file for a folder below it") << "d/Bak/A" << false;
        QTest::addRow("a file two levels down") << "d/Bak/A/B" << false;
        QTest::addRow("a link to a file") << "d/Bak/A" << true;
    }
    void fileWhereADestinationFolderBelongs() {
        QFETCH(QString, inTheWay);
        QFETCH(bool, asLink);
        CoreStack f;
        f.writeFile("c/Work/A/a.txt", "A");
        f.writeFile("c/Work/A/B/b.txt", "B");
        f.writeFile("c/Work/ok.txt", "ok");
        if (asLink) {
            f.writeFile("e/target.txt", "linked file");
            QVERIFY(QDir().mkpath(QFileInfo(f.path(inTheWay)).path()));
            QVERIFY(QFile::link(f.path("e/target.txt"), f.path(inTheWay)));
        } else {
            f.writeFile(inTheWay, "a file in the way");
        }
        f.core.AddBrowsedFiles("c:\\Work\\A", {{"a.txt", true}});
        f.core.AddBrowsedFiles("c:\\Work\\A\\B", {{"b.txt", true}});
        f.core.AddBrowsedFiles("c:\\Work", {{"ok.txt", true}});
        f.setPivots("c:\\Work", "d:\\Bak");
        const TreeSnapshot before = f.snapshot();

        f.core.RunBackup(f.progress);

        const TreeSnapshot after = f.snapshot();
        QMap<QByteArray, QByteArray> copies;
        QStringList remaining{"c:\\Work\\A\\a.txt", "c:\\Work\\A\\B\\b.txt", "c:\\Work\\ok.txt"};
        if (inTheWay != u"d/Bak") {
            copies.insert("d/Bak/ok.txt.bck", bytesHash("ok"));
            remaining.removeLast();
        }
        if (inTheWay == u"d/Bak/A/B") {
            copies.insert("d/Bak/A/a.txt.bck", bytesHash("A"));
            remaining.removeFirst();
        }
        QCOMPARE(unexpectedChanges(before, after, copies, "d/Bak"), QStringList());
        QCOMPARE(leftoverCopies(after), QStringList());
        QCOMPARE(f.remaining(), remaining);
        QCOMPARE(f.messages.texts(), QStringList{destinationMessage()});
    }

    // The backup drive is not there: its folder is missing or no folder, or it goes away
    // in the middle of the run, as a card pulled out of its reader.
    void backupDriveNotReady_data() {
        QTest::addColumn<QString>("backupPivot");
        QTest::addColumn<QString>("when"); // "before" or "during"
        QTest::addRow("drive folder missing") << "n:\\Bak"
                                              << "before";
        QTest::addRow("drive folder is a file") << "e:\\Bak"
                                                << "before";
        QTest::addRow("drive gone during the run") << "d:\\Bak"
                                                   << "during";
    }
    void backupDriveNotReady() {
        QFETCH(QString, backupPivot);
        QFETCH(QString, when);
        CoreStack f;
        for (const char* name : {"a.txt", "b.txt", "Sub/c.txt"})
            f.writeFile(QStringLiteral("c/Work/") + QLatin1String(name), name);
        f.writeFile("d/Bak/b.txt.bck", "B old");
        if (backupPivot.startsWith(u'e')) {
            QVERIFY(QDir(f.path("e")).removeRecursively());
            f.writeFile("e", "a file where the drive's folder belongs");
        }
        f.core.AddBrowsedFiles("c:\\Work", {{"a.txt", true}, {"b.txt", true}});
        f.core.AddBrowsedFiles("c:\\Work\\Sub", {{"c.txt", true}});
        f.core.SetOverwriteFiles(OverwriteChoice::Yes);
        f.setPivots("c:\\Work", backupPivot);
        const QByteArray drive = host(f.path("d"));
        const QByteArray away = host(f.path("d-away"));
        bool pulled = false;
        if (when == u"during") {
            f.progress.afterEntry = [&](qsizetype done) {
                if (done == 1)
                    pulled = ::rename(drive.constData(), away.constData()) == 0;
            };
        }
        const TreeSnapshot before = f.snapshot();

        f.core.RunBackup(f.progress);

        if (pulled)
            QCOMPARE(::rename(away.constData(), drive.constData()), 0);
        const TreeSnapshot after = f.snapshot();
        QMap<QByteArray, QByteArray> copies;
        QStringList remaining{"c:\\Work\\a.txt", "c:\\Work\\b.txt", "c:\\Work\\Sub\\c.txt"};
        QStringList messages{destinationMessage()};
        // The copy written before the drive went never got its name there: it is not
        // claimed, and stays in the list.
        if (when == u"during") {
            QVERIFY(pulled);
            messages.prepend(copyFailedMessage(
                "c:\\Work\\a.txt", "the backup folder was moved or removed during the run"));
        }
        QCOMPARE(unexpectedChanges(before, after, copies), QStringList());
        QCOMPARE(leftoverCopies(after), QStringList());
        QCOMPARE(f.remaining(), remaining);
        QCOMPARE(f.messages.texts(), messages);
    }

    // What a run has found (a drive that answered, a folder found or made) it takes for
    // granted while its copies succeed. A change after the first copy is reported exactly
    // as when the run had looked again before every copy, and a run that can go on does.
    void changesAfterTheFirstCopy_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("laterOnesCopied");
        // A copy is named only once the drive holds it, at the run's end: one whose drive
        // or folder went before is not claimed, and stays in the list.
        QTest::addRow("backup drive pulled out")
            << "drive gone"
            << QStringList{copyFailedMessage(
                               "c:\\Work\\a.txt",
                               "the backup folder was moved or removed during the run"),
                           destinationMessage()}
            << false;
        QTest::addRow("backup folder removed") << "folder removed" << QStringList() << true;
        QTest::addRow("a file where the backup folder was")
            << "file for folder"
            << QStringList{copyFailedMessage(
                               "c:\\Work\\a.txt",
                               "the backup folder was moved or removed during the run"),
                           destinationMessage()}
            << false;
        QTest::addRow("source folder renamed")
            << "source gone"
            << QStringList{copyFailedMessage("c:\\Work\\b.txt", "the file no longer exists"),
                           copyFailedMessage("c:\\Work\\c.txt", "the file no longer exists")}
            << false;
    }
    void changesAfterTheFirstCopy() {
        QFETCH(QString, change);
        QFETCH(QStringList, messages);
        QFETCH(bool, laterOnesCopied);
        CoreStack f;
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            f.writeFile(QStringLiteral("c/Work/") + QLatin1String(name), name);
        f.core.AddBrowsedFiles("c:\\Work", {{"a.txt", true}, {"b.txt", true}, {"c.txt", true}});
        f.setPivots("c:\\Work", "d:\\Bak");
        const QByteArray drive = host(f.path("d"));
        const QByteArray away = host(f.path("d-away"));
        f.progress.afterEntry = [&](qsizetype done) {
            if (done != 1)
                return;
            if (change == u"drive gone")
                QCOMPARE(::rename(drive.constData(), away.constData()), 0);
            if (change == u"folder removed" || change == u"file for folder")
                QVERIFY(QDir(f.path("d/Bak")).removeRecursively());
            if (change == u"file for folder")
                f.writeFile("d/Bak", "a file in the way");
            if (change == u"source gone")
                QCOMPARE(::rename(host(f.path("c/Work")).constData(),
                                  host(f.path("c/Gone")).constData()),
                         0);
        };

        f.core.RunBackup(f.progress);

        if (change == u"drive gone")
            QCOMPARE(::rename(away.constData(), drive.constData()), 0);
        QCOMPARE(f.messages.texts(), messages);
        QStringList later{"c:\\Work\\b.txt", "c:\\Work\\c.txt"};
        const bool firstLost = change == u"drive gone" || change == u"file for folder";
        if (firstLost)
            later.prepend("c:\\Work\\a.txt");
        QCOMPARE(f.remaining(), laterOnesCopied ? QStringList() : later);
        QCOMPARE(f.readFile("d/Bak/a.txt.bck"), firstLost ? "<missing>" : "a.txt");
        QCOMPARE(f.readFile("d/Bak/c.txt.bck"), laterOnesCopied ? "c.txt" : "<missing>");
        QCOMPARE(leftoverCopies(f.snapshot()), QStringList());
    }

    // The run holds the folder it copies into open, yet names every copy by its whole
    // path once the drive holds it, at the run's end: after the backup folder has been
    // moved away, no copy lands in the moved folder, and none is claimed that did not get
    // its name. They stay in the list, with one message.
    void backupFolderMovedDuringTheRun() {
        CoreStack f;
        for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"})
            f.writeFile(QStringLiteral("c/Work/Sub/") + QLatin1String(name), name);
        f.core.AddBrowsedFiles(
            "c:\\Work\\Sub", {{"a.txt", true}, {"b.txt", true}, {"c.txt", true}, {"d.txt", true}});
        f.setPivots("c:\\Work", "d:\\Bak");
        f.progress.afterEntry = [&](qsizetype done) {
            if (done == 2)
                QCOMPARE(::rename(host(f.path("d/Bak/Sub")).constData(),
                                  host(f.path("d/Bak/Moved")).constData()),
                         0);
        };

        f.core.RunBackup(f.progress);

        QCOMPARE(f.messages.texts(), QStringList{copyFailedMessage(
                                         "c:\\Work\\Sub\\a.txt and 3 other files",
                                         "the backup folder was moved or removed during the run")});
        QCOMPARE(f.remaining(), (QStringList{"c:\\Work\\Sub\\a.txt", "c:\\Work\\Sub\\b.txt",
                                             "c:\\Work\\Sub\\c.txt", "c:\\Work\\Sub\\d.txt"}));
        QCOMPARE(QDir(f.path("d/Bak/Moved")).entryList(QDir::Files | QDir::Hidden), QStringList());
        QVERIFY(!QFileInfo::exists(f.path("d/Bak/Sub")));
        QCOMPARE(leftoverCopies(f.snapshot()), QStringList());
    }

    // Names that differ only in case from the names on disk: a source text spelt otherwise
    // finds its file, and a backup name that a folder takes in another case is no new name.
    void namesSpeltInAnotherCase() {
        CoreStack f;
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            f.writeFile(QStringLiteral("c/Work/") + QLatin1String(name), name);
        QVERIFY(QDir().mkpath(f.path("d/Bak/C.TXT.BCK")));
        f.core.AddBrowsedFiles("c:\\Work", {{"a.txt", true}, {"B.TXT", true}, {"c.txt", true}});
        f.setPivots("c:\\Work", "d:\\Bak");

        f.core.RunBackup(f.progress);

        QCOMPARE(f.messages.texts(),
                 QStringList{copyFailedMessage(
                     "c:\\Work\\c.txt",
                     "something that is not a file stands where the backup belongs")});
        QCOMPARE(f.remaining(), QStringList{"c:\\Work\\c.txt"});
        QCOMPARE(f.readFile("d/Bak/B.TXT.bck"), QByteArray("b.txt"));
        QCOMPARE(
            QDir(f.path("d/Bak"))
                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase),
            (QStringList{"a.txt.bck", "B.TXT.bck", "C.TXT.BCK"}));
    }

    // With overwriting on, the backups in a folder that the run has found are replaced as
    // when every entry had been looked at from scratch: one spelt in another case under its
    // own name, and each one that cannot be replaced reported with its cause while the
    // entries after it are still copied.
    void overwritingInAFoundFolder() {
        CoreStack f;
        for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt", "f.txt"})
            f.writeFile(QStringLiteral("c/Work/") + QLatin1String(name), QByteArray(name) + " new");
        f.writeFile("d/Bak/b.txt.bck", "b old");
        f.writeFile("d/Bak/C.TXT.BCK", "c old");
        f.writeFile("d/Bak/d.txt.bck", "d old");
        QCOMPARE(::chmod(host(f.path("d/Bak/d.txt.bck")).constData(), 0444), 0);
        QVERIFY(QDir().mkpath(f.path("d/Bak/e.txt.bck")));
        f.writeFile("d/Bak/f.txt.bck", "f old");
        f.core.AddBrowsedFiles("c:\\Work", {{"a.txt", true},
                                            {"b.txt", true},
                                            {"c.txt", true},
                                            {"d.txt", true},
                                            {"e.txt", true},
                                            {"f.txt", true}});
        f.core.SetOverwriteFiles(OverwriteChoice::Yes);
        f.setPivots("c:\\Work", "d:\\Bak");
        const TreeSnapshot before = f.snapshot();

        f.core.RunBackup(f.progress);

        const QMap<QByteArray, QByteArray> copies{{"d/Bak/a.txt.bck", bytesHash("a.txt new")},
                                                  {"d/Bak/b.txt.bck", bytesHash("b.txt new")},
                                                  {"d/Bak/C.TXT.BCK", bytesHash("c.txt new")},
                                                  {"d/Bak/f.txt.bck", bytesHash("f.txt new")}};
        QCOMPARE(unexpectedChanges(before, f.snapshot(), copies), QStringList());
        QCOMPARE(leftoverCopies(f.snapshot()), QStringList());
        QCOMPARE(
            f.messages.texts(),
            (QStringList{
                copyFailedMessage("c:\\Work\\d.txt", "the existing backup may not be written"),
                copyFailedMessage("c:\\Work\\e.txt", "something that is not a file stands where "
                                                     "the backup belongs")}));
        QCOMPARE(f.remaining(), (QStringList{"c:\\Work\\d.txt", "c:\\Work\\e.txt"}));
    }

    // A FIFO, a device and a folder where a file was selected. None is copied, the backup
    // in place is kept, and neither the FIFO nor the device is ever opened.
    void nonFilesGivenAsFiles_data() {
        QTest::addColumn<QString>("kind");
        QTest::addRow("FIFO") << "fifo";
        QTest::addRow("FIFO with a writer waiting") << "fifo with writer";
        QTest::addRow("character device") << "device";
        QTest::addRow("link to a FIFO") << "link to fifo";
        QTest::addRow("folder") << "folder";
    }
    void nonFilesGivenAsFiles() {
        QFETCH(QString, kind);
        CoreStack f;
        f.writeFile("c/Work/ok.txt", "ok");
        f.writeFile("d/Bak/thing.bck", "the backup of a file once called thing");
        const QByteArray thing = host(f.path("c/Work/thing"));
        const QByteArray fifo = host(f.path("e/fifo"));
        if (kind.startsWith(u"fifo")) {
            QCOMPARE(::mkfifo(thing.constData(), 0644), 0);
        } else if (kind == u"link to fifo") {
            QCOMPARE(::mkfifo(fifo.constData(), 0644), 0);
            QCOMPARE(::symlink(fifo.constData(), thing.constData()), 0);
        } else if (kind == u"device") {
            if (::mknod(thing.constData(), S_IFCHR | 0644, makedev(1, 3)) != 0) {
                const QByteArray reason =
                    "cannot make a device node: " + QByteArray(std::strerror(errno));
                QSKIP(reason.constData());
            }
        } else {
            QCOMPARE(::mkdir(thing.constData(), 0755), 0);
        }
        // A writer that waits for a reader, as a program talking through the FIFO would.
        pid_t writer = -1;
        if (kind == u"fifo with writer") {
            writer = ::fork();
            QVERIFY(writer >= 0);
            if (writer == 0) {
                ::open(thing.constData(), O_WRONLY);
                ::_exit(0);
            }
        }
        const auto stopWriter = qScopeGuard([&] {
            if (writer > 0) {
                ::kill(writer, SIGKILL);
                ::waitpid(writer, nullptr, 0);
            }
        });
        OpenWatch opened;
        QVERIFY(opened.watch(f.path(kind == u"link to fifo" ? "e/fifo" : "c/Work/thing")));
        f.core.AddBrowsedFiles("c:\\Work", {{"thing", true}, {"ok.txt", true}});
        f.core.SetOverwriteFiles(OverwriteChoice::Yes);
        f.setPivots("c:\\Work", "d:\\Bak");
        const TreeSnapshot before = f.snapshot();

        f.core.RunBackup(f.progress);

        const TreeSnapshot after = f.snapshot();
        if (kind != u"folder")
            QVERIFY2(!opened.sawOpen(), "the run opened something that is no file");
        QCOMPARE(unexpectedChanges(before, after, {{"d/Bak/ok.txt.bck", bytesHash("ok")}}),
                 QStringList());
        QCOMPARE(leftoverCopies(after), QStringList());
        QCOMPARE(f.remaining(), QStringList{"c:\\Work\\thing"});
        QCOMPARE(f.messages.texts(),
                 QStringList{copyFailedMessage("c:\\Work\\thing", "it is not a file")});
    }

    // Source and target are one file, however the texts reach it: the file stays intact
    // and the entry counts as a failed copy.
    void sourceAndTargetTheSameFile_data() {
        QTest::addColumn<QString>("backupPivot");
        QTest::addColumn<QString>("setUp"); // how the backup side reaches the source
        QTest::addRow("both pivots the same") << "c:\\Work"
                                              << "";
        QTest::addRow("backup pivot in other case") << "C:\\WORK"
                                                    << "";
        QTest::addRow("backup pivot with doubled backslashes") << "c:\\\\Work\\\\"
                                                               << "";
        QTest::addRow("a drive whose folder is the source folder") << "w:"
                                                                   << "";
        QTest::addRow("hard link as the backup") << "d:\\Bak"
                                                 << "hard link";
        QTest::addRow("link to the source as the backup") << "d:\\Bak"
                                                          << "link to source";
        QTest::addRow("source is a link to the backup") << "d:\\Bak"
                                                        << "source links to backup";
    }
    void sourceAndTargetTheSameFile() {
        QFETCH(QString, backupPivot);
        QFETCH(QString, setUp);
        CoreStack f({{'c', "c"}, {'d', "d"}, {'w', "c/Work"}});
        const QByteArray source = host(f.path("c/Work/a.txt"));
        const QByteArray backup = host(f.path("d/Bak/a.txt"));
        QVERIFY(QDir().mkpath(f.path("d/Bak")));
        if (setUp == u"source links to backup") {
            f.writeFile("d/Bak/a.txt", "precious");
            QCOMPARE(::symlink(backup.constData(), source.constData()), 0);
        } else {
            f.writeFile("c/Work/a.txt", "precious");
        }
        if (setUp == u"hard link")
            QCOMPARE(::link(source.constData(), backup.constData()), 0);
        else if (setUp == u"link to source")
            QCOMPARE(::symlink(source.constData(), backup.constData()), 0);
        f.core.AddBrowsedFiles("c:\\Work", {{"a.txt", true}});
        f.core.DisableExtension();
        f.core.SetOverwriteFiles(OverwriteChoice::Yes);
        f.setPivots("c:\\Work", backupPivot);
        const TreeSnapshot before = f.snapshot();

        f.core.RunBackup(f.progress);

        const TreeSnapshot after = f.snapshot();
        QCOMPARE(unexpectedChanges(before, after, {}), QStringList());
        QCOMPARE(hostFileBytes(QFile::decodeName(source)), QByteArray("precious"));
        QCOMPARE(leftoverCopies(after), QStringList());
        QCOMPARE(f.remaining(), QStringList{"c:\\Work\\a.txt"});
        QCOMPARE(f.messages.texts(),
                 QStringList{copyFailedMessage("c:\\Work\\a.txt",
                                               "the file and its backup are the same file")});
    }

    // A full selection of 32,767 entries whose last copies fail because the backup drive
    // runs out of room: everything before is copied, every failure is reported, and
    // exactly the failed entries stay selected, in order.
    void fullSelectionWhoseLastCopiesFail_data() {
        // Each copy takes one file and one page of the tmpfs; the drive holds some dozens
        // fewer than the selection.
        const qint64 page = ::sysconf(_SC_PAGESIZE);
        const qint64 fewer = MaxSelectedCount - 40;
        QTest::addColumn<QByteArray>("tmpfsOptions");
        QTest::addRow("files run out") << QStringLiteral("size=%1,nr_inodes=%2")
                                              .arg(2 * MaxSelectedCount * page)
                                              .arg(fewer)
                                              .toLatin1();
        QTest::addRow("space runs out") << QStringLiteral("size=%1").arg(fewer * page).toLatin1();
    }
    void fullSelectionWhoseLastCopiesFail() {
        QFETCH(QByteArray, tmpfsOptions);
        CoreStack f;
        TARNWICK_MOUNT_OR_SKIP(small, tmpfs, f.path("d"), tmpfsOptions);
        QVERIFY(QDir().mkpath(f.path("c/Work")));
        QList<FileListRow> rows;
        QStringList sources;
        for (int i = 0; i < MaxSelectedCount; ++i) {
            const QString name = QStringLiteral("f%1.txt").arg(i, 5, 10, QLatin1Char('0'));
            QFile file(f.path("c/Work/") + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(name.toLatin1()), name.size());
            rows.append({name, true});
            sources.append("c:\\Work\\" + name);
        }
        f.core.AddBrowsedFiles("c:\\Work", rows);
        QCOMPARE(f.core.state().SelectedCount, qint16(MaxSelectedCount));
        f.setPivots("c:\\Work", "d:\\Bak");

        f.core.RunBackup(f.progress);

        const qsizetype copied = f.core.state().DList.size();
        const qsizetype failed = MaxSelectedCount - copied;
        QVERIFY2(failed > 0 && copied > 32000, qPrintable(QStringLiteral("%1 copied").arg(copied)));
        QCOMPARE(f.remaining(), sources.mid(copied));
        QCOMPARE(f.core.state().SelectedCount, qint16(failed));
        QStringList full;
        for (const QString& source : sources.mid(copied))
            full.append(copyFailedMessage(source, "the backup drive is full"));
        QCOMPARE(f.messages.texts(), full);
        QCOMPARE(f.window.stepsStartingWith("NumBCKLbl").constLast(),
                 "NumBCKLbl " + NumberText(copied));
        for (qsizetype i = 0; i < copied; ++i) {
            QCOMPARE(f.core.state().DList.at(i), "d:\\Bak\\" + rows.at(i).name + ".bck");
            if (i % 1000 == 0 || i == copied - 1)
                QCOMPARE(f.readFile("d/Bak/" + rows.at(i).name + ".bck"),
                         rows.at(i).name.toLatin1());
        }
        const QStringList written =
            QDir(f.path("d/Bak"))
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        QCOMPARE(written.size(), copied);
        QCOMPARE(leftoverCopies(f.snapshot()), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestRunFaults)
#include "test_run_faults.moc"
