/*
 * Drives readBackAndCompare over pairs of real files in a temporary folder and checks the Found
 * value it reports and the offset it gives with it. The data-driven compares case builds a source
 * from a seeded pattern and a copy that shares its prefix. One byte of the copy may be flipped.
 * Both files are then opened read-only and handed over, copy first, with an expected size and a
 * progress callback that always continues. stopsBetweenPieces returns false from that callback to
 * check that the comparison halts after its first piece.
 */
#include "files/copy/read_back.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

using namespace tarnwick;

// Registers Found so it can serve as a QTest column type and be fetched with QFETCH.
Q_DECLARE_METATYPE(tarnwick::ReadBack::Found)

namespace {

// The rows set their sizes and flipped bytes just below, at and just past multiples of this value.
// It is also the first progress value that stopsBetweenPieces expects.
constexpr qint64 MiB = qint64(1) << 20;

// Fills size bytes with a repeatable pattern, so equal seeds give equal bytes. Taking the value
// mod 251 keeps each byte below 251, and the i / 4096 term shifts the sequence once every 4096
// bytes. For seed 1, byte 0 is 1 and byte 1 is 8.
QByteArray bytesOf(qint64 size, int seed) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + seed + i / 4096) % 251);
    return bytes;
}

} // namespace

// Comparing a copy read back with its source: where they part, and that a file of another
// size than expected is found out however its reads fall.
class TestReadBack : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // Writes bytes to a file named name in the shared folder, replacing any earlier row's file,
    // then reopens it as a raw read-only descriptor that the caller must close. Returns -1 when
    // the write is short or either open fails.
    int fileOf(const QString& name, const QByteArray& bytes) {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return -1;
        file.close();
        return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // sourceSize and copySize are the real file sizes, expected is the size handed to the
    // comparison, and at is the offset reported with found, or -1 where no offset applies.
    void compares_data() {
        QTest::addColumn<qint64>("sourceSize");
        QTest::addColumn<qint64>("copySize");
        QTest::addColumn<qint64>("flipAt"); // a byte of the copy changed; -1: none
        QTest::addColumn<qint64>("expected");
        QTest::addColumn<ReadBack::Found>("found");
        QTest::addColumn<qint64>("at");
        using F = ReadBack::Found;
        QTest::newRow("empty") << qint64(0) << qint64(0) << qint64(-1) << qint64(0) << F::Same
                               << qint64(-1);
        QTest::newRow("small, same")
            << qint64(4096) << qint64(4096) << qint64(-1) << qint64(4096) << F::Same << qint64(-1);
        QTest::newRow("a piece exactly")
            << MiB << MiB << qint64(-1) << MiB << F::Same << qint64(-1);
        QTest::newRow("a piece and a byte")
            << MiB + 1 << MiB + 1 << qint64(-1) << MiB + 1 << F::Same << qint64(-1);
        QTest::newRow("three pieces and some") << 3 * MiB + 777 << 3 * MiB + 777 << qint64(-1)
                                               << 3 * MiB + 777 << F::Same << qint64(-1);
        QTest::newRow("first byte differs")
            << qint64(4096) << qint64(4096) << qint64(0) << qint64(4096) << F::Differs << qint64(0);
        QTest::newRow("last byte differs") << qint64(4096) << qint64(4096) << qint64(4095)
                                           << qint64(4096) << F::Differs << qint64(4095);
        QTest::newRow("differs in the second piece")
            << 2 * MiB << 2 * MiB << MiB + 65536 << 2 * MiB << F::Differs << MiB + 65536;
        // A short copy is reported at its own end, here offset 2000.
        QTest::newRow("copy shorter") << qint64(4096) << qint64(2000) << qint64(-1) << qint64(4096)
                                      << F::Shorter << qint64(2000);
        QTest::newRow("copy empty")
            << qint64(10) << qint64(0) << qint64(-1) << qint64(10) << F::Shorter << qint64(0);
        QTest::newRow("copy shorter by a piece")
            << 2 * MiB << MiB << qint64(-1) << 2 * MiB << F::Shorter << MiB;
        // A long copy is reported at the source's end, here 4096, and not at the copy's end.
        QTest::newRow("copy longer") << qint64(4096) << qint64(5000) << qint64(-1) << qint64(4096)
                                     << F::Longer << qint64(4096);
        // Both grew alike since the size expected was taken: still read to their end.
        QTest::newRow("both past the size expected")
            << qint64(9000) << qint64(9000) << qint64(-1) << qint64(4096) << F::Same << qint64(-1);
        // The files agree though both end before the size expected, so Same depends on what is
        // read rather than on expected.
        QTest::newRow("both short of the size expected")
            << qint64(3000) << qint64(3000) << qint64(-1) << qint64(4096) << F::Same << qint64(-1);
        // The copy matches expected, but the source runs on past it, so the copy is still reported
        // short at 4096.
        QTest::newRow("source grew, copy as expected")
            << qint64(5000) << qint64(4096) << qint64(-1) << qint64(4096) << F::Shorter
            << qint64(4096);
    }
    void compares() {
        QFETCH(qint64, sourceSize);
        QFETCH(qint64, copySize);
        QFETCH(qint64, flipAt);
        QFETCH(qint64, expected);
        QFETCH(ReadBack::Found, found);
        QFETCH(qint64, at);
        const QByteArray source = bytesOf(sourceSize, 1);
        // The copy's bytes are the source's as far as it has any, then others.
        QByteArray copy =
            source.left(copySize) + bytesOf(std::max<qint64>(copySize - sourceSize, 0), 5);
        // Flipping the lowest bit changes exactly one byte. Every row that flips a byte puts it
        // inside the copy.
        if (flipAt >= 0)
            copy[flipAt] = char(copy[flipAt] ^ 1);
        const int in = fileOf(QStringLiteral("source"), source);
        const int out = fileOf(QStringLiteral("copy"), copy);
        QVERIFY(in >= 0 && out >= 0);
        qint64 lastPiece = 0;
        // The copy's descriptor goes first and the source's second.
        const ReadBack result = readBackAndCompare(out, in, expected, [&](qint64 bytes) {
            lastPiece = bytes;
            return true;
        });
        ::close(in);
        ::close(out);
        QCOMPARE(result.found, found);
        QCOMPARE(result.at, at);
        QVERIFY(lastPiece <= std::max(sourceSize, copySize));
    }

    // Asked to stop between pieces, it stops there.
    void stopsBetweenPieces() {
        const QByteArray bytes = bytesOf(3 * MiB, 2);
        const int in = fileOf(QStringLiteral("source"), bytes);
        const int out = fileOf(QStringLiteral("copy"), bytes);
        QVERIFY(in >= 0 && out >= 0);
        QList<qint64> pieces;
        const ReadBack result = readBackAndCompare(out, in, bytes.size(), [&](qint64 done) {
            pieces.append(done);
            return false;
        });
        ::close(in);
        ::close(out);
        QCOMPARE(result.found, ReadBack::Found::Stopped);
        // Exactly one progress call, with MiB, shows that the callback is asked after each whole
        // piece and that false stops the comparison before the next piece is read.
        QCOMPARE(pieces, QList<qint64>{MiB});
    }
};

QTEST_GUILESS_MAIN(TestReadBack)
#include "test_read_back.moc"
