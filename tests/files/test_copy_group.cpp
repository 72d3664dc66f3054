// A run's copies between their writing and their names: none is named before its group
// has been synced, outcomes come in the order the copies were staged, and a group that
// ends without a commit leaves nothing behind.

#include "files/copy/copy_group.h"
#include "files/copy/leftover_copies.h"
#include "files/copy/write_copy.h"
#include "tests/support/file_bytes.h"
#include "tests/support/host_bytes.h"
#include "tests/support/pattern_bytes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tarnwick;

Q_DECLARE_METATYPE(tarnwick::CopyMethod)
Q_DECLARE_METATYPE(tarnwick::CopyOutcome)

namespace {

// Three sources, and a backup folder that holds an old backup of the second.
struct Folders {
    Folders() {
        QVERIFY(QDir(temp.path()).mkpath("src"));
        QVERIFY(QDir(temp.path()).mkpath("bak"));
        for (int i = 0; i < 3; ++i)
            writeFile(source(i), patternBytes(5000 + i, quint32(i + 1)));
        writeFile(target(1), "old backup");
    }
    QString source(int i) const { return temp.filePath(QStringLiteral("src/f%1").arg(i)); }
    QString target(int i) const { return temp.filePath(QStringLiteral("bak/f%1.bck").arg(i)); }
    QString backups() const { return temp.filePath("bak"); }

    QTemporaryDir temp;
};

constexpr qint64 NoByteLimit = std::numeric_limits<qint64>::max();

// What happens to a copy between its writing and its reading back.
enum class Change {
    None,
    SourceTouched, // its file gets another modification time, its bytes stay
    SourceWritten, // a byte of its file is written, the size stays
    SourceCut,     // its file is cut short
    CopyWritten,   // a byte of the copy on the drive is not what was written
};

// The byte of the copy that CopyWritten changes.
constexpr qint64 ChangedByte = 3000;

bool setModified(const QString& path, time_t seconds) {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

// Flips a bit of the byte at offset of a file, in place.
bool flipByte(const QString& path, qint64 offset) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) || !file.seek(offset))
        return false;
    char byte = 0;
    if (!file.getChar(&byte) || !file.seek(offset))
        return false;
    return file.putChar(char(byte ^ 0x10));
}

} // namespace

Q_DECLARE_METATYPE(Change)

class TestCopyGroup : public QObject {
    Q_OBJECT

private slots:
    void copiesAreNamedOnlyAfterTheirGroupsSync_data() {
        QTest::addColumn<CopyMethod>("method");
        QTest::addRow("nameless files") << CopyMethod::Best;
        QTest::addRow("temporary files") << CopyMethod::TemporaryFile;
    }
    void copiesAreNamedOnlyAfterTheirGroupsSync() {
        QFETCH(CopyMethod, method);
        Folders f;
        CopyGroup group({3, NoByteLimit});
        for (int i = 0; i < 3; ++i) {
            const HostCopyResult staged =
                stageHostCopy(group, host(f.source(i)), host(f.target(i)), method);
            QCOMPARE(staged.outcome, CopyOutcome::Copied);
            QVERIFY(staged.pending);
        }
        QVERIFY(group.isFull());
        // Written, not named: the old backup stands as it was, no new name exists.
        QCOMPARE(readFile(f.target(1)), QByteArray("old backup"));
        QStringList named = namesIn(f.backups());
        named.removeIf([](const QString& name) { return name.startsWith(TemporaryCopyPrefix); });
        QCOMPARE(named, QStringList{"f1.bck"});

        // The first commit starts the group's sync; the names wait for it to end.
        QCOMPARE(group.commit().size(), 0);
        QCOMPARE(readFile(f.target(1)), QByteArray("old backup"));
        // The next one names the group; their outcomes come once the names are synced.
        QCOMPARE(group.commit().size(), 0);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(readFile(f.target(i)), readFile(f.source(i)));
        const QList<HostCopyResult> settled = group.finish();
        QCOMPARE(settled.size(), 3);
        for (const HostCopyResult& copy : settled)
            QCOMPARE(copy.outcome, CopyOutcome::Copied);
        QCOMPARE(namesIn(f.backups()), (QStringList{"f0.bck", "f1.bck", "f2.bck"}));
    }

    // Each outcome is told once, in the order the copies were staged, whatever group it
    // fell in: one that failed at its name keeps its place among the others.
    void outcomesComeInTheOrderOfStaging() {
        Folders f;
        CopyGroup group({2, NoByteLimit});
        QList<HostCopyResult> settled;
        const QString blocked = f.temp.filePath("bak/blocked.bck");
        for (int i = 0; i < 3; ++i) {
            const QString target = i == 1 ? blocked : f.target(i);
            QCOMPARE(stageHostCopy(group, host(f.source(i)), host(target), CopyMethod::Best,
                                   TargetName::Free)
                         .outcome,
                     CopyOutcome::Copied);
            if (i == 1) // taken by a folder after the copy was written: it cannot be named
                QVERIFY(QDir().mkdir(blocked));
            if (group.isFull())
                settled += group.commit();
        }
        settled += group.finish();
        QCOMPARE(settled.size(), 3);
        QCOMPARE(settled[0].outcome, CopyOutcome::Copied);
        QCOMPARE(settled[1].outcome, CopyOutcome::BackupNotFile);
        QCOMPARE(settled[2].outcome, CopyOutcome::Copied);
        QCOMPARE(readFile(f.target(2)), readFile(f.source(2)));
    }

