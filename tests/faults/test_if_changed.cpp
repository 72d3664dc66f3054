// Backing up only what changed: with OverwriteChoice::IfChanged an existing backup that
// matches its file (size, modification time to what the drive keeps, permission bits where
// it keeps them) is not written at all and counts as backed up; any other is replaced as
// with overwriting on. Run onto a folder of the temporary directory (which keeps times to
// the nanosecond) and onto exFAT and FAT32 sticks (FUSE; times to 2 s, no permission bits).
// Each case is met twice in a run, by a file that goes the careful way (the first of its
// folder) and by one whose folder the run has found already.

#include "tests/support/core_stack.h"
#include "tests/support/stick_file_system.h"

#include <QTest>

#include <optional>

#include <fcntl.h>
#include <sys/stat.h>

using namespace tarnwick;

namespace {

enum class BackupDrive { Folder, ExFat, Fat32 };
enum class Expected { Current, Replaced, New, ReadOnlyKept };

// The time of every source: an odd second and a part of one, which FAT cannot keep.
constexpr time_t SourceSeconds = 1700000001;
constexpr long SourceNanoseconds = 250000000;

// The backup that stands before the run, relative to its source.
struct OldBackup {
    bool exists = true;
    qsizetype sizeChange = 0; // bytes more than the source
    qint64 nanosecondsLater = 0;
    mode_t mode = 0644;
    bool folderGone = false; // neither the backup nor its folder exists
    mode_t sourceMode = 0644;
};

bool setTimes(const QString& path, qint64 nanosecondsLater) {
    constexpr qint64 second = 1000000000;
    const qint64 nanoseconds = SourceNanoseconds + nanosecondsLater;
    // Whole seconds rounded down, so that the rest is never negative.
    const qint64 seconds =
        nanoseconds >= 0 ? nanoseconds / second : -((-nanoseconds - 1) / second) - 1;
    const timespec time{SourceSeconds + time_t(seconds), long(nanoseconds - seconds * second)};
    const timespec times[2] = {time, time};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

bool writeFile(const QString& path, const QByteArray& bytes, mode_t mode, qint64 nanosecondsLater) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    // Permission bits first, as a copy sets them: a FUSE driver may stamp the file anew on
    // a change of them. A stick keeps none, and some of its drivers refuse the call.
    ::chmod(QFile::encodeName(path).constData(), mode);
    return setTimes(path, nanosecondsLater);
}

std::optional<timespec> modified(const QString& path) {
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return info.st_mtim;
}

// The stick mounted as the backup drive d:, or none for a folder; none with a reason where
// this machine cannot mount the stick.
std::unique_ptr<StickFileSystem> backupDrive(BackupDrive drive, const CoreStack& f,
                                             QByteArray* reason) {
    if (drive == BackupDrive::Folder)
        return nullptr;
    return StickFileSystem::mount(drive == BackupDrive::ExFat ? StickFormat::ExFat
                                                              : StickFormat::Fat32,
                                  f.path("d"), 40, reason);
}

} // namespace

Q_DECLARE_METATYPE(BackupDrive)
Q_DECLARE_METATYPE(OldBackup)
Q_DECLARE_METATYPE(Expected)

