// Copies written several at once: what became of them is told in the order they were given,
// whatever order they end in; copies of one target are named in their order; a stop drops
// what has not begun and cuts a big copy short; and copies in flight that end without
// finish() leave every old backup whole.

#include "files/copy/copies_in_flight.h"
#include "tests/support/file_bytes.h"
#include "tests/support/held_source_drive.h"
#include "tests/support/host_bytes.h"
#include "tests/support/pattern_bytes.h"
#include "tests/support/recording_progress.h"
#include "tests/support/sizes.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <limits>
#include <memory>
#include <optional>

using namespace tarnwick;

namespace {

constexpr qint64 NoByteLimit = std::numeric_limits<qint64>::max();

QList<CopyOutcome> outcomesOf(const QList<HostCopyResult>& results) {
    QList<CopyOutcome> outcomes;
    for (const HostCopyResult& result : results)
        outcomes.append(result.outcome);
    return outcomes;
}

// Sources src/f0 … and a backup folder bak, with a big file served by a FUSE drive whose
// reads past its first MiB wait until the test lets them go.
struct Folders {
    explicit Folders(int files) {
        QVERIFY(QDir(temp.path()).mkpath("src"));
        QVERIFY(QDir(temp.path()).mkpath("bak"));
        QVERIFY(QDir(temp.path()).mkpath("held"));
        for (int i = 0; i < files; ++i)
            writeFile(source(i), patternBytes(3000 + i, quint32(i + 1)));
    }
    QString source(int i) const { return temp.filePath(QStringLiteral("src/f%1").arg(i)); }
    QString target(int i) const { return temp.filePath(QStringLiteral("bak/f%1.bck").arg(i)); }
    QString backups() const { return temp.filePath("bak"); }

    // The held drive's big file, or empty where FUSE is not to be had here (reason).
    QString heldFile(QByteArray* reason) {
        held = HeldSourceDrive::mount(temp.filePath("held"), QStringLiteral("big.bin"), 3 * MiB,
                                      {.holdFrom = MiB, .holdTimeoutSeconds = 60}, reason);
        return held ? held->filePath() : QString();
    }

    QTemporaryDir temp;
    std::unique_ptr<HeldSourceDrive> held; // goes before the folder that holds it
};

CopiesInFlight::Copy copyOf(const QString& source, const QString& target) {
    return {host(source), host(target), TargetName::Unknown};
}

} // namespace

class TestCopiesInFlight : public QObject {
    Q_OBJECT

private slots:
    // Whether a run's copies wait on their drives' answers: by stretches of 8 copies, where
    // more than half of one took over 0.7 ms of calls.
    void answerPace_data() {
        QTest::addColumn<int>("fast");
        QTest::addColumn<int>("slow");
        QTest::addColumn<int>("slowMicroseconds");
        QTest::addColumn<bool>("isSlow");
        QTest::newRow("a local disk, 60 µs") << 8 << 0 << 0 << false;
        QTest::newRow("sshfs on the loopback, 1.5 ms") << 0 << 8 << 1500 << true;
        QTest::newRow("a network volume, 10 round trips of 10 ms") << 0 << 8 << 100000 << true;
        QTest::newRow("a busy machine: a few slow") << 5 << 3 << 20000 << false;
        QTest::newRow("fewer than a stretch") << 0 << 7 << 100000 << false;
        QTest::newRow("a slow disk, 0.5 ms") << 0 << 8 << 500 << false;
    }
    void answerPace() {
        QFETCH(int, fast);
        QFETCH(int, slow);
        QFETCH(int, slowMicroseconds);
        QFETCH(bool, isSlow);
        AnswerPace pace;
        for (int i = 0; i < slow; ++i)
            pace.noteCopy(std::chrono::microseconds(slowMicroseconds));
        for (int i = 0; i < fast; ++i)
            pace.noteCopy(std::chrono::microseconds(60));
        QCOMPARE(pace.isSlow(), isSlow);
    }

