// What a copy keeps of its source beyond bytes and times: the holes of a sparse file, and
// the extended attributes of the user namespace.

#include "files/copy/write_copy.h"
#include "tests/support/host_bytes.h"
#include "tests/support/pattern_bytes.h"
#include "tests/support/scoped_mount.h"
#include "tests/support/sizes.h"
#include "tests/support/tree_snapshot.h"

#include <QList>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace tarnwick;

Q_DECLARE_METATYPE(tarnwick::CopyMethod)

namespace {

// A piece of data in a sparse file: where it starts and how long it is.
struct Piece {
    qint64 offset;
    qsizetype length;
};
using Pieces = QList<Piece>;

// Writes a file of size bytes that holds only the pieces, each of its own pattern; the rest
// is left as holes. False where the file could not be written.
bool writeSparseFile(const QString& path, qint64 size, const Pieces& pieces) {
    const int fd = ::open(host(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool ok = ::ftruncate(fd, size) == 0;
    quint32 seed = 1;
    for (const Piece& piece : pieces) {
        const QByteArray bytes = patternBytes(piece.length, seed++);
        ok = ok && ::pwrite(fd, bytes.constData(), std::size_t(bytes.size()), piece.offset) ==
                       bytes.size();
    }
    return ::close(fd) == 0 && ok;
}

// The bytes that the file's blocks take on its drive.
qint64 allocatedBytes(const QString& path) {
    struct stat info;
    return ::stat(host(path).constData(), &info) == 0 ? qint64(info.st_blocks) * 512 : -1;
}

qint64 fileSize(const QString& path) {
    struct stat info;
    return ::stat(host(path).constData(), &info) == 0 ? qint64(info.st_size) : -1;
}

// The extended attributes of a file with their values, by name; the security namespace,
// which a system's policy may give every file, is left out.
QMap<QByteArray, QByteArray> attributesOf(const QString& path) {
    QMap<QByteArray, QByteArray> found;
    const QByteArray file = host(path);
    QByteArray names(65536, Qt::Uninitialized);
    const ssize_t listed = ::listxattr(file.constData(), names.data(), std::size_t(names.size()));
    for (const QByteArray& name : names.first(std::max<ssize_t>(listed, 0)).split('\0')) {
        if (name.isEmpty() || name.startsWith("security."))
            continue;
        QByteArray value(65536, Qt::Uninitialized);
        const ssize_t length =
            ::getxattr(file.constData(), name.constData(), value.data(), std::size_t(value.size()));
        found.insert(name, length < 0 ? QByteArray("<unreadable>") : value.first(length));
    }
    return found;
}

bool setAttribute(const QString& path, const QByteArray& name, const QByteArray& value) {
    return ::setxattr(host(path).constData(), name.constData(), value.constData(),
                      std::size_t(value.size()), 0) == 0;
}

// A folder for the sources and one for the copies: the usual temporary folder, or a tmpfs
// mounted for the test (root only).
class Folders {
public:
    explicit Folders(bool onTmpfs) {
        if (onTmpfs)
            m_mount = ScopedMount::tmpfs(m_dir.path(), "size=256m", &m_reason);
    }
    bool isReady(bool onTmpfs) const { return m_dir.isValid() && (!onTmpfs || m_mount); }
    const QByteArray& reason() const { return m_reason; }
    QString path(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QByteArray m_reason = "cannot make a temporary folder";
    std::unique_ptr<ScopedMount> m_mount;
};

} // namespace

class TestCopyContents : public QObject {
    Q_OBJECT

private slots:
    // A sparse file is copied with its holes as holes: the same bytes and size, and no more
    // blocks than its data needs, whichever way the copy is written, also where the kernel
    // cannot copy between the two files (another file system).
    void sparseFileKeepsItsHoles_data() {
        QTest::addColumn<CopyMethod>("method");
        QTest::addColumn<bool>("otherFileSystem");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<Pieces>("pieces");
        struct Layout {
            const char* name;
            qint64 size;
            Pieces pieces;
        };
        const Layout layouts[] = {
            {"data between holes",
             64 * MiB,
             {{0, 64 * 1024}, {20 * MiB + 4096, 128 * 1024}, {40 * MiB, 64 * 1024}}},
            {"a hole, then data to the end", 32 * MiB, {{31 * MiB, MiB}}},
            {"data, then a hole to the end", 16 * MiB, {{0, 4096}}},
            {"nothing but a hole", 8 * MiB, {}},
        };
        for (const auto& [method, methodName] :
             {std::pair{CopyMethod::Best, "nameless file"},
              std::pair{CopyMethod::TemporaryFile, "temporary file"}}) {
            for (const Layout& layout : layouts) {
                QTest::addRow("%s, %s", methodName, layout.name)
                    << method << false << layout.size << layout.pieces;
            }
        }
        QTest::addRow("another file system, data between holes")
            << CopyMethod::Best << true << layouts[0].size << layouts[0].pieces;
    }
    void sparseFileKeepsItsHoles() {
        QFETCH(CopyMethod, method);
        QFETCH(bool, otherFileSystem);
        QFETCH(qint64, size);
        QFETCH(Pieces, pieces);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        std::unique_ptr<QTemporaryDir> other;
        if (otherFileSystem) {
            other =
                std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/tarnwick-test-XXXXXX"));
            if (!other->isValid())
                QSKIP("no /dev/shm here to copy onto another file system");
        }
        const QString source = dir.filePath(QStringLiteral("disk.img"));
        const QString target = (other ? other->path() : dir.path()) + QStringLiteral("/disk.bck");
        QVERIFY(writeSparseFile(source, size, pieces));
        qint64 data = 0;
        for (const Piece& piece : std::as_const(pieces))
            data += piece.length;
        if (allocatedBytes(source) >= size)
            QSKIP("the temporary folder's file system keeps no holes");

        QCOMPARE(copyHostFile(host(source), host(target), method), CopyOutcome::Copied);

        QCOMPARE(fileSize(target), size);
        QVERIFY(hostFileBytes(target) == hostFileBytes(source));
        // Room for the blocks that a file system rounds each piece up to, and then some.
        const qint64 allowed = data + qint64(pieces.size() + 1) * MiB;
        QVERIFY2(allocatedBytes(target) <= allowed,
                 qPrintable(QStringLiteral("the copy takes %1 bytes for %2 bytes of data")
                                .arg(allocatedBytes(target))
                                .arg(data)));
    }

    // The user namespace's attributes reach the copy, also from a read-only source (whose
    // copy the owner may not write) and values longer than a first look reads; the copy
    // keeps the source's permission bits. Attributes of namespaces that only root may set
    // (trusted) stay behind. On the usual temporary folder and on a tmpfs (root only).
    void userAttributesAreKept_data() {
        QTest::addColumn<CopyMethod>("method");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("onTmpfs");
        for (const bool onTmpfs : {false, true}) {
            const char* place = onTmpfs ? "tmpfs" : "temporary folder";
            QTest::addRow("%s, nameless file", place) << CopyMethod::Best << 0644 << onTmpfs;
            QTest::addRow("%s, nameless file, read-only source", place)
                << CopyMethod::Best << 0444 << onTmpfs;
            QTest::addRow("%s, temporary file, read-only source", place)
                << CopyMethod::TemporaryFile << 0400 << onTmpfs;
        }
    }
    void userAttributesAreKept() {
        QFETCH(CopyMethod, method);
        QFETCH(int, mode);
        QFETCH(bool, onTmpfs);
        const Folders folders(onTmpfs);
        if (!folders.isReady(onTmpfs))
            QSKIP(folders.reason().constData());
        const QString source = folders.path(QStringLiteral("photo.jpg"));
        const QString target = folders.path(QStringLiteral("photo.jpg.bck"));
        {
            QFile file(source);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.write(patternBytes(5000, 3)) == 5000);
        }
        QMap<QByteArray, QByteArray> user{
            {"user.xdg.tags", "holiday,red"},
            {"user.rating", "5"},
            {"user.empty", ""},
        };
        for (auto it = user.cbegin(); it != user.cend(); ++it) {
            if (!setAttribute(source, it.key(), it.value()))
                QSKIP("the file system here keeps no user attributes");
        }
        // Longer than a first look reads where the file system holds it (tmpfs); ext4 keeps
        // a value within one block.
        for (const qsizetype length : {10000, 3000}) {
            if (setAttribute(source, "user.long", patternBytes(length, 4))) {
                user.insert("user.long", patternBytes(length, 4));
                break;
            }
        }
        QVERIFY(user.contains("user.long"));
        const bool trusted = setAttribute(source, "trusted.tarnwick-test", "root's own");
        QCOMPARE(::chmod(host(source).constData(), mode_t(mode)), 0);

        QCOMPARE(copyHostFile(host(source), host(target), method), CopyOutcome::Copied);

        QCOMPARE(attributesOf(target), user);
        QCOMPARE(attributesOf(source).contains("trusted.tarnwick-test"), trusted);
        struct stat copy;
        QCOMPARE(::stat(host(target).constData(), &copy), 0);
        QCOMPARE(int(copy.st_mode & 07777), mode);
        QCOMPARE(hostFileBytes(target), patternBytes(5000, 3));
    }
};

QTEST_GUILESS_MAIN(TestCopyContents)
#include "test_copy_contents.moc"