class TestIfChanged : public QObject {
    Q_OBJECT

private slots:
    void existingBackups_data() {
        QTest::addColumn<BackupDrive>("drive");
        QTest::addColumn<OldBackup>("old");
        QTest::addColumn<Expected>("expected");
        constexpr qint64 second = 1000000000;
        struct Case {
            const char* name;
            OldBackup old;
            Expected onFolder;
            Expected onStick;
        };
        const Case cases[] = {
            {"same size and time", {}, Expected::Current, Expected::Current},
            {"other size", {true, -1}, Expected::Replaced, Expected::Replaced},
            {"same size, 3 s older",
             {true, 0, -3 * second},
             Expected::Replaced,
             Expected::Replaced},
            // FAT keeps times to 2 s: a second apart is as near as such a drive tells.
            {"same size, 1 s later", {true, 0, second}, Expected::Replaced, Expected::Current},
            {"same size, 1 ns apart", {true, 0, 1}, Expected::Replaced, Expected::Current},
            {"backup newer than its file",
             {true, 0, 86400 * second},
             Expected::Replaced,
             Expected::Replaced},
            {"other permission bits", {true, 0, 0, 0600}, Expected::Replaced, Expected::Current},
            {"no backup", {false}, Expected::New, Expected::New},
            {"backup folder gone", {false, 0, 0, 0644, true}, Expected::New, Expected::New},
        };
        for (const Case& c : cases) {
            QTest::addRow("folder, %s", c.name) << BackupDrive::Folder << c.old << c.onFolder;
            QTest::addRow("exFAT, %s", c.name) << BackupDrive::ExFat << c.old << c.onStick;
            QTest::addRow("FAT32, %s", c.name) << BackupDrive::Fat32 << c.old << c.onStick;
        }
        // A read-only backup is never written: left where it matches, refused where not.
        QTest::addRow("folder, read-only and current")
            << BackupDrive::Folder << OldBackup{true, 0, 0, 0444, false, 0444} << Expected::Current;
        QTest::addRow("folder, read-only and changed")
            << BackupDrive::Folder << OldBackup{true, 1, 0, 0444, false, 0444}
            << Expected::ReadOnlyKept;
    }

    void existingBackups() {
        QFETCH(BackupDrive, drive);
        QFETCH(OldBackup, old);
        QFETCH(Expected, expected);
        CoreStack f;
        QByteArray reason;
        const std::unique_ptr<StickFileSystem> stick = backupDrive(drive, f, &reason);
        if (drive != BackupDrive::Folder && !stick)
            QSKIP(reason.constData());
        const QStringList names{"a.txt", "b.txt"};
        QVERIFY(QDir().mkpath(f.path("c/Work/Sub")));
        QVERIFY(QDir().mkpath(f.path("d/Bak")));
        const QString sourceFolder =
            old.folderGone ? QStringLiteral("c/Work/Sub/") : QStringLiteral("c/Work/");
        const QString backupFolder =
            old.folderGone ? QStringLiteral("d/Bak/Sub/") : QStringLiteral("d/Bak/");
        for (const QString& name : names) {
            const QByteArray source = "new " + name.toUtf8();
            QVERIFY(writeFile(f.path(sourceFolder + name), source, old.sourceMode, 0));
            if (old.exists) {
                // Other bytes, so that a backup written anew shows.
                const QByteArray backup =
                    QByteArray("old " + name.toUtf8())
                        .leftJustified(source.size() + old.sizeChange, '-', true);
                QVERIFY(writeFile(f.path(backupFolder + name + ".bck"), backup, old.mode,
                                  old.nanosecondsLater));
            }
        }
        QMap<QString, std::optional<timespec>> timesBefore;
        for (const QString& name : names)
            timesBefore.insert(name, modified(f.path(backupFolder + name + ".bck")));
        f.core.AddBrowsedFiles(old.folderGone ? "c:\\Work\\Sub" : "c:\\Work",
                               {{"a.txt", true}, {"b.txt", true}});
        f.core.SetOverwriteFiles(OverwriteChoice::IfChanged);
        f.setPivots("c:\\Work", "d:\\Bak");

        const RunReport report = f.core.RunBackup(f.progress);

        const QString backupText =
            old.folderGone ? QStringLiteral("d:\\Bak\\Sub") : QStringLiteral("d:\\Bak");
        QStringList log;
        QStringList remaining;
        for (qsizetype i = 0; i < names.size(); ++i) {
            const QString& name = names[i];
            const QString source = (old.folderGone ? "c:\\Work\\Sub\\" : "c:\\Work\\") + name;
            const QByteArray backup = f.readFile(backupFolder + name + ".bck");
            const QByteArray sourceBytes = "new " + name.toUtf8();
            switch (expected) {
            case Expected::Current:
                QCOMPARE(report.entries.at(i).outcome, EntryOutcome::Current);
                QVERIFY2(backup.startsWith("old "), backup.constData());
                QCOMPARE(modified(f.path(backupFolder + name + ".bck"))->tv_nsec,
                         timesBefore.value(name)->tv_nsec);
                log << source << "------>" + backupText + "->" + name + ".bck is current.";
                break;
            case Expected::Replaced:
            case Expected::New:
                QCOMPARE(report.entries.at(i).outcome, EntryOutcome::Copied);
                QCOMPARE(backup, sourceBytes);
                log << source << "------>" + backupText + "\\" + name + ".bck";
                break;
            case Expected::ReadOnlyKept:
                QCOMPARE(report.entries.at(i).outcome, EntryOutcome::Failed);
                QVERIFY2(backup.startsWith("old "), backup.constData());
                remaining << source;
                break;
            }
        }
        log << QStringLiteral("END ------------------------------------");
        QCOMPARE(f.core.state().BCKList, log);
        QCOMPARE(f.remaining(), remaining);
        if (expected == Expected::ReadOnlyKept)
            QCOMPARE(f.messages.messages().size(), 2);
        else
            QCOMPARE(f.messages.messages().size(), 0);
        // Nothing beside the backups: no temporary copy left.
        QCOMPARE(QDir(f.path(backupFolder)).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 QStringList({"a.txt.bck", "b.txt.bck"}));
    }

