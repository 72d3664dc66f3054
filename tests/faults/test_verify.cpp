// Copies read back from the backup drive before they take the backup's name, and backups
// checked against their files, over a FUSE drive (tests/support/bad_drive.h) that stores
// what it is given in a backing folder and reads some of it back wrong: a stick that keeps
// less than it claims (zeros from 64 KiB on) or a bit gone bad. With verify, a copy the drive
// gives back wrong is never named and the old backup stays whole; without, the run calls it
// copied. The drive counts the reads it serves, which shows that a copy is read from the
// drive, not from the page cache that still holds what was written.

#include "tests/support/bad_drive.h"
#include "tests/support/batch_fixture.h"
#include "tests/support/core_stack.h"
#include "tests/support/pattern_bytes.h"
#include "tests/support/run_messages.h"
#include "tests/support/sizes.h"

#include <QTest>

#include <algorithm>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>

using namespace tarnwick;

Q_DECLARE_METATYPE(tarnwick::BadDrive::Mode)
Q_DECLARE_METATYPE(tarnwick::EntryOutcome)

namespace {

// Where a stick that claims more than it keeps stops keeping: 64 KiB.
constexpr qint64 Capacity = 65536;

// Bytes of a source with no zero among them, so a drive that reads zeros past its capacity
// gives back a wrong byte right there.
QByteArray sourceBytes(qsizetype size, quint32 seed) {
    return patternBytes(size, seed).replace('\0', '\x01');
}

// The offset of the first byte where two files part; -1 where they are the same.
qint64 firstDifference(const QByteArray& a, const QByteArray& b) {
    const qsizetype both = std::min(a.size(), b.size());
    const auto [at, unused] = std::mismatch(a.cbegin(), a.cbegin() + both, b.cbegin());
    if (at != a.cbegin() + both)
        return at - a.cbegin();
    return a.size() == b.size() ? -1 : both;
}

// What a drive that works gives back for what the bad drive was given.
QByteArray readBackWrong(BadDrive::Mode mode, qint64 offset, QByteArray bytes) {
    if (mode == BadDrive::Mode::FakeCapacity && bytes.size() > offset)
        bytes.replace(offset, bytes.size() - offset, QByteArray(bytes.size() - offset, '\0'));
    else if (mode == BadDrive::Mode::FlipBit && bytes.size() > offset)
        bytes[offset] = char(bytes[offset] ^ 1);
    return bytes;
}

// What a run may touch, as it is stored: the source drive, and the folder that holds what
// the bad drive was given (not the mount, whose reads are what is tested). Keyed as the
// temporary directory's tree ("d-backing/Bak/a.txt.bck").
TreeSnapshot storedTrees(const DriveTree& f) {
    TreeSnapshot all;
    for (const char* folder : {"c", "d-backing"}) {
        const TreeSnapshot one = snapshotTree(f.path(QLatin1String(folder)));
        for (auto entry = one.cbegin(); entry != one.cend(); ++entry)
            all.insert(QByteArray(folder) + '/' + entry.key(), entry.value());
    }
    return all;
}

// The bytes that the drive served of the copies still under a temporary name (removed or
// left) below a folder of the drive.
qint64 servedOfTemporaries(const BadDrive& drive, const QString& folder) {
    qint64 bytes = 0;
    const QMap<QString, BadDrive::Served> served = drive.served();
    for (auto entry = served.cbegin(); entry != served.cend(); ++entry) {
        if (entry.key().startsWith(folder + u'/' + QLatin1String(TemporaryCopyPrefix)))
            bytes += entry->bytes;
    }
    return bytes;
}

QString readBackDiffersText(const QString& bytePlace) {
    return QStringLiteral("the backup drive gave back other bytes than were written, from byte ") +
           bytePlace + QStringLiteral("; the drive may be failing or smaller than it claims");
}

const QString SourceChangedText =
    QStringLiteral("the file changed while it was copied, so its copy was not kept; back it up "
                   "again once it is no longer being written");

bool setModified(const QString& path, time_t seconds) {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

} // namespace

class TestVerify : public QObject {
    Q_OBJECT

private slots:
    // The drive itself: it stores what it is given and gives back what its mode says, to a
    // reader that opens the file anew; the counts follow a file that is renamed.
    void driveGivesBackWhatItsModeSays_data() {
        QTest::addColumn<BadDrive::Mode>("mode");
        QTest::addColumn<qint64>("offset");
        QTest::newRow("honest") << BadDrive::Mode::Honest << qint64(0);
        QTest::newRow("fake capacity") << BadDrive::Mode::FakeCapacity << Capacity;
        QTest::newRow("flipped bit") << BadDrive::Mode::FlipBit << qint64(1000);
    }
    void driveGivesBackWhatItsModeSays() {
        QFETCH(BadDrive::Mode, mode);
        QFETCH(qint64, offset);
        DriveTree f({{'d', "d"}, {'b', "d-backing"}});
        TARNWICK_BAD_DRIVE_OR_SKIP(drive, f.path("d"), f.path("d-backing"), mode, offset);
        const QByteArray bytes = sourceBytes(200000, 1);
        const QByteArray small = sourceBytes(500, 2);
        f.writeFile("d/x.bin", bytes);
        f.writeFile("d/small.bin", small);
        QCOMPARE(::rename(QFile::encodeName(f.path("d/x.bin")).constData(),
                          QFile::encodeName(f.path("d/y.bin")).constData()),
                 0);
        QVERIFY(drive->resetCounts());

        QCOMPARE(f.readFile("d/y.bin"), readBackWrong(mode, offset, bytes));
        QCOMPARE(f.readFile("d/small.bin"), small);
        QCOMPARE(f.readFile("d-backing/y.bin"), bytes);
        QVERIFY(drive->served(QStringLiteral("y.bin")).bytes >= bytes.size());
        // Renamed as a copy is named: the counts go with the file.
        QCOMPARE(::rename(QFile::encodeName(f.path("d/y.bin")).constData(),
                          QFile::encodeName(f.path("d/z.bin")).constData()),
                 0);
        QVERIFY(drive->served(QStringLiteral("z.bin")).bytes >= bytes.size());
        QCOMPARE(drive->served(QStringLiteral("y.bin")).calls, 0);
        QVERIFY(drive->resetCounts());
        QCOMPARE(drive->served().size(), 0);
    }

