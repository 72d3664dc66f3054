#include "files/copy/read_ahead.h"
#include "files/copy/source_pace.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tarnwick;
using namespace std::chrono_literals;

namespace {

constexpr qint64 FileSize = 64 * 1024;

// Whether every page of the file's first bytes (of all of it, with -1) is in the page cache.
bool inMemory(const QByteArray& path, qint64 bytes = -1) {
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status;
    ::fstat(fd, &status);
    if (bytes >= 0)
        status.st_size = std::min<off_t>(status.st_size, bytes);
    void* const map = ::mmap(nullptr, std::size_t(status.st_size), PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED)
        return false;
    const long page = ::sysconf(_SC_PAGESIZE);
    std::vector<unsigned char> pages(std::size_t((status.st_size + page - 1) / page));
    const bool known = ::mincore(map, std::size_t(status.st_size), pages.data()) == 0;
    ::munmap(map, std::size_t(status.st_size));
    if (!known)
        return false;
    for (const unsigned char resident : pages) {
        if (!(resident & 1))
            return false;
    }
    return true;
}

void dropFromMemory(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

bool becomesInMemory(const QByteArray& path, qint64 bytes = -1) {
    QDeadlineTimer deadline(10s);
    while (!inMemory(path, bytes)) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(5);
    }
    return true;
}

} // namespace

class TestReadAhead : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // count files of FileSize on the disk and out of memory; skips where the temporary
    // folder keeps files only in memory.
    QList<QByteArray> coldFiles(int count) {
        QList<QByteArray> paths;
        for (int i = 0; i < count; ++i) {
            const QByteArray path = QFile::encodeName(m_dir.filePath(QStringLiteral("f%1").arg(i)));
            QFile file(QString::fromLocal8Bit(path));
            if (!file.open(QIODevice::WriteOnly) ||
                file.write(QByteArray(FileSize, char('a' + i % 26))) != FileSize)
                return {};
            file.close();
            dropFromMemory(path);
            paths.append(path);
        }
        return paths;
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // Whether a run's copies are found to come from a disk: by stretches of 32, where more
    // than half of one were slower than a copy from memory.
    void sourcePace_data() {
        QTest::addColumn<int>("fast");
        QTest::addColumn<int>("slow");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<int>("fastMicroseconds");
        QTest::addColumn<int>("slowMicroseconds");
        QTest::addColumn<bool>("isSlow");
        constexpr qint64 Small = 4096;
        constexpr qint64 Big = qint64(100) << 20;
        QTest::newRow("small files from memory") << 32 << 0 << Small << 15 << 0 << false;
        QTest::newRow("small files from a disk") << 0 << 32 << Small << 0 << 300 << true;
        QTest::newRow("a busy machine: a quarter slow") << 24 << 8 << Small << 15 << 5000 << false;
        QTest::newRow("half slow") << 16 << 16 << Small << 15 << 300 << false;
        QTest::newRow("most slow") << 15 << 17 << Small << 15 << 300 << true;
        QTest::newRow("fewer than a stretch") << 0 << 31 << Small << 0 << 300 << false;
        QTest::newRow("big files from memory, 4 GB/s") << 32 << 0 << Big << 25000 << 0 << false;
        QTest::newRow("big files from a disk, 200 MB/s") << 0 << 32 << Big << 0 << 500000 << true;
    }
    void sourcePace() {
        QFETCH(int, fast);
        QFETCH(int, slow);
        QFETCH(qint64, bytes);
        QFETCH(int, fastMicroseconds);
        QFETCH(int, slowMicroseconds);
        QFETCH(bool, isSlow);
        SourcePace pace;
        for (int i = 0; i < slow; ++i)
            pace.noteCopy(bytes, std::chrono::microseconds(slowMicroseconds));
        for (int i = 0; i < fast; ++i)
            pace.noteCopy(bytes, std::chrono::microseconds(fastMicroseconds));
        QCOMPARE(pace.isSlow(), isSlow);
    }

    // The files of a window past the entry reached come into memory, and none further.
    void readsTheWindowAhead() {
        const QList<QByteArray> files = coldFiles(40);
        QVERIFY(!files.isEmpty());
        if (inMemory(files.first()))
            QSKIP("the temporary folder keeps its files in memory");
        ReadAhead ahead({8, FileSize});
        for (qsizetype i = 0; i < files.size(); ++i)
            ahead.add(i, files[i]);
        ahead.reached(0);
        QVERIFY(becomesInMemory(files[8]));
        for (int i = 1; i <= 8; ++i)
            QVERIFY2(inMemory(files[i]), files[i].constData());
        QVERIFY(!inMemory(files[0])); // the run reads that one itself
        QVERIFY(!inMemory(files[9]));
        ahead.reached(20);
        QVERIFY(becomesInMemory(files[28]));
        // Those the run passed while the reader waited are left to it.
        QVERIFY(!inMemory(files[10]));
        QVERIFY(!inMemory(files[29]));
    }

    // Only the first bytes of a big file are asked for: the copy reads the rest itself.
    void asksForTheFirstBytesOfABigFile() {
        const QList<QByteArray> files = coldFiles(1);
        QVERIFY(!files.isEmpty());
        if (inMemory(files.first()))
            QSKIP("the temporary folder keeps its files in memory");
        constexpr qint64 Asked = 16 * 1024;
        ReadAhead ahead({4, Asked});
        ahead.add(1, files[0]);
        ahead.reached(0);
        QVERIFY(becomesInMemory(files[0], Asked));
        QVERIFY(!inMemory(files[0]));
    }

    // A FIFO in the list is never opened: that would release a writer waiting on it.
    void neverOpensAFifo() {
        const QByteArray fifo = QFile::encodeName(m_dir.filePath(QStringLiteral("fifo")));
        QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
        std::atomic<bool> writerReleased = false;
        std::thread writer([&] {
            const int fd = ::open(fifo.constData(), O_WRONLY | O_CLOEXEC);
            writerReleased = true;
            if (fd >= 0)
                ::close(fd);
        });
        const QList<QByteArray> files = coldFiles(1);
        QVERIFY(!files.isEmpty());
        const bool cold = !inMemory(files[0]);
        {
            ReadAhead ahead({4, FileSize});
            ahead.add(1, fifo);
            ahead.add(2, files[0]);
            ahead.reached(0);
            if (cold)
                QVERIFY(becomesInMemory(files[0]));
            else
                QThread::msleep(200);
        }
        const bool released = writerReleased;
        // Lets the writer go.
        const int reader = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        writer.join();
        ::close(reader);
        QVERIFY(!released);
    }
};

QTEST_GUILESS_MAIN(TestReadAhead)
#include "test_read_ahead.moc"
