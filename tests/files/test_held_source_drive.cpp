// The held source drive that other tests copy from: its one file holds the expected bytes,
// a read stops at the hold until released (or until the hold's timeout), slowed reads
// still give the right bytes, and the drive goes away while a read is held.

#include "tests/support/held_source_drive.h"
#include "tests/support/host_bytes.h"
#include "tests/support/sizes.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimeZone>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tarnwick;

namespace {

// Reads a whole file on a thread of its own, as a copy would, telling how far it got.
class Reader {
public:
    explicit Reader(const QString& path)
        : m_thread([this, file = host(path)] { read(file); }) {}

    qint64 count() const { return m_count; }
    bool finished() const { return m_finished; }
    bool failed() const { return m_failed; }
    // Only once finished.
    const QByteArray& bytes() const { return m_bytes; }

private:
    void read(const QByteArray& file) {
        const int fd = ::open(file.constData(), O_RDONLY | O_CLOEXEC);
        m_failed = fd < 0;
        char buffer[64 * 1024];
        ssize_t got = 0;
        while (fd >= 0 && (got = ::read(fd, buffer, sizeof buffer)) > 0) {
            m_bytes.append(buffer, got);
            m_count += got;
        }
        if (fd >= 0) {
            m_failed = got < 0;
            ::close(fd);
        }
        m_finished = true;
    }

    QByteArray m_bytes;
    std::atomic<qint64> m_count = 0;
    std::atomic<bool> m_finished = false;
    std::atomic<bool> m_failed = false;
    std::jthread m_thread; // last: it joins before the rest goes
};

// Generous: only a broken drive should take this long.
constexpr int LongWaitMs = 60000;

// Whether done() comes true within LongWaitMs. Not QTRY_VERIFY: on failure, that waits
// twice as long again, past the test function's watchdog, and the test would end without
// releasing the hold.
template <typename Done> bool eventually(Done done) {
    const QDeadlineTimer deadline(LongWaitMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(10);
    }
    return true;
}

qint64 fileBytes(const QString& path, qint64 from, qint64 count) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(from))
        return -1;
    const QByteArray bytes = file.read(count);
    return bytes == HeldSourceDrive::expectedBytes(from, bytes.size()) ? bytes.size() : -2;
}

} // namespace

class TestHeldSourceDrive : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QString mountPoint() {
        const QString point = m_dir.filePath(QStringLiteral("source"));
        QDir().mkpath(point);
        return point;
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void servesOneWholeFile() {
        const QString name = QStringLiteral("Große Datei.bin");
        const qint64 size = MiB + 12345;
        TARNWICK_HELD_SOURCE_OR_SKIP(drive, mountPoint(), name, size);

        QCOMPARE(QDir(drive->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{name});
        QCOMPARE(drive->filePath(), drive->path() + u'/' + name);
        struct stat info;
        QCOMPARE(::stat(host(drive->filePath()).constData(), &info), 0);
        QVERIFY(S_ISREG(info.st_mode));
        QCOMPARE(info.st_mode & 07777, mode_t(0644));
        QCOMPARE(qint64(info.st_size), size);
        QCOMPARE(qint64(info.st_blocks), (size + 511) / 512);
        QCOMPARE(qint64(info.st_mtim.tv_sec),
                 QDateTime(QDate(2024, 1, 1), QTime(0, 0), QTimeZone::utc()).toSecsSinceEpoch());

        // Pieces across page bounds and the end, then the whole.
        QCOMPARE(fileBytes(drive->filePath(), 4000, 300), 300);
        QCOMPARE(fileBytes(drive->filePath(), 3 * 4096 + 1, 5 * 4096), 5 * 4096);
        QCOMPARE(fileBytes(drive->filePath(), size - 100, 200), 100);
        QCOMPARE(fileBytes(drive->filePath(), 0, size + 1), size);
        QVERIFY(!drive->isHeld());
    }

    void readerWaitsAtTheHold() {
        const qint64 size = 4 * MiB;
        const qint64 holdFrom = MiB;
        // The test releases the hold; its timeout only ends a test that broke.
        TARNWICK_HELD_SOURCE_OR_SKIP(drive, mountPoint(), QStringLiteral("big.bin"), size,
                                     .holdFrom = holdFrom, .holdTimeoutSeconds = 600);
        QVERIFY(!drive->isHeld());

        Reader reader(drive->filePath());
        const auto releaseOnFailure = qScopeGuard([&] { drive->release(); });
        QVERIFY(drive->waitUntilHeld(LongWaitMs));
        // The kernel reads ahead, so the hold may be met before the reader gets there.
        QVERIFY(eventually([&] { return reader.count() >= holdFrom || reader.finished(); }));
        QVERIFY(!reader.finished());
        QVERIFY(reader.count() < size);
        QVERIFY(drive->isHeld());

        drive->release();
        QVERIFY(eventually([&] { return reader.finished(); }));
        QVERIFY(!reader.failed());
        QCOMPARE(reader.count(), size);
        QVERIFY(reader.bytes() == HeldSourceDrive::expectedBytes(0, size));
    }

    void heldReadGoesOnAfterItsTimeout() {
        const qint64 size = 2 * MiB;
        TARNWICK_HELD_SOURCE_OR_SKIP(drive, mountPoint(), QStringLiteral("big.bin"), size,
                                     .holdFrom = MiB / 2, .holdTimeoutSeconds = 1);

        Reader reader(drive->filePath());
        const auto releaseOnFailure = qScopeGuard([&] { drive->release(); });
        QVERIFY(eventually([&] { return reader.finished(); }));
        QVERIFY(drive->isHeld());
        QVERIFY(!reader.failed());
        QVERIFY(reader.bytes() == HeldSourceDrive::expectedBytes(0, size));
    }

    void slowedReadsGiveTheSameBytes() {
        const qint64 size = 3 * MiB + 777;
        TARNWICK_HELD_SOURCE_OR_SKIP(drive, mountPoint(), QStringLiteral("slow.bin"), size,
                                     .rate = 4 * MiB);
        QCOMPARE(fileBytes(drive->filePath(), MiB + 3, 70000), 70000);
        Reader reader(drive->filePath());
        QVERIFY(eventually([&] { return reader.finished(); }));
        QVERIFY(!reader.failed());
        QVERIFY(reader.bytes() == HeldSourceDrive::expectedBytes(0, size));
        QVERIFY(!drive->isHeld());
    }

    // A test that ends while its copy is held must leave no mount behind and no read
    // waiting.
    void goesAwayWhileAReadIsHeld() {
        const QString point = mountPoint();
        QByteArray reason;
        auto drive = HeldSourceDrive::mount(point, QStringLiteral("big.bin"), 4 * MiB,
                                            {.holdFrom = MiB, .holdTimeoutSeconds = 600}, &reason);
        if (!drive)
            QSKIP(reason.constData());
        QVERIFY(isMountPoint(point));

        Reader reader(drive->filePath());
        const auto releaseOnFailure = qScopeGuard([&] {
            if (drive)
                drive->release();
        });
        QVERIFY(drive->waitUntilHeld(LongWaitMs));
        drive.reset();
        QVERIFY(eventually([&] { return reader.finished(); }));
        QVERIFY(!isMountPoint(point));
    }
};

QTEST_GUILESS_MAIN(TestHeldSourceDrive)
#include "test_held_source_drive.moc"