    // A group that ends before its commit (the run stops, the program is ended) names
    // nothing and leaves no file behind: the old backup stands as it was.
    void groupEndedBeforeItsCommitLeavesNothing_data() {
        copiesAreNamedOnlyAfterTheirGroupsSync_data();
    }
    void groupEndedBeforeItsCommitLeavesNothing() {
        QFETCH(CopyMethod, method);
        Folders f;
        {
            CopyGroup group;
            for (int i = 0; i < 3; ++i)
                QCOMPARE(stageHostCopy(group, host(f.source(i)), host(f.target(i)), method).outcome,
                         CopyOutcome::Copied);
        }
        QCOMPARE(namesIn(f.backups()), QStringList{"f1.bck"});
        QCOMPARE(readFile(f.target(1)), QByteArray("old backup"));
    }

    void groupIsFullAtItsByteLimit() {
        Folders f;
        CopyGroup group({100, 6000});
        QCOMPARE(stageHostCopy(group, host(f.source(0)), host(f.target(0))).outcome,
                 CopyOutcome::Copied);
        QVERIFY(!group.isFull());
        QCOMPARE(stageHostCopy(group, host(f.source(1)), host(f.target(1))).outcome,
                 CopyOutcome::Copied);
        QVERIFY(group.isFull());
    }

    // Copies read back before they are named (a run with verify): each is compared with its
    // file as the file is now, so a file written to since its copy began is told apart from a
    // copy that the drive gave back wrong, and a file only touched is still copied whole.
    // A copy that is not named leaves the old backup as it was and nothing beside it.
    void readBackNamesOnlyWhatComparesEqual_data() {
        QTest::addColumn<CopyMethod>("method");
        QTest::addColumn<Change>("change");
        QTest::addColumn<CopyOutcome>("expected");
        QTest::addColumn<qint64>("differsAt");
        const struct {
            const char* name;
            CopyMethod method;
        } methods[] = {{"nameless file", CopyMethod::Best},
                       {"temporary file", CopyMethod::TemporaryFile}};
        for (const auto& m : methods) {
            QTest::addRow("%s, nothing changed", m.name)
                << m.method << Change::None << CopyOutcome::Copied << qint64(-1);
            QTest::addRow("%s, file touched", m.name)
                << m.method << Change::SourceTouched << CopyOutcome::Copied << qint64(-1);
            QTest::addRow("%s, file written", m.name)
                << m.method << Change::SourceWritten << CopyOutcome::SourceChanged << qint64(-1);
            QTest::addRow("%s, file cut short", m.name)
                << m.method << Change::SourceCut << CopyOutcome::SourceChanged << qint64(-1);
        }
        // Only a temporary file has a name through which the test reaches the copy.
        QTest::addRow("temporary file, copy read back wrong")
            << CopyMethod::TemporaryFile << Change::CopyWritten << CopyOutcome::ReadBackDiffers
            << ChangedByte;
    }
    void readBackNamesOnlyWhatComparesEqual() {
        QFETCH(CopyMethod, method);
        QFETCH(Change, change);
        QFETCH(CopyOutcome, expected);
        QFETCH(qint64, differsAt);
        Folders f;
        const QByteArray source = readFile(f.source(1));
        QVERIFY(setModified(f.source(1), 1700000000));
        CopyGroup group({10, NoByteLimit}, {}, true);
        QVERIFY(group.readsBack());
        QCOMPARE(stageHostCopy(group, host(f.source(1)), host(f.target(1)), method).outcome,
                 CopyOutcome::Copied);

        switch (change) {
        case Change::None:
            break;
        case Change::SourceTouched:
            QVERIFY(setModified(f.source(1), 1700000100));
            break;
        case Change::SourceWritten:
            QVERIFY(flipByte(f.source(1), 100));
            QVERIFY(setModified(f.source(1), 1700000100));
            break;
        case Change::SourceCut:
            QVERIFY(QFile::resize(f.source(1), 2000));
            break;
        case Change::CopyWritten: {
            QStringList temporaries = namesIn(f.backups());
            temporaries.removeIf(
                [](const QString& name) { return !name.startsWith(TemporaryCopyPrefix); });
            QCOMPARE(temporaries.size(), 1);
            QVERIFY(flipByte(f.backups() + u'/' + temporaries.first(), ChangedByte));
            break;
        }
        }
        const QList<HostCopyResult> settled = group.finish();

        QCOMPARE(settled.size(), 1);
        QCOMPARE(settled.first().outcome, expected);
        QCOMPARE(qint64(settled.first().differsAt), differsAt);
        QCOMPARE(readFile(f.target(1)),
                 expected == CopyOutcome::Copied ? source : QByteArray("old backup"));
        QCOMPARE(namesIn(f.backups()), QStringList{"f1.bck"});
    }
};

QTEST_GUILESS_MAIN(TestCopyGroup)
#include "test_copy_group.moc"
