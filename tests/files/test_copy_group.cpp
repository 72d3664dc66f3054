// A run's copies between their writing and their names: none is named before its group
// has been synced, outcomes come in the order the copies were staged, and a group that
// ends without a commit leaves nothing behind.

#include "files/copy/copy_group.h"
#include "files/copy/leftover_copies.h"
#include "files/copy/write_copy.h"
#include "tests/support/host_bytes.h"
#include "tests/support/pattern_bytes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

using namespace tarnwick;

Q_DECLARE_METATYPE(tarnwick::CopyMethod)

namespace {

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The names in a folder, hidden ones too, sorted.
QStringList namesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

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

} // namespace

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
};

QTEST_GUILESS_MAIN(TestCopyGroup)
#include "test_copy_group.moc"