    // A copy that the drive gives back wrong, over a good old backup. With verify it is never
    // named: the old backup is as it was, nothing is left beside it, the file stays in the
    // list and the message tells where the drive went wrong; the small file, whose bytes the
    // drive keeps, is copied. Without verify the run calls the copy made, and the backup
    // reads back wrong from where the drive goes wrong: what verify is there for.
    void copyReadBackWrong_data() {
        QTest::addColumn<BadDrive::Mode>("mode");
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<QString>("bytePlace");
        QTest::addColumn<bool>("verify");
        struct Bad {
            const char* name;
            BadDrive::Mode mode;
            qint64 offset;
            const char* bytePlace; // of the byte at offset, as the message gives it
        };
        const Bad drives[] = {{"fake capacity", BadDrive::Mode::FakeCapacity, Capacity, "65,537"},
                              {"flipped bit", BadDrive::Mode::FlipBit, 300000, "300,001"}};
        for (const Bad& bad : drives) {
            QTest::addRow("%s, verify", bad.name)
                << bad.mode << bad.offset << QString(bad.bytePlace) << true;
            QTest::addRow("%s, no verify: named all the same", bad.name)
                << bad.mode << bad.offset << QString(bad.bytePlace) << false;
        }
    }
    void copyReadBackWrong() {
        QFETCH(BadDrive::Mode, mode);
        QFETCH(qint64, offset);
        QFETCH(QString, bytePlace);
        QFETCH(bool, verify);
        CoreStack f({{'c', "c"}, {'d', "d"}});
        f.makeFolder("d-backing/Bak");
        TARNWICK_BAD_DRIVE_OR_SKIP(drive, f.path("d"), f.path("d-backing"), mode, offset);
        const QByteArray big = sourceBytes(MiB, 1);
        const QByteArray small = sourceBytes(1000, 2);
        f.writeFile("c/Work/big.bin", big);
        f.writeFile("c/Work/small.txt", small);
        f.writeFile("d-backing/Bak/big.bin.bck", sourceBytes(300 * 1024, 3));
        f.writeFile("d-backing/Bak/small.txt.bck", "old small");
        f.core.AddBrowsedFiles("c:\\Work", {{"big.bin", true}, {"small.txt", true}});
        f.core.SetOverwriteFiles(OverwriteChoice::Yes);
        f.core.SetVerifyCopies(verify);
        f.setPivots("c:\\Work", "d:\\Bak");
        // A row the user has selected in the list stays in it too when its copy fails.
        f.core.SetMarked(0, true);
        const TreeSnapshot before = storedTrees(f);
        QVERIFY(drive->resetCounts());

        const RunReport report = f.core.RunBackup(f.progress);

        const TreeSnapshot after = storedTrees(f);
        QCOMPARE(report.entries.at(1).outcome, EntryOutcome::Copied);
        QCOMPARE(leftoverCopies(after), QStringList());
        if (verify) {
            QCOMPARE(report.entries.at(0).outcome, EntryOutcome::Failed);
            QCOMPARE(report.entries.at(0).cause, readBackDiffersText(bytePlace));
            QCOMPARE(unexpectedChanges(before, after,
                                       {{"d-backing/Bak/small.txt.bck", bytesHash(small)}}),
                     QStringList());
            QCOMPARE(f.remaining(), QStringList{"c:\\Work\\big.bin"});
            QCOMPARE(f.messages.texts(), QStringList{copyFailedMessage(
                                             "c:\\Work\\big.bin", readBackDiffersText(bytePlace))});
            QCOMPARE(
                f.core.state().BCKList,
                (QStringList{"c:\\Work\\small.txt", "------>d:\\Bak\\small.txt.bck", endLine()}));
            // The copy was read from the drive at least as far as its first wrong byte.
            QVERIFY2(servedOfTemporaries(*drive, "Bak") > offset,
                     qPrintable(QString::number(servedOfTemporaries(*drive, "Bak"))));
        } else {
            QCOMPARE(report.entries.at(0).outcome, EntryOutcome::Copied);
            QCOMPARE(unexpectedChanges(before, after,
                                       {{"d-backing/Bak/big.bin.bck", bytesHash(big)},
                                        {"d-backing/Bak/small.txt.bck", bytesHash(small)}}),
                     QStringList());
            QCOMPARE(f.remaining(), QStringList());
            QCOMPARE(f.messages.texts(), QStringList());
            // The drive holds the new bytes, and gives them back wrong from offset on.
            QCOMPARE(firstDifference(f.readFile("d/Bak/big.bin.bck"), big), offset);
        }
        QCOMPARE(f.readFile("d/Bak/small.txt.bck"), small);
    }

