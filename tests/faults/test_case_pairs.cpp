// Files whose names differ only in case, backed up in one run by tarnwick-batch: onto a
// folder that tells such names apart (the temporary folder) each keeps a backup of its own;
// onto an exFAT stick, which does not, the first is copied and the others are not, with a
// cause of their own. No backup written in a run is ever taken for another file's, while a
// backup from an earlier run still counts as the copy of a file spelt otherwise.

#include "tests/support/batch_fixture.h"
#include "tests/support/stick_file_system.h"

#include <QMap>

using namespace tarnwick;

namespace {

enum class BackupDrive { Folder, ExFat };

// What the drive holds in d:\Bak (names as on disk, with their bytes), what the run logs,
// what it says on standard error before "Not copied:", what it lists there and its status.
struct PairRun {
    BackupDrive drive = BackupDrive::Folder;
    bool overwrite = false;
    QStringList files;              // names in c:\Work, in the order given
    QMap<QString, QByteArray> old;  // backups in d:\Bak before the run
    QMap<QString, QByteArray> kept; // backups in d:\Bak after it
    QStringList log;                // without END
    QStringList messages;           // the third lines of failed-copy messages, in order
    bool keptMessage = false;       // the message of backups kept with overwriting off
    QStringList notCopied;
    int exitCode = 0;
};

// The bytes of each source: every spelling has its own.
const QMap<QString, QByteArray> Sources{
    {"A.txt", "upper"}, {"a.txt", "lower"}, {"A.TXT", "capitals"}};

QString source(const QString& name) {
    return "c:\\Work\\" + name;
}

QStringList copied(const QString& name, const QString& backup) {
    return {source(name), "------>d:\\Bak\\" + backup};
}

QStringList exists(const QString& name, const QString& backup) {
    return {source(name),
            "------>d:\\Bak->" + backup + " EXISTS!. NOT Copied, Overwrite disabled."};
}

QString replacesOnStick(const QString& name, const QString& owner) {
    return source(name) + ": its backup would replace the backup of " + source(owner) +
           " made in this run; the backup drive does not tell the two names apart.";
}

// A run that copies every file given.
PairRun allCopied(BackupDrive drive, bool overwrite, const QStringList& files,
                  const QMap<QString, QByteArray>& old, const QMap<QString, QByteArray>& kept,
                  const QStringList& log) {
    PairRun run;
    run.drive = drive;
    run.overwrite = overwrite;
    run.files = files;
    run.old = old;
    run.kept = kept;
    run.log = log;
    return run;
}

QStringList withoutLastEmpty(QStringList lines) {
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QMap<QString, QByteArray> backupsIn(const QString& folder) {
    QMap<QString, QByteArray> backups;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            backups.insert(name, file.readAll());
    }
    return backups;
}

} // namespace

Q_DECLARE_METATYPE(PairRun)

