// Copies onto the file systems of USB sticks (exFAT, FAT32), mounted from images through
// FUSE: no nameless files, names matched without regard to case, names with some
// characters refused, coarse times and no permission bits.

#include "files/copy/write_copy.h"
#include "tests/support/host_bytes.h"
#include "tests/support/pattern_bytes.h"
#include "tests/support/sizes.h"
#include "tests/support/stamped_file.h"
#include "tests/support/stick_file_system.h"
#include "tests/support/tree_snapshot.h"

#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace tarnwick;

Q_DECLARE_METATYPE(tarnwick::StickFormat)

namespace {

// The coarsest time that exFAT and FAT keep: two seconds (exFAT adds 10 ms steps where the
// driver uses them).
constexpr qint64 CoarsestTimeStep = 2'000'000'000;

qint64 nanoseconds(const timespec& t) {
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// The last-change time that the file system of folder keeps when given the time t: a file
// made there only to find out is given it and removed.
std::optional<qint64> timeKeptIn(const QString& folder, const timespec& t) {
    const QByteArray probe = host(folder + QStringLiteral("/time-probe"));
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return std::nullopt;
    ::close(fd);
    const timespec times[2] = {t, t};
    struct stat kept;
    const bool ok = ::utimensat(AT_FDCWD, probe.constData(), times, 0) == 0 &&
                    ::stat(probe.constData(), &kept) == 0;
    ::unlink(probe.constData());
    return ok ? std::optional<qint64>(nanoseconds(kept.st_mtim)) : std::nullopt;
}

// Whether the file system of folder takes a file of that name.
bool acceptsName(const QString& folder, const QString& name) {
    const QByteArray probe = host(folder + u'/' + name);
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    ::close(fd);
    ::unlink(probe.constData());
    return true;
}

// A temporary folder that holds the sources, and a stick mounted on its folder "stick".
class StickFolders {
public:
    StickFolders(StickFormat format, int mebibytes) {
        if (!m_dir.isValid() || !QDir(m_dir.path()).mkdir(QStringLiteral("stick"))) {
            m_reason = "cannot make the test's folders";
            return;
        }
        m_stick = StickFileSystem::mount(format, stick(), mebibytes, &m_reason);
    }

    bool isMounted() const { return m_stick != nullptr; }
    const QByteArray& reason() const { return m_reason; }
    QString source(const QString& name) const { return m_dir.filePath(name); }
    QString stick(const QString& name = QString()) const {
        const QString root = m_dir.filePath(QStringLiteral("stick"));
        return name.isEmpty() ? root : root + u'/' + name;
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_reason;
    std::unique_ptr<StickFileSystem> m_stick;
};

#define TARNWICK_STICK_FOLDERS_OR_SKIP(folders)                                                    \
    if (!(folders).isMounted())                                                                    \
        QSKIP((folders).reason().constData());

} // namespace

class TestStickCopy : public QObject {
    Q_OBJECT

private slots:
    // New and replacing copies: the bytes, the time as closely as the stick keeps it, and
    // the copy made although the stick cannot hold the source's permission bits.
    void copiesBytesAndTimes_data() {
        QTest::addColumn<StickFormat>("format");
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("targetExists");
        struct Row {
            const char* name;
            qsizetype size;
            int mode;
            bool targetExists;
        };
        const Row rows[] = {
            {"new, empty", 0, 0644, false},
            {"new, a few MiB, read-only source", 3 * MiB + 123, 0400, false},
            {"new, executable", 1000, 0755, false},
            {"replaces a longer copy", 1000, 0644, true},
            {"replaces a copy by an empty file", 0, 0600, true},
            {"replaces a copy by a few MiB", 3 * MiB + 1, 0444, true},
        };
        for (const StickFormat format : StickFormats) {
            for (const Row& r : rows)
                QTest::addRow("%s, %s", formatName(format), r.name)
                    << format << r.size << r.mode << r.targetExists;
        }
    }
    void copiesBytesAndTimes() {
        QFETCH(StickFormat, format);
        QFETCH(qsizetype, size);
        QFETCH(int, mode);
        QFETCH(bool, targetExists);
        const StickFolders folders(format, 40);
        TARNWICK_STICK_FOLDERS_OR_SKIP(folders);
        const QString source = folders.source(QStringLiteral("source"));
        const QString target = folders.stick(QStringLiteral("target.bck"));
        const QByteArray bytes = patternBytes(size, 7);
        QVERIFY(writeStampedFile(source, bytes, mode_t(mode)));
        if (targetExists)
            QVERIFY(writeStampedFile(target, patternBytes(size + 5000, 8), std::nullopt, 2));
        struct stat from;
        QCOMPARE(::stat(host(source).constData(), &from), 0);
        const std::optional<qint64> kept = timeKeptIn(folders.stick(), from.st_mtim);
        QVERIFY(kept);

        QCOMPARE(copyHostFile(host(source), host(target)), CopyOutcome::Copied);

        struct stat copy;
        QCOMPARE(::lstat(host(target).constData(), &copy), 0);
        QVERIFY(S_ISREG(copy.st_mode));
        QCOMPARE(hostFileBytes(target), bytes);
        QCOMPARE(nanoseconds(copy.st_mtim), *kept);
        const qint64 lost = nanoseconds(from.st_mtim) - nanoseconds(copy.st_mtim);
        QVERIFY2(lost > -CoarsestTimeStep && lost < CoarsestTimeStep,
                 qPrintable(QStringLiteral("the time moved by %1 ns").arg(lost)));
        QCOMPARE(leftoverCopies(snapshotTree(folders.stick())), QStringList());
    }

    // A name with a character that the stick refuses: the copy fails and the stick stays
    // as it was. Trailing dots and blanks, which Windows drops, are copied where the
    // driver takes them as they are.
    void nameTheStickRefuses_data() {
        QTest::addColumn<StickFormat>("format");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("mayBeTaken");
        for (const StickFormat format : StickFormats) {
            for (const char* name : {"a:b", "a?b", "a*b", "a\"b", "a<b", "a>b", "a|b"})
                QTest::addRow("%s, %s", formatName(format), name)
                    << format << QString::fromLatin1(name) << false;
            QTest::addRow("%s, trailing dot", formatName(format))
                << format << QStringLiteral("dot.") << true;
            QTest::addRow("%s, trailing blank", formatName(format))
                << format << QStringLiteral("blank ") << true;
        }
    }
    void nameTheStickRefuses() {
        QFETCH(StickFormat, format);
        QFETCH(QString, name);
        QFETCH(bool, mayBeTaken);
        const StickFolders folders(format, 40);
        TARNWICK_STICK_FOLDERS_OR_SKIP(folders);
        const QString source = folders.source(QStringLiteral("source"));
        QVERIFY(writeStampedFile(source, "new bytes"));
        QVERIFY(writeStampedFile(folders.stick(QStringLiteral("other.bck")), "another backup",
                                 std::nullopt, 2));
        const bool taken = mayBeTaken && acceptsName(folders.stick(), name);
        const TreeSnapshot before = snapshotTree(folders.stick());

        const CopyOutcome outcome = copyHostFile(host(source), host(folders.stick(name)));

        const TreeSnapshot after = snapshotTree(folders.stick());
        if (taken) {
            QCOMPARE(outcome, CopyOutcome::Copied);
            // Joined, so that a failure shows what else changed.
            QCOMPARE(treeChanges(before, after).join(u"; "), QStringLiteral("added ") + name);
            QCOMPARE(hostFileBytes(folders.stick(name)), QByteArray("new bytes"));
        } else {
            QCOMPARE(outcome, CopyOutcome::NameRefused);
            QCOMPARE(treeChanges(before, after), QStringList());
        }
    }

    // The stick fills up halfway through a copy: the old copy stays as it was, nothing is
    // left of the new one, and its room is free again.
    void fullStickMidway_data() {
        QTest::addColumn<StickFormat>("format");
        QTest::addColumn<bool>("targetExists");
        for (const StickFormat format : StickFormats) {
            QTest::addRow("%s, over a copy", formatName(format)) << format << true;
            QTest::addRow("%s, no copy yet", formatName(format)) << format << false;
        }
    }
    void fullStickMidway() {
        QFETCH(StickFormat, format);
        QFETCH(bool, targetExists);
        const StickFolders folders(format, 4);
        TARNWICK_STICK_FOLDERS_OR_SKIP(folders);
        const QString source = folders.source(QStringLiteral("source"));
        const QString target = folders.stick(QStringLiteral("target.bck"));
        QVERIFY(writeStampedFile(source, patternBytes(6 * MiB, 9)));
        if (targetExists)
            QVERIFY(writeStampedFile(target, patternBytes(100 * 1024, 10), std::nullopt, 2));
        const TreeSnapshot before = snapshotTree(folders.stick());
        struct statvfs spaceBefore;
        QCOMPARE(::statvfs(host(folders.stick()).constData(), &spaceBefore), 0);

        QCOMPARE(copyHostFile(host(source), host(target)), CopyOutcome::SystemError);

        QCOMPARE(treeChanges(before, snapshotTree(folders.stick())), QStringList());
        // fusefat tells no sizes; the room shows in a copy that fills most of it.
        struct statvfs spaceAfter;
        QCOMPARE(::statvfs(host(folders.stick()).constData(), &spaceAfter), 0);
        if (spaceBefore.f_blocks != 0)
            QCOMPARE(spaceAfter.f_bfree, spaceBefore.f_bfree);
        const QString filler = folders.source(QStringLiteral("filler"));
        QVERIFY(writeStampedFile(filler, patternBytes(MiB, 11), std::nullopt, 3));
        QCOMPARE(copyHostFile(host(filler), host(folders.stick(QStringLiteral("filler.bck")))),
                 CopyOutcome::Copied);
    }

    // A stick keeps neither holes nor extended attributes: a sparse source with user
    // attributes is copied whole, its holes written as zeros, and its attributes left
    // behind without failing the copy.
    void sparseTaggedFileIsCopiedWhole_data() {
        QTest::addColumn<StickFormat>("format");
        for (const StickFormat format : StickFormats)
            QTest::addRow("%s", formatName(format)) << format;
    }
    void sparseTaggedFileIsCopiedWhole() {
        QFETCH(StickFormat, format);
        const StickFolders folders(format, 40);
        TARNWICK_STICK_FOLDERS_OR_SKIP(folders);
        const QString source = folders.source(QStringLiteral("disk.img"));
        const QString target = folders.stick(QStringLiteral("disk.img.bck"));
        constexpr qint64 Size = 12 * MiB;
        const QByteArray head = patternBytes(4096, 12);
        const QByteArray middle = patternBytes(64 * 1024, 13);
        {
            QFile file(source);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(Size));
            QVERIFY(file.write(head) == head.size());
            QVERIFY(file.seek(5 * MiB) && file.write(middle) == middle.size());
        }
        const QByteArray tags = "holiday";
        const bool tagged = ::setxattr(host(source).constData(), "user.xdg.tags", tags.constData(),
                                       std::size_t(tags.size()), 0) == 0;

        QCOMPARE(copyHostFile(host(source), host(target)), CopyOutcome::Copied);

        QByteArray expected(Size, '\0');
        expected.replace(0, head.size(), head);
        expected.replace(5 * MiB, middle.size(), middle);
        QVERIFY(hostFileBytes(target) == expected);
        if (tagged) {
            char value[64];
            QCOMPARE(::getxattr(host(target).constData(), "user.xdg.tags", value, sizeof value),
                     -1);
        }
        QCOMPARE(leftoverCopies(snapshotTree(folders.stick())), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestStickCopy)
#include "test_stick_copy.moc"