    // On a drive that keeps what it is given, every copy is named; with verify the drive
    // served each copy's bytes once more after they were written (so they were read from it,
    // past the pages of the writes that the page cache still held), without it none. The
    // files are bigger than a page, and one replaces an old backup.
    void readBackReachesTheDrive_data() {
        QTest::addColumn<bool>("verify");
        QTest::newRow("verify") << true;
        QTest::newRow("no verify") << false;
    }
    void readBackReachesTheDrive() {
        QFETCH(bool, verify);
        CoreStack f({{'c', "c"}, {'d', "d"}});
        f.makeFolder("d-backing/Bak");
        TARNWICK_BAD_DRIVE_OR_SKIP(drive, f.path("d"), f.path("d-backing"), BadDrive::Mode::Honest);
        const QMap<QString, QByteArray> files{{"a.bin", sourceBytes(256 * 1024, 1)},
                                              {"b.bin", sourceBytes(256 * 1024 + 1, 2)},
                                              {"c.bin", sourceBytes(3 * 256 * 1024, 3)}};
        for (auto file = files.cbegin(); file != files.cend(); ++file)
            f.writeFile("c/Work/" + file.key(), file.value());
        f.writeFile("d-backing/Bak/b.bin.bck", "old b");
        f.core.AddBrowsedFiles("c:\\Work", {{"a.bin", true}, {"b.bin", true}, {"c.bin", true}});
        f.core.SetOverwriteFiles(OverwriteChoice::Yes);
        f.core.SetVerifyCopies(verify);
        f.setPivots("c:\\Work", "d:\\Bak");
        const TreeSnapshot before = storedTrees(f);
        QVERIFY(drive->resetCounts());

        const RunReport report = f.core.RunBackup(f.progress);

        // Counted before anything else reads the copies through the drive.
        const QMap<QString, BadDrive::Served> served = drive->served();
        QMap<QByteArray, QByteArray> copies;
        for (auto file = files.cbegin(); file != files.cend(); ++file)
            copies.insert("d-backing/Bak/" + file.key().toUtf8() + ".bck", bytesHash(file.value()));
        QCOMPARE(unexpectedChanges(before, storedTrees(f), copies), QStringList());
        QCOMPARE(report.count(EntryOutcome::Copied), 3);
        QCOMPARE(f.remaining(), QStringList());
        QCOMPARE(f.messages.texts(), QStringList());
        for (auto file = files.cbegin(); file != files.cend(); ++file) {
            const BadDrive::Served copy = served.value("Bak/" + file.key() + ".bck");
            const QByteArray said = QStringLiteral("%1: %2 bytes in %3 reads")
                                        .arg(file.key())
                                        .arg(copy.bytes)
                                        .arg(copy.calls)
                                        .toUtf8();
            if (verify)
                QVERIFY2(copy.bytes >= file.value().size(), said.constData());
            else
                QVERIFY2(copy.bytes == 0, said.constData());
        }
    }