class TestCasePairs : public QObject {
    Q_OBJECT

private slots:
    void pairsInOneRun_data() {
        QTest::addColumn<PairRun>("run");
        const auto folder = BackupDrive::Folder;
        const auto exFat = BackupDrive::ExFat;
        const QByteArray old = "old";
        const QStringList bothCopied = copied("A.txt", "A.txt.bck") + copied("a.txt", "a.txt.bck");
        const QMap<QString, QByteArray> both{{"A.txt.bck", "upper"}, {"a.txt.bck", "lower"}};

        // A drive that tells the names apart: a backup for each, whatever the order and
        // whether overwriting is on.
        QTest::newRow("folder, overwriting on")
            << allCopied(folder, true, {"A.txt", "a.txt"}, {}, both, bothCopied);
        QTest::newRow("folder, overwriting off")
            << allCopied(folder, false, {"A.txt", "a.txt"}, {}, both, bothCopied);
        QTest::newRow("folder, small letters first")
            << allCopied(folder, true, {"a.txt", "A.txt"}, {}, both,
                         copied("a.txt", "a.txt.bck") + copied("A.txt", "A.txt.bck"));
        // An old backup spelt as one of them is that one's, also when the other comes first.
        QTest::newRow("folder, old backup, capital first")
            << allCopied(folder, true, {"A.txt", "a.txt"}, {{"A.txt.bck", old}}, both, bothCopied);
        QTest::newRow("folder, old backup, small letters first")
            << allCopied(folder, true, {"a.txt", "A.txt"}, {{"A.txt.bck", old}}, both,
                         copied("a.txt", "a.txt.bck") + copied("A.txt", "A.txt.bck"));
        QTest::newRow("folder, old backup kept, small letters first")
            << PairRun{folder,
                       false,
                       {"a.txt", "A.txt"},
                       {{"A.txt.bck", old}},
                       {{"A.txt.bck", old}, {"a.txt.bck", "lower"}},
                       copied("a.txt", "a.txt.bck") + exists("A.txt", "A.txt.bck"),
                       {},
                       true,
                       {source("A.txt")},
                       1};
        QTest::newRow("folder, three spellings") << allCopied(
            folder, true, {"A.txt", "a.txt", "A.TXT"}, {},
            {{"A.txt.bck", "upper"}, {"a.txt.bck", "lower"}, {"A.TXT.bck", "capitals"}},
            bothCopied + copied("A.TXT", "A.TXT.bck"));
        // A file alone keeps the rule of earlier runs: a backup spelt otherwise is its copy.
        QTest::newRow("folder, one file, old backup spelt otherwise")
            << allCopied(folder, true, {"a.txt"}, {{"A.txt.bck", old}}, {{"A.txt.bck", "lower"}},
                         copied("a.txt", "a.txt.bck"));
        QTest::newRow("folder, one file, old backup spelt otherwise, kept")
            << PairRun{folder,
                       false,
                       {"a.txt"},
                       {{"A.txt.bck", old}},
                       {{"A.txt.bck", old}},
                       exists("a.txt", "a.txt.bck"),
                       {},
                       true,
                       {source("a.txt")},
                       1};

        // A drive that matches the names as one: the first is copied, the second is not and
        // says why; the first's backup stays its own.
        QTest::newRow("exFAT, overwriting on") << PairRun{exFat,
                                                          true,
                                                          {"A.txt", "a.txt"},
                                                          {},
                                                          {{"A.txt.bck", "upper"}},
                                                          copied("A.txt", "A.txt.bck"),
                                                          {replacesOnStick("a.txt", "A.txt")},
                                                          false,
                                                          {source("a.txt")},
                                                          1};
        QTest::newRow("exFAT, overwriting off") << PairRun{exFat,
                                                           false,
                                                           {"A.txt", "a.txt"},
                                                           {},
                                                           {{"A.txt.bck", "upper"}},
                                                           copied("A.txt", "A.txt.bck"),
                                                           {replacesOnStick("a.txt", "A.txt")},
                                                           false,
                                                           {source("a.txt")},
                                                           1};
        QTest::newRow("exFAT, small letters first") << PairRun{exFat,
                                                               true,
                                                               {"a.txt", "A.txt"},
                                                               {},
                                                               {{"a.txt.bck", "lower"}},
                                                               copied("a.txt", "a.txt.bck"),
                                                               {replacesOnStick("A.txt", "a.txt")},
                                                               false,
                                                               {source("A.txt")},
                                                               1};
        QTest::newRow("exFAT, old backup, capital first")
            << PairRun{exFat,
                       true,
                       {"A.txt", "a.txt"},
                       {{"A.txt.bck", old}},
                       {{"A.txt.bck", "upper"}},
                       copied("A.txt", "A.txt.bck"),
                       {replacesOnStick("a.txt", "A.txt")},
                       false,
                       {source("a.txt")},
                       1};
        // The old backup is the copy of the first that meets it, and is replaced under
        // its own name.
        QTest::newRow("exFAT, old backup, small letters first")
            << PairRun{exFat,
                       true,
                       {"a.txt", "A.txt"},
                       {{"A.txt.bck", old}},
                       {{"A.txt.bck", "lower"}},
                       copied("a.txt", "a.txt.bck"),
                       {replacesOnStick("A.txt", "a.txt")},
                       false,
                       {source("A.txt")},
                       1};
        // Kept backups were not written by the run: both find the old one, as before.
        QTest::newRow("exFAT, old backup kept")
            << PairRun{exFat,
                       false,
                       {"A.txt", "a.txt"},
                       {{"A.txt.bck", old}},
                       {{"A.txt.bck", old}},
                       exists("A.txt", "A.txt.bck") + exists("a.txt", "a.txt.bck"),
                       {},
                       true,
                       {source("A.txt"), source("a.txt")},
                       1};
        QTest::newRow("exFAT, three spellings")
            << PairRun{exFat,
                       true,
                       {"A.txt", "a.txt", "A.TXT"},
                       {},
                       {{"A.txt.bck", "upper"}},
                       copied("A.txt", "A.txt.bck"),
                       {replacesOnStick("a.txt", "A.txt"), replacesOnStick("A.TXT", "A.txt")},
                       false,
                       {source("a.txt"), source("A.TXT")},
                       1};
    }
    void pairsInOneRun() {
        QFETCH(PairRun, run);
        BatchFixture f;
        QVERIFY(f.isValid());
        std::unique_ptr<StickFileSystem> stick;
        if (run.drive == BackupDrive::ExFat) {
            QByteArray reason;
            stick = StickFileSystem::mount(StickFormat::ExFat, f.path("d"), 40, &reason);
            if (!stick)
                QSKIP(reason.constData());
        }
        for (const QString& name : std::as_const(run.files))
            f.writeFile("c/Work/" + name, Sources.value(name));
        QVERIFY(QDir().mkpath(f.path("d/Bak")));
        for (auto it = run.old.cbegin(); it != run.old.cend(); ++it)
            f.writeFile("d/Bak/" + it.key(), it.value());
        f.overwrite = run.overwrite;

        const BatchResult result = f.run(run.files);

        QVERIFY(result.finished);
        QCOMPARE(backupsIn(f.path("d/Bak")), run.kept);
        QCOMPARE(withoutLastEmpty(result.out),
                 run.log + QStringList{"END ------------------------------------"});
        QStringList err;
        for (const QString& cause : std::as_const(run.messages))
            err << "Error copying files, files not copied."
                << "Copying of directories is not allowed, only files are allowed." << cause;
        if (run.keptMessage)
            err << "At least one destination file exists and overwrite function "
                << "is disabled. The affected files are not copied."
                << "Disable overwrite function to copy the files. Click on \"Yes\" "
                << "under \"Overwrite Files?\" options.";
        if (!run.notCopied.isEmpty())
            err << "Not copied:" << run.notCopied;
        QCOMPARE(withoutLastEmpty(result.err), err);
        QCOMPARE(result.exitCode, run.exitCode);
    }
};

QTEST_GUILESS_MAIN(TestCasePairs)
#include "test_case_pairs.moc"
