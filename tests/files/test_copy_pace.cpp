// A run's follower and the copies of big files: they move in pieces that tell it how far
// they are, and a stop between pieces discards the copy and leaves the old backup whole.

#include "files/host_file_services.h"
#include "tests/support/drive_tree.h"
#include "tests/support/pattern_bytes.h"
#include "tests/support/recording_progress.h"
#include "tests/support/sizes.h"
#include "tests/support/source_list.h"

#include <QDir>
#include <QtTest>

using namespace tarnwick;

namespace {

// The names in a folder, hidden ones too, sorted.
QStringList namesIn(const QString& folder) {
    QStringList names = QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    return names;
}

} // namespace

class TestCopyPace : public QObject {
    Q_OBJECT

private slots:
    void stopBetweenPiecesDiscardsTheCopy_data() {
        QTest::addColumn<bool>("oldBackup");
        QTest::newRow("new backup") << false;
        QTest::newRow("over an old backup") << true;
    }

    void stopBetweenPiecesDiscardsTheCopy() {
        QFETCH(bool, oldBackup);
        DriveTree tree({{'c', "c"}, {'d', "d"}});
        QVERIFY(tree.isValid());
        const QByteArray big = patternBytes(12 * MiB, 7);
        tree.writeFile(QStringLiteral("c/big.bin"), big);
        if (oldBackup)
            tree.writeFile(QStringLiteral("d/big.bin.bck"), "the old backup");
        HostFileServices files(tree.table());
        RecordingProgress progress;
        progress.stopWhen = [&] { return progress.bytesWrittenSoFar > 0; };

        SourceList sources;
        const std::unique_ptr<CopySession> session =
            files.StartRun(progress, CopyCheck::None, sources);
        const CopyResult copy =
            session->Copy({QStringLiteral("c:\\big.bin"), QStringLiteral("d:\\big.bin.bck")});
        const QList<CopyResult> settled = session->Finish();

        QCOMPARE(int(copy.cause), int(CopyCause::Stopped));
        QVERIFY(progress.bytesWrittenSoFar > 0);
        QVERIFY(progress.bytesWrittenSoFar < big.size());
        QVERIFY(settled.isEmpty());
        // Nothing of the stopped copy is left: no partial file, no temporary one.
        QCOMPARE(namesIn(tree.path(QStringLiteral("d"))),
                 oldBackup ? QStringList{QStringLiteral("big.bin.bck")} : QStringList{});
        if (oldBackup)
            QCOMPARE(tree.readFile(QStringLiteral("d/big.bin.bck")), QByteArray("the old backup"));
    }

    // A big file tells the follower how far it is as it goes, and comes out whole.
    void bigFileReportsItsBytesAsItGoes() {
        DriveTree tree({{'c', "c"}, {'d', "d"}});
        QVERIFY(tree.isValid());
        const QByteArray big = patternBytes(12 * MiB, 9);
        tree.writeFile(QStringLiteral("c/big.bin"), big);
        HostFileServices files(tree.table());
        RecordingProgress progress;
        qsizetype asked = 0;
        progress.stopWhen = [&] {
            ++asked;
            return false;
        };

        SourceList sources;
        const std::unique_ptr<CopySession> session =
            files.StartRun(progress, CopyCheck::None, sources);
        const CopyResult copy =
            session->Copy({QStringLiteral("c:\\big.bin"), QStringLiteral("d:\\big.bin.bck")});
        const QList<CopyResult> settled = session->Finish();

        QVERIFY(copy.copied());
        QCOMPARE(settled.size(), 1);
        QVERIFY(settled.first().copied());
        QCOMPARE(tree.readFile(QStringLiteral("d/big.bin.bck")), big);
        QVERIFY(progress.bytesWrittenSoFar > 0);
        QVERIFY(progress.bytesWrittenSoFar <= big.size());
        QVERIFY(asked > 0);
    }

    // A file that fits one piece is written in one go: the follower is neither told of its
    // bytes nor asked, so a stop waits for the next entry.
    void smallFileIsNeverStoppedMidway() {
        DriveTree tree({{'c', "c"}, {'d', "d"}});
        QVERIFY(tree.isValid());
        const QByteArray small = patternBytes(200 * 1024, 3);
        tree.writeFile(QStringLiteral("c/small.bin"), small);
        HostFileServices files(tree.table());
        RecordingProgress progress;
        progress.stopWhen = [] { return true; };

        SourceList sources;
        const std::unique_ptr<CopySession> session =
            files.StartRun(progress, CopyCheck::None, sources);
        const CopyResult copy =
            session->Copy({QStringLiteral("c:\\small.bin"), QStringLiteral("d:\\small.bin.bck")});
        session->Finish();

        QVERIFY(copy.copied());
        QCOMPARE(progress.bytesWrittenSoFar, qint64(0));
        QCOMPARE(tree.readFile(QStringLiteral("d/small.bin.bck")), small);
    }
};

QTEST_GUILESS_MAIN(TestCopyPace)
#include "test_copy_pace.moc"