    // A file written to while its copy waits to be read back: the copy holds what the file
    // had, the file has other bytes now, and the run tells this from a drive that gives back
    // wrong bytes. The file stays in the list, its old backup as it was; the next file is
    // copied. On a folder of the temporary directory (nameless copies) and on the FUSE drive
    // (temporary files).
    void sourceChangedBeforeItsCopyIsReadBack_data() {
        QTest::addColumn<bool>("fuse");
        QTest::newRow("folder") << false;
        QTest::newRow("FUSE drive") << true;
    }
    void sourceChangedBeforeItsCopyIsReadBack() {
        QFETCH(bool, fuse);
        CoreStack f({{'c', "c"}, {'d', fuse ? "d" : "d-backing"}});
        f.makeFolder("d-backing/Bak");
        std::unique_ptr<BadDrive> drive;
        if (fuse) {
            QByteArray reason;
            drive = BadDrive::mount(f.path("d"), f.path("d-backing"), {}, &reason);
            if (!drive)
                QSKIP(reason.constData());
        }
        const QByteArray first = sourceBytes(100000, 1);
        const QByteArray second = sourceBytes(2000, 2);
        f.writeFile("c/Work/a.bin", first);
        f.writeFile("c/Work/b.bin", second);
        QVERIFY(setModified(f.path("c/Work/a.bin"), 1700000000));
        f.writeFile("d-backing/Bak/a.bin.bck", "old a");
        f.core.AddBrowsedFiles("c:\\Work", {{"a.bin", true}, {"b.bin", true}});
        f.core.SetOverwriteFiles(OverwriteChoice::Yes);
        f.core.SetVerifyCopies(true);
        f.setPivots("c:\\Work", "d:\\Bak");
        QByteArray changed = first;
        changed[50000] = char(changed[50000] ^ 0x40);
        // After a.bin's copy is written, before the run's group is synced and read back at
        // its end: another program writes a byte of the file, same size.
        f.progress.afterEntry = [&](qsizetype done) {
            if (done != 1)
                return;
            f.writeFile("c/Work/a.bin", changed);
            QVERIFY(setModified(f.path("c/Work/a.bin"), 1700000100));
        };
        const TreeSnapshot before = storedTrees(f);

        const RunReport report = f.core.RunBackup(f.progress);

        TreeSnapshot after = storedTrees(f);
        QCOMPARE(report.entries.at(0).outcome, EntryOutcome::Failed);
        QCOMPARE(report.entries.at(0).cause, SourceChangedText);
        QCOMPARE(report.entries.at(1).outcome, EntryOutcome::Copied);
        // The change the test made to a.bin, and the copy of b.bin; nothing else.
        QCOMPARE(after.value("c/Work/a.bin").content, bytesHash(changed));
        after.insert("c/Work/a.bin", before.value("c/Work/a.bin"));
        QCOMPARE(unexpectedChanges(before, after, {{"d-backing/Bak/b.bin.bck", bytesHash(second)}}),
                 QStringList());
        QCOMPARE(f.remaining(), QStringList{"c:\\Work\\a.bin"});
        QCOMPARE(f.messages.texts(),
                 QStringList{copyFailedMessage("c:\\Work\\a.bin", SourceChangedText)});
    }