    // What TARNWICK_COPIES_IN_FLIGHT asks for; anything else is the default.
    void flightRuleFromTheEnvironment_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("lanes");
        QTest::addColumn<bool>("always");
        QTest::newRow("unset") << QByteArray() << FlightRule::DefaultLanes << false;
        QTest::newRow("one at a time") << QByteArray("1") << 1 << false;
        QTest::newRow("four from the first copy") << QByteArray("4") << 4 << true;
        QTest::newRow("the most") << QByteArray("64") << 64 << true;
        QTest::newRow("too many") << QByteArray("65") << FlightRule::DefaultLanes << false;
        QTest::newRow("none") << QByteArray("0") << FlightRule::DefaultLanes << false;
        QTest::newRow("no number") << QByteArray("many") << FlightRule::DefaultLanes << false;
    }
    void flightRuleFromTheEnvironment() {
        QFETCH(QByteArray, value);
        QFETCH(int, lanes);
        QFETCH(bool, always);
        const QByteArray name("TARNWICK_COPIES_IN_FLIGHT");
        const auto restore = qScopeGuard([&] { qunsetenv(name.constData()); });
        if (value.isNull())
            qunsetenv(name.constData());
        else
            qputenv(name.constData(), value);
        const FlightRule rule = FlightRule::fromEnvironment();
        QCOMPARE(rule.lanes, lanes);
        QCOMPARE(rule.always, always);
    }

    // The first copy waits in its source while the others, one of them failing, are named:
    // nothing is told until the first has ended, and then each outcome in its place.
    void outcomesComeInTheOrderGiven() {
        Folders f(8);
        QByteArray reason;
        const QString big = f.heldFile(&reason);
        if (big.isEmpty())
            QSKIP(reason.constData());
        QVERIFY(QFile::remove(f.source(3)));
        RecordingProgress progress;
        CopiesInFlight flight(4, {1, NoByteLimit}, false, progress);
        flight.add(copyOf(big, f.target(0)));
        for (int i = 1; i < 8; ++i)
            flight.add(copyOf(f.source(i), f.target(i)));
        QVERIFY(f.held->waitUntilHeld(10000));
        // Groups of one copy each: a lane names a copy when it takes up its next, so with
        // four copies in three free lanes one is named.
        const auto anyNamed = [&] {
            for (int i = 1; i < 8; ++i) {
                if (QFile::exists(f.target(i)))
                    return true;
            }
            return false;
        };
        QTRY_VERIFY(anyNamed());
        QCOMPARE(flight.takeSettled().size(), 0);

        f.held->release();
        QList<HostCopyResult> results = flight.takeSettled();
        results += flight.finish();
        QList<CopyOutcome> expected(8, CopyOutcome::Copied);
        expected[3] = CopyOutcome::SourceNotFile;
        QCOMPARE(outcomesOf(results), expected);
        QCOMPARE(readFile(f.target(0)), HeldSourceDrive::expectedBytes(0, 3 * MiB));
        for (int i : {1, 2, 4, 7})
            QCOMPARE(readFile(f.target(i)), readFile(f.source(i)));
        QVERIFY(!QFile::exists(f.target(3)));
    }

    // A file listed twice is copied twice onto one target: the later copy is the one that
    // stays, even where the earlier one takes longer and other lanes are free.
    void copiesOfOneTargetAreNamedInTheirOrder() {
        Folders f(8);
        QByteArray reason;
        const QString big = f.heldFile(&reason);
        if (big.isEmpty())
            QSKIP(reason.constData());
        RecordingProgress progress;
        CopiesInFlight flight(4, {1, NoByteLimit}, false, progress);
        flight.add(copyOf(big, f.target(0)));
        QVERIFY(f.held->waitUntilHeld(10000));
        flight.add(copyOf(f.source(1), f.target(0)));
        for (int i = 2; i < 8; ++i)
            flight.add(copyOf(f.source(i), f.target(i)));
        f.held->release();
        QCOMPARE(outcomesOf(flight.finish()), QList<CopyOutcome>(8, CopyOutcome::Copied));
        QCOMPARE(readFile(f.target(0)), readFile(f.source(1)));
    }

    // Asked to stop while the one lane waits in a big copy and more copies wait for it: the
    // big copy stops between its pieces, the others are never begun, and every old backup
    // stays as it was, with nothing left beside it.
    void stopDropsTheCopiesNotBegun() {
        Folders f(4);
        QByteArray reason;
        const QString big = f.heldFile(&reason);
        if (big.isEmpty())
            QSKIP(reason.constData());
        for (int i = 0; i < 4; ++i)
            writeFile(f.target(i), "old backup " + QByteArray::number(i));
        RecordingProgress progress;
        progress.stopWhen = [&] {
            f.held->release();
            return true;
        };
        CopiesInFlight flight(1, {8, NoByteLimit}, false, progress);
        flight.add(copyOf(big, f.target(0)));
        QVERIFY(f.held->waitUntilHeld(10000));
        for (int i = 1; i < 4; ++i)
            flight.add(copyOf(f.source(i), f.target(i)));
        QCOMPARE(outcomesOf(flight.finish()), QList<CopyOutcome>(4, CopyOutcome::Stopped));
        for (int i = 0; i < 4; ++i)
            QCOMPARE(readFile(f.target(i)), "old backup " + QByteArray::number(i));
        QCOMPARE(namesIn(f.backups()), QStringList({"f0.bck", "f1.bck", "f2.bck", "f3.bck"}));
    }

    // Copies in flight that end without finish(), as when the run ends by an error, are
    // discarded: no new backup, every old one whole, no file beside them.
    void endedWithoutFinishLeavesOldBackups() {
        Folders f(6);
        for (int i = 0; i < 3; ++i)
            writeFile(f.target(i), "old backup " + QByteArray::number(i));
        RecordingProgress progress;
        {
            CopiesInFlight flight(2, {8, NoByteLimit}, false, progress);
            for (int i = 0; i < 6; ++i)
                flight.add(copyOf(f.source(i), f.target(i)));
        }
        for (int i = 0; i < 3; ++i)
            QCOMPARE(readFile(f.target(i)), "old backup " + QByteArray::number(i));
        QCOMPARE(namesIn(f.backups()), QStringList({"f0.bck", "f1.bck", "f2.bck"}));
    }
};

QTEST_GUILESS_MAIN(TestCopiesInFlight)
#include "test_copies_in_flight.moc"