    // A second run over a backup made by the program itself finds every backup current, on
    // each drive: the times and bits that a copy takes are those it is compared by.
    void secondRunWritesNothing_data() {
        QTest::addColumn<BackupDrive>("drive");
        QTest::newRow("folder") << BackupDrive::Folder;
        QTest::newRow("exFAT") << BackupDrive::ExFat;
        QTest::newRow("FAT32") << BackupDrive::Fat32;
    }

    void secondRunWritesNothing() {
        QFETCH(BackupDrive, drive);
        CoreStack f;
        QByteArray reason;
        const std::unique_ptr<StickFileSystem> stick = backupDrive(drive, f, &reason);
        if (drive != BackupDrive::Folder && !stick)
            QSKIP(reason.constData());
        const QList<FileListRow> rows{{"a.txt", true}, {"b.txt", true}, {"c.txt", true}};
        QVERIFY(QDir().mkpath(f.path("c/Work")));
        for (const FileListRow& row : rows)
            QVERIFY(
                writeFile(f.path("c/Work/" + row.name), "bytes of " + row.name.toUtf8(), 0640, 0));
        f.setPivots("c:\\Work", "d:\\Bak");
        f.core.AddBrowsedFiles("c:\\Work", rows);
        f.core.SetOverwriteFiles(OverwriteChoice::IfChanged);
        QCOMPARE(f.core.RunBackup(f.progress).count(EntryOutcome::Copied), 3);
        // One file changes, keeping its size and time but not its bytes: only a change of
        // size, time or bits tells, as for rsync and make.
        QVERIFY(writeFile(f.path("c/Work/b.txt"), "BYTES OF b.txt", 0640, 0));
        QVERIFY(writeFile(f.path("c/Work/c.txt"), "bytes of c.txt, longer", 0640, 0));
        const TreeSnapshot before = f.snapshot();

        f.core.AddBrowsedFiles("c:\\Work", rows);
        const RunReport report = f.core.RunBackup(f.progress);

        QCOMPARE(report.count(EntryOutcome::Current), 2);
        QCOMPARE(report.entries.at(2).outcome, EntryOutcome::Copied);
        QCOMPARE(f.readFile("d/Bak/b.txt.bck"), QByteArray("bytes of b.txt"));
        QCOMPARE(f.readFile("d/Bak/c.txt.bck"), QByteArray("bytes of c.txt, longer"));
        QVERIFY(f.remaining().isEmpty());
        QVERIFY(f.messages.messages().isEmpty());
        const TreeSnapshot after = f.snapshot();
        QCOMPARE(after.value("d/Bak/a.txt.bck"), before.value("d/Bak/a.txt.bck"));
    }
};

QTEST_GUILESS_MAIN(TestIfChanged)
#include "test_if_changed.moc"