    // A check reads each backup from its drive and compares it with its file: on the stick
    // that keeps less than it claims, a backup written whole reads back wrong from the stick's
    // capacity on, and the check says so; on an honest drive the same backup is its file's
    // copy. The drive served each backup's bytes, and nothing was written.
    void checkReadsBackupsFromTheDrive_data() {
        QTest::addColumn<BadDrive::Mode>("mode");
        QTest::addColumn<QString>("bigFound");
        QTest::addColumn<EntryOutcome>("bigOutcome");
        QTest::newRow("fake capacity")
            << BadDrive::Mode::FakeCapacity << "differs from its file from byte 65,537"
            << EntryOutcome::Failed;
        QTest::newRow("honest") << BadDrive::Mode::Honest << "is the same as its file"
                                << EntryOutcome::Same;
    }
    void checkReadsBackupsFromTheDrive() {
        QFETCH(BadDrive::Mode, mode);
        QFETCH(QString, bigFound);
        QFETCH(EntryOutcome, bigOutcome);
        CoreStack f({{'c', "c"}, {'d', "d"}});
        f.makeFolder("d-backing/Bak");
        TARNWICK_BAD_DRIVE_OR_SKIP(drive, f.path("d"), f.path("d-backing"), mode, Capacity);
        const QByteArray big = sourceBytes(MiB, 1);
        const QByteArray small = sourceBytes(1000, 2);
        f.writeFile("c/Work/big.bin", big);
        f.writeFile("c/Work/small.txt", small);
        // Written earlier, whole: what the drive was given.
        f.writeFile("d-backing/Bak/big.bin.bck", big);
        f.writeFile("d-backing/Bak/small.txt.bck", small);
        f.core.AddBrowsedFiles("c:\\Work", {{"big.bin", true}, {"small.txt", true}});
        f.setPivots("c:\\Work", "d:\\Bak");
        const TreeSnapshot before = storedTrees(f);
        QVERIFY(drive->resetCounts());

        const BackupComparison compared =
            f.files.CompareBackup("c:\\Work\\big.bin", "d:\\Bak\\big.bin.bck", f.progress);
        QCOMPARE(compared.finding, mode == BadDrive::Mode::Honest ? ComparisonFinding::Same
                                                                  : ComparisonFinding::Differs);
        QCOMPARE(compared.differsAt, mode == BadDrive::Mode::Honest ? -1 : Capacity);
        QVERIFY(drive->served(QStringLiteral("Bak/big.bin.bck")).bytes >= Capacity + 1);
        QVERIFY(drive->resetCounts());

        const RunReport report = f.core.RunCheck(f.progress);

        QCOMPARE(report.entries.at(0).outcome, bigOutcome);
        QCOMPARE(report.entries.at(1).outcome, EntryOutcome::Same);
        QCOMPARE(
            f.core.state().BCKList,
            (QStringList{"Check of the backups in d:\\Bak", "c:\\Work\\big.bin",
                         "------>d:\\Bak->big.bin.bck " + bigFound + '.', "c:\\Work\\small.txt",
                         "------>d:\\Bak->small.txt.bck is the same as its file.", endLine()}));
        QVERIFY(drive->served(QStringLiteral("Bak/big.bin.bck")).bytes >= Capacity + 1);
        QVERIFY(drive->served(QStringLiteral("Bak/small.txt.bck")).bytes >= small.size());
        QCOMPARE(treeChanges(before, storedTrees(f)), QStringList());
        QCOMPARE(f.remaining(), (QStringList{"c:\\Work\\big.bin", "c:\\Work\\small.txt"}));
        QCOMPARE(f.messages.texts(), QStringList());
    }

