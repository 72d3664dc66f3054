// A saved job that knows its backup drive by what it is: run by tarnwick-batch over ext4
// and exFAT images on loop devices, mounted on one folder and then another, under other
// letters, it finds its drive each time; with the drive away, or another stick at its
// folder and letter, it writes nothing anywhere and says which drive to plug in. Skipped
// without root, loop devices, FUSE or the file system tools.

#include "core/saved_job.h"
#include "files/drives/volume_identity.h"
#include "files/job_volumes.h"
#include "tests/support/batch_fixture.h"
#include "tests/support/power_cut_drive.h"
#include "tests/support/sizes.h"
#include "tests/support/tree_snapshot.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace tarnwick;

Q_DECLARE_METATYPE(tarnwick::DriveFileSystem)

namespace {

const QString Label = QStringLiteral("MY STICK");

// A fresh file system with the label in an image file of the folder; what failed in *reason.
bool makeLabelledImage(DriveFileSystem fileSystem, const QString& image, QByteArray* reason) {
    QFile file(image);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || !file.resize(16 * MiB)) {
        *reason = "cannot make the image file";
        return false;
    }
    file.close();
    return fileSystem == DriveFileSystem::Ext4
               ? runToolOk(QStringLiteral("mkfs.ext4"), {"-q", "-F", "-L", Label, image}, reason)
               : runToolOk(QStringLiteral("mkfs.exfat"), {"-L", Label, image}, reason);
}

// Two sticks of one kind and label, told apart only by their UUIDs, mounted in turn on the
// folders of a temporary tree (c: is the home of the files), their images elsewhere.
class TwoSticks : public BatchFixture {
public:
    explicit TwoSticks(DriveFileSystem fileSystem)
        : m_fileSystem(fileSystem) {}

    bool make(QByteArray* reason) {
        return makeLabelledImage(m_fileSystem, image(0), reason) &&
               makeLabelledImage(m_fileSystem, image(1), reason);
    }
    QString image(int stick) const {
        return m_images.filePath(QStringLiteral("stick%1.img").arg(stick));
    }

    std::unique_ptr<MountedImage> mount(int stick, const QString& folder,
                                        QByteArray* reason) const {
        return MountedImage::mount(m_fileSystem, image(stick), path(folder), false, reason);
    }

    // Runs tarnwick-batch on the job with the drives given.
    BatchResult runJob(const QString& drives) {
        settings.insert(QStringLiteral("TARNWICK_DRIVES"), drives);
        return runWith({"--job", path("work.job")});
    }

private:
    DriveFileSystem m_fileSystem;
    QTemporaryDir m_images;
};

QString lines(const QStringList& list) {
    return list.join(u'\n');
}

} // namespace

