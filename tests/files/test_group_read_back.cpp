// A group's copies read back after its sync, several asked for from the drive at once ahead
// of the one compared: each is still compared with its own file, so exactly the copy that
// differs is refused whatever the window; the bytes compared reach the group's whole; and a
// stop that comes while copies ahead are asked for refuses the copy being compared and every
// one after it, the ones before still equal.

#include "files/copy/group_sync.h"
#include "tests/support/held_source_drive.h"
#include "tests/support/host_bytes.h"
#include "tests/support/pattern_bytes.h"
#include "tests/support/sizes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tarnwick;

namespace {

constexpr int Copies = 6;
constexpr int HeldWaitMs = 20000;

// A group of copies on the drive of folder, synced whole and read back; each copy a nameless
// file beside its target.
struct Group {
    explicit Group(const QString& folder)
        : folder(folder) {
        sync.readBack = true;
        GroupSync::Drive& drive = sync.drives.emplace_back();
        drive.fd = ::open(host(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        drive.written = true;
    }
    ~Group() {
        // The copies go before the drive's folder does.
        sync.copies.clear();
        ::close(sync.drives.front().fd);
    }

    // Stages a copy that holds copyBytes, of the file source (held open for the read back).
    bool add(const QString& source, const QByteArray& copyBytes) {
        FileDescriptor file(::open(host(folder).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0644));
        FileDescriptor held(::open(host(source).constData(), O_RDONLY | O_CLOEXEC));
        struct stat status;
        if (file.get() < 0 || held.get() < 0 || ::fstat(held.get(), &status) != 0)
            return false;
        if (::write(file.get(), copyBytes.constData(), std::size_t(copyBytes.size())) !=
            copyBytes.size())
            return false;
        const QByteArray target = host(folder + QStringLiteral("/copy%1").arg(sync.copies.size()));
        StagedCopy staged(std::move(file), {}, target, status, false);
        staged.holdSource(std::move(held));
        sync.toCompare += staged.size();
        sync.copies.push_back({.staged = std::move(staged), .drive = 0});
        return true;
    }

    // What became of each copy: "equal", or the outcome that refused it.
    QStringList outcomes() const {
        QStringList found;
        for (const GroupSync::Copy& copy : sync.copies) {
            if (!copy.refused)
                found.append(QStringLiteral("equal"));
            else if (copy.refused->outcome == CopyOutcome::ReadBackDiffers)
                found.append(QStringLiteral("differs at %1").arg(copy.refused->differsAt));
            else if (copy.refused->outcome == CopyOutcome::Stopped)
                found.append(QStringLiteral("stopped"));
            else
                found.append(QStringLiteral("outcome %1").arg(int(copy.refused->outcome)));
        }
        return found;
    }

    QString folder;
    GroupSync sync;
};

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class TestGroupReadBack : public QObject {
    Q_OBJECT

private slots:
    void refusesExactlyTheCopyThatDiffers_data() {
        QTest::addColumn<qsizetype>("windowCopies");
        QTest::addColumn<qint64>("windowBytes");
        QTest::addColumn<int>("differing");
        const qint64 wide = qint64(32) * MiB;
        QTest::newRow("all in the window, first differs") << qsizetype(128) << wide << 0;
        QTest::newRow("all in the window, one between differs") << qsizetype(128) << wide << 3;
        QTest::newRow("all in the window, last differs") << qsizetype(128) << wide << Copies - 1;
        QTest::newRow("two at a time, one between differs") << qsizetype(2) << wide << 2;
        // Each copy is as big as the window's bytes: one asked for at a time, as before.
        QTest::newRow("one at a time by bytes") << qsizetype(128) << qint64(70000) << 4;
    }
    void refusesExactlyTheCopyThatDiffers() {
        QFETCH(qsizetype, windowCopies);
        QFETCH(qint64, windowBytes);
        QFETCH(int, differing);
        QTemporaryDir temp;
        QVERIFY(temp.isValid());
        QVERIFY(QDir(temp.path()).mkpath("src") && QDir(temp.path()).mkpath("bak"));
        Group group(temp.filePath("bak"));
        group.sync.readBackWindow.copies = windowCopies;
        group.sync.readBackWindow.bytes = windowBytes;
        QStringList expected;
        for (int i = 0; i < Copies; ++i) {
            const QByteArray bytes = patternBytes(60000 + i, quint32(i + 1));
            const QString source = temp.filePath(QStringLiteral("src/f%1").arg(i));
            QVERIFY(writeFile(source, bytes));
            QByteArray copy = bytes;
            const qint64 at = 1000 + i;
            if (i == differing)
                copy[at] = char(copy[at] ^ 1);
            QVERIFY(group.add(source, copy));
            expected.append(i == differing ? QStringLiteral("differs at %1").arg(at)
                                           : QStringLiteral("equal"));
        }

        group.sync.run();

        QCOMPARE(group.sync.drives.front().error, 0);
        QCOMPARE(group.outcomes(), expected);
        QCOMPARE(group.sync.compared.load(), group.sync.toCompare);
    }

    // The fourth copy's file is on a drive that holds its reads past its first MiB: the stop
    // comes while that copy is compared, with the copies after it asked for already.
    void stopMidWindow() {
        QTemporaryDir temp;
        QVERIFY(temp.isValid());
        QVERIFY(QDir(temp.path()).mkpath("src") && QDir(temp.path()).mkpath("bak") &&
                QDir(temp.path()).mkpath("held"));
        const qint64 heldSize = 3 * MiB;
        TARNWICK_HELD_SOURCE_OR_SKIP(drive, temp.filePath("held"), QStringLiteral("big.bin"),
                                     heldSize, .holdFrom = MiB);
        constexpr int HeldCopy = 3;
        {
            Group group(temp.filePath("bak"));
            for (int i = 0; i < Copies; ++i) {
                if (i == HeldCopy) {
                    QVERIFY(
                        group.add(drive->filePath(), HeldSourceDrive::expectedBytes(0, heldSize)));
                    continue;
                }
                const QByteArray bytes = patternBytes(50000 + i, quint32(i + 1));
                const QString source = temp.filePath(QStringLiteral("src/f%1").arg(i));
                QVERIFY(writeFile(source, bytes));
                QVERIFY(group.add(source, bytes));
            }
            QVERIFY(group.sync.readBackWindow.copies >= Copies);

            std::thread reading([&group] { group.sync.run(); });
            const bool held = drive->waitUntilHeld(HeldWaitMs);
            group.sync.stop.store(true);
            drive->release();
            reading.join();

            QVERIFY(held);
            QCOMPARE(group.outcomes(),
                     (QStringList{"equal", "equal", "equal", "stopped", "stopped", "stopped"}));
            // The copies that the stop kept from being compared count for nothing.
            QVERIFY(group.sync.compared.load() < group.sync.toCompare);
        }
    }
};

QTEST_GUILESS_MAIN(TestGroupReadBack)
#include "test_group_read_back.moc"