    // tarnwick-batch --verify onto the stick that keeps less than it claims: the copy that
    // reads back wrong is not made, the old backup is as it was and nothing is beside it, and
    // the program ends with status 1.
    void programVerifyKeepsTheOldBackup() {
        BatchFixture f;
        f.makeFolder("d-backing/Bak");
        TARNWICK_BAD_DRIVE_OR_SKIP(drive, f.path("d"), f.path("d-backing"),
                                   BadDrive::Mode::FakeCapacity, Capacity);
        const QByteArray big = sourceBytes(MiB, 1);
        const QByteArray small = sourceBytes(1000, 2);
        f.writeFile("c/Work/big.bin", big);
        f.writeFile("c/Work/small.txt", small);
        f.writeFile("d-backing/Bak/big.bin.bck", sourceBytes(300 * 1024, 3));
        const TreeSnapshot before = storedTrees(f);

        const BatchResult result =
            f.runWith({"--source-pivot", "c:\\Work", "--backup-pivot", "d:\\Bak", "--overwrite",
                       "--verify", "c:\\Work\\big.bin", "c:\\Work\\small.txt"});

        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(unexpectedChanges(before, storedTrees(f),
                                   {{"d-backing/Bak/small.txt.bck", bytesHash(small)}}),
                 QStringList());
        QVERIFY2(
            result.err.join(u'\n').contains("c:\\Work\\big.bin: " + readBackDiffersText("65,537")),
            qPrintable(result.err.join(u'\n')));
    }

    // tarnwick-batch --check of a backup that the stick gives back wrong: the log says where
    // it differs, the program ends with status 1 and writes nothing.
    void programCheckFindsTheBackupWrong() {
        BatchFixture f;
        f.makeFolder("d-backing/Bak");
        TARNWICK_BAD_DRIVE_OR_SKIP(drive, f.path("d"), f.path("d-backing"),
                                   BadDrive::Mode::FakeCapacity, Capacity);
        const QByteArray big = sourceBytes(MiB, 1);
        f.writeFile("c/Work/big.bin", big);
        f.writeFile("d-backing/Bak/big.bin.bck", big);
        const TreeSnapshot before = storedTrees(f);

        const BatchResult result = f.runWith({"--check", "--source-pivot", "c:\\Work",
                                              "--backup-pivot", "d:\\Bak", "c:\\Work\\big.bin"});

        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(treeChanges(before, storedTrees(f)), QStringList());
        QVERIFY2(result.out.contains(
                     "------>d:\\Bak->big.bin.bck differs from its file from byte 65,537."),
                 qPrintable(result.out.join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(TestVerify)
#include "test_verify.moc"