class TestJobVolumes : public QObject {
    Q_OBJECT

private slots:
    void jobFindsItsStickAndNoOther_data() {
        QTest::addColumn<DriveFileSystem>("fileSystem");
        QTest::newRow("ext4") << DriveFileSystem::Ext4;
        QTest::newRow("exFAT") << DriveFileSystem::ExFatFuse;
    }
    void jobFindsItsStickAndNoOther() {
        QFETCH(DriveFileSystem, fileSystem);
        if (const QByteArray why = powerCutDriveUnavailable(fileSystem); !why.isEmpty())
            QSKIP(why.constData());
        TwoSticks f(fileSystem);
        QVERIFY(f.isValid());
        QByteArray reason;
        QVERIFY2(f.make(&reason), reason.constData());
        f.writeFile("c/Work/a.txt", "A");
        f.writeFile("c/Work/Sub/b.txt", "B");
        const QString home = QStringLiteral("c=") + f.path("c");

        // Saved while the stick is mounted on m1, as d:.
        QString drives = home + QStringLiteral(";d=") + f.path("m1");
        {
            const auto stick = f.mount(0, "m1", &reason);
            QVERIFY2(stick, reason.constData());
            QVERIFY(QDir().mkpath(f.path("m1/Bak")));
            QString warning;
            const std::optional<DriveTable> table = DriveTable::parse(drives, &warning);
            QVERIFY2(table, qPrintable(warning));
            SavedJob job{{"c:\\Work\\a.txt", "c:\\Work\\Sub\\b.txt"},
                         "c:\\Work",
                         "d:\\Bak",
                         ".bck",
                         OverwriteChoice::Yes,
                         false,
                         {},
                         {}};
            job = withPivotVolumes(job, *table, MountedVolumes::current());
            QVERIFY(!job.sourceVolume); // the home of the files is no volume
            QVERIFY(job.backupVolume);
            QCOMPARE(job.backupVolume->label, Label);
            QVERIFY(!job.backupVolume->uuid.isEmpty());
            QCOMPARE(job.backupVolume->folder, QStringLiteral("\\Bak"));
            f.writeFile("work.job", jobText(job));
            QVERIFY(stick->unmount(&reason));
        }

        // Another stick of the same label at the same folder and letter: a job that knew
        // its drive by the letter alone would write onto it.
        {
            const auto other = f.mount(1, "m1", &reason);
            QVERIFY2(other, reason.constData());
            QVERIFY(QDir().mkpath(f.path("m1/Bak")));
            const TreeSnapshot before = snapshotTree(f.path());
            const BatchResult result = f.runJob(drives);
            QVERIFY(result.finished);
            QCOMPARE(treeChanges(before, snapshotTree(f.path())), QStringList());
            QCOMPARE(result.exitCode, 1);
            QVERIFY2(lines(result.err).contains("The backup drive " + Label + " is not plugged in"),
                     qPrintable(lines(result.err)));
            QVERIFY(other->unmount(&reason));
        }

        // Mounted on another folder, under another letter, an empty folder at d:.
        {
            const auto stick = f.mount(0, "m2", &reason);
            QVERIFY2(stick, reason.constData());
            QVERIFY(QDir().mkpath(f.path("m1")));
            const BatchResult result =
                f.runJob(home + QStringLiteral(";d=%1;e=%2").arg(f.path("m1"), f.path("m2")));
            QVERIFY(result.finished);
            QVERIFY2(result.exitCode == 0, qPrintable(lines(result.err)));
            QCOMPARE(f.readFile("m2/Bak/a.txt.bck"), QByteArray("A"));
            QCOMPARE(f.readFile("m2/Bak/Sub/b.txt.bck"), QByteArray("B"));
            QVERIFY(QDir(f.path("m1")).isEmpty());
            QVERIFY(stick->unmount(&reason));
        }

        // Away: nothing written anywhere, the drive named by its label.
        {
            const TreeSnapshot before = snapshotTree(f.path());
            const BatchResult result = f.runJob(drives);
            QVERIFY(result.finished);
            QCOMPARE(result.exitCode, 1);
            QVERIFY2(lines(result.err).contains("The backup drive " + Label + " is not plugged in"),
                     qPrintable(lines(result.err)));
            QCOMPARE(treeChanges(before, snapshotTree(f.path())), QStringList());
        }

        // Its own drive back, at the old folder and letter, without the pivot's folder: an
        // error, and no folder made for it.
        {
            const auto stick = f.mount(0, "m1", &reason);
            QVERIFY2(stick, reason.constData());
            QVERIFY(QDir(f.path("m1/Bak")).removeRecursively());
            const TreeSnapshot before = snapshotTree(f.path());
            const BatchResult result = f.runJob(drives);
            QVERIFY(result.finished);
            QCOMPARE(result.exitCode, 1);
            QVERIFY2(
                lines(result.err).contains("The folder \\Bak is not on the backup drive " + Label),
                qPrintable(lines(result.err)));
            QCOMPARE(treeChanges(before, snapshotTree(f.path())), QStringList());
            QVERIFY(stick->unmount(&reason));
        }
    }

    // In the default table, volumes take letters in the order of their folders: with
    // another stick mounted before it, the job's stick has another letter, which the job
    // follows.
    void jobFollowsItsStickToAnotherLetter_data() { jobFindsItsStickAndNoOther_data(); }
    void jobFollowsItsStickToAnotherLetter() {
        QFETCH(DriveFileSystem, fileSystem);
        if (const QByteArray why = powerCutDriveUnavailable(fileSystem); !why.isEmpty())
            QSKIP(why.constData());
        TwoSticks f(fileSystem);
        QVERIFY(f.isValid());
        QByteArray reason;
        QVERIFY2(f.make(&reason), reason.constData());
        const QStringList roots{f.path("media")};
        const auto table = [&] {
            QFile mounts(QStringLiteral("/proc/self/mounts"));
            return mounts.open(QIODevice::ReadOnly)
                       ? DriveTable::defaultTable(f.path("c"), mounts.readAll(), roots)
                       : DriveTable();
        };

        SavedJob job{{"c:\\a.txt"}, "c:", "d:\\Bak", ".bck", OverwriteChoice::Yes, false, {}, {}};
        {
            const auto stick = f.mount(0, "media/b", &reason);
            QVERIFY2(stick, reason.constData());
            QVERIFY(QDir().mkpath(f.path("media/b/Bak")));
            QCOMPARE(table().pathTextForHostPath(f.path("media/b/Bak")), QStringLiteral("d:\\Bak"));
            job = withPivotVolumes(job, table(), MountedVolumes::current());
            QVERIFY(job.backupVolume);
            QVERIFY(!job.sourceVolume);
            QVERIFY(stick->unmount(&reason));
        }
        const auto other = f.mount(1, "media/a", &reason);
        QVERIFY2(other, reason.constData());
        const auto stick = f.mount(0, "media/b", &reason);
        QVERIFY2(stick, reason.constData());
        const ResolvedJob resolved = resolvePivotVolumes(job, table(), MountedVolumes::current());
        const SavedJob* found = std::get_if<SavedJob>(&resolved);
        QVERIFY(found);
        QCOMPARE(found->backupPivot, QStringLiteral("e:\\Bak"));
        QCOMPARE(found->sourcePivot, QStringLiteral("c:"));
        QCOMPARE(found->files, job.files);
    }
};

QTEST_GUILESS_MAIN(TestJobVolumes)
#include "test_job_volumes.moc"
