/*
 * Runs copyHostFile and its helpers against real files, folders, links, FIFOs and devices, and
 * checks both the CopyOutcome and what is left on disk. Helpers record an entry's kind, inode,
 * modification stamp and bytes before a copy, so the tests can prove that a refused or failed copy
 * left the target and its folder as they were and left no temporary file behind. Most cases run
 * for each way of writing the copy in Methods. Some also run to a folder on another file system.
 * Several tests change process-wide state such as the umask, the file size limit, the SIGXFSZ
 * action or a mount, and undo it with scope guards. One forks a child under a system call filter.
 */
#include "files/copy/leftover_copies.h"
#include "files/copy/write_copy.h"
#include "files/drives/file_modes.h"
#include "tests/support/host_bytes.h"
#include "tests/support/pattern_bytes.h"
#include "tests/support/sizes.h"
#include "tests/support/stamped_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <future>
#include <iterator>
#include <memory>
#include <utility>

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace tarnwick;

// Registers the outcome and method enums as QTest column types.
Q_DECLARE_METATYPE(tarnwick::CopyOutcome)
Q_DECLARE_METATYPE(tarnwick::CopyMethod)

namespace tarnwick {
// QCOMPARE uses this overload to print outcomes by name when two differ. QTest frees the returned
// string with delete[], which is why each branch uses qstrdup. A value outside the listed cases is
// printed as its number.
char* toString(CopyOutcome outcome) {
    switch (outcome) {
    case CopyOutcome::Copied:
        return qstrdup("Copied");
    case CopyOutcome::SourceNotFile:
        return qstrdup("SourceNotFile");
    case CopyOutcome::SameFile:
        return qstrdup("SameFile");
    case CopyOutcome::BackupReadOnly:
        return qstrdup("BackupReadOnly");
    case CopyOutcome::BackupNotFile:
        return qstrdup("BackupNotFile");
    case CopyOutcome::NameRefused:
        return qstrdup("NameRefused");
    case CopyOutcome::BackupFolderGone:
        return qstrdup("BackupFolderGone");
    case CopyOutcome::SystemError:
        return qstrdup("SystemError");
    case CopyOutcome::Stopped:
        return qstrdup("Stopped");
    case CopyOutcome::ReadBackDiffers:
        return qstrdup("ReadBackDiffers");
    case CopyOutcome::SourceChanged:
        return qstrdup("SourceChanged");
    }
    return qstrdup(QByteArray::number(int(outcome)).constData());
}
} // namespace tarnwick

namespace {

// Both ways of writing a copy before it is named, for the tests that write one.
constexpr std::pair<CopyMethod, const char*> Methods[] = {
    {CopyMethod::Best, "nameless file"},
    {CopyMethod::TemporaryFile, "temporary file"},
};

// Formats a timestamp with its nanoseconds zero-padded to nine digits. For example, 12 s and 5000
// ns give "12.000005000", which is different from 12 s and 50000 ns. Comparing this text checks
// full precision and prints readably on failure.
QString stampText(const timespec& t) {
    return QStringLiteral("%1.%2").arg(t.tv_sec).arg(t.tv_nsec, 9, 10, QLatin1Char('0'));
}

// Returns a marker on open failure, so an unreadable file never compares equal to an empty one.
QByteArray readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return file.readAll();
}

// What a copy must leave alone: the entry's kind, mode and identity, its change time and,
// for a file, its bytes. An absent entry has a mode of 0.
struct Snapshot {
    // Raw st_mode, so file kind and every permission bit take part in the comparison.
    mode_t mode = 0;
    ino_t inode = 0;
    // Holds st_mtim as formatted by stampText.
    QString modified;
    QByteArray bytes;
    // All four fields must match for two snapshots to be equal.
    bool operator==(const Snapshot&) const = default;
};

// Printed when two snapshots differ. It shows the byte count rather than the bytes themselves.
char* toString(const Snapshot& s) {
    return qstrdup(QStringLiteral("mode %1, inode %2, changed %3, %4 bytes")
                       .arg(s.mode, 0, 8)
                       .arg(s.inode)
                       .arg(s.modified)
                       .arg(s.bytes.size())
                       .toUtf8()
                       .constData());
}

// Uses lstat, so a symbolic link is recorded as the link itself. A missing entry yields the
// all-default snapshot, and only regular files have their bytes read.
Snapshot snapshotOf(const QString& path) {
    struct stat info;
    if (::lstat(host(path).constData(), &info) != 0)
        return {};
    Snapshot s{info.st_mode, info.st_ino, stampText(info.st_mtim), {}};
    if (S_ISREG(info.st_mode))
        s.bytes = readFile(path);
    return s;
}

// Includes hidden and system entries, which is how QDir lists broken links. Sorting by name makes
// two listings of the same folder compare equal.
QStringList entriesOf(const QString& folder) {
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Lists only entries whose names begin with the prefix the copy code gives its temporary files.
QStringList temporaryLeftovers(const QString& folder) {
    QDir dir(folder);
    dir.setNameFilters({QLatin1String(TemporaryCopyPrefix) + u'*'});
    return dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// A folder on another file system than the usual temporary folder, where the kernel cannot
// copy between the two files and the data has to pass through the program.
std::unique_ptr<QTemporaryDir> folderOnOtherFileSystem(const QTemporaryDir& near) {
    // Returns null when /dev/shm cannot hold a temporary folder or shares a device with near.
    // Callers then skip the cases that need two file systems.
    auto dir = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/tarnwick-test-XXXXXX"));
    struct stat a, b;
    if (!dir->isValid() || ::stat(host(dir->path()).constData(), &a) != 0 ||
        ::stat(host(near.path()).constData(), &b) != 0 || a.st_dev == b.st_dev)
        return nullptr;
    return dir;
}

// A temporary folder that holds the source, and the target's folder: the same one, or one
// on another file system.
class CopyFolders {
public:
    // m_other is built from m_dir. This works only because m_dir is declared before m_other and is
    // therefore constructed first.
    explicit CopyFolders(bool otherFileSystem)
        : m_wantsOther(otherFileSystem)
        , m_other(otherFileSystem ? folderOnOtherFileSystem(m_dir) : nullptr) {}

    bool isValid() const { return m_dir.isValid(); }
    // False when another file system was asked for and there is none here.
    bool hasTargetFolder() const { return !m_wantsOther || m_other; }
    // The target folder is the other file system's folder when there is one, and otherwise the
    // source's own folder.
    QString targetFolder() const { return m_other ? m_other->path() : m_dir.path(); }
    QString source() const { return m_dir.filePath(QStringLiteral("source")); }
    QString target() const { return targetFolder() + QStringLiteral("/target"); }

private:
    QTemporaryDir m_dir;
    bool m_wantsOther;
    std::unique_ptr<QTemporaryDir> m_other;
};

// Runs a copy that must not wait for a writer on a FIFO. A copy still running after a long
// while is released by a writer that opens and closes the FIFO, and reported as blocked.
CopyOutcome copyWithoutWaiting(const QByteArray& source, const QByteArray& target, bool* blocked) {
    // The lambda captures source and target by reference. That holds only because copy.get() is
    // called before this function returns.
    auto copy = std::async(std::launch::async, [&] { return copyHostFile(source, target); });
    *blocked = false;
    // Opening a FIFO for writing with O_NONBLOCK succeeds only while a reader is waiting on it, so
    // each open releases a copy blocked in open. On any other source the open fails or does
    // nothing. Any pass through the loop marks the copy as blocked.
    while (copy.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        *blocked = true;
        const int fd = ::open(source.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
            ::close(fd);
    }
    return copy.get();
}

// Gives a folder the default access list "owner rwx, group none, others none", which
// takes the umask's place for the files made in it; false (errno set) where the file
// system keeps none.
bool giveOwnerOnlyDefaultAccessList(const QByteArray& folder) {
    // The list in the kernel's own form.
    struct Entry {
        quint16 tag, permissions;
        quint32 id;
    };
    struct {
        quint32 version = 2;
        Entry entries[3] = {{0x01, 7, ~0u}, {0x04, 0, ~0u}, {0x20, 0, ~0u}};
    } const ownerOnly;
    // Replaces the folder's default access list outright. When the file system refuses it, errno
    // is left for the caller's skip message.
    return ::setxattr(folder.constData(), "system.posix_acl_default", &ownerOnly, sizeof ownerOnly,
                      0) == 0;
}

// One row for each way of copying.
void addMethodRows() {
    // Each row is named after the way of writing from Methods.
    QTest::addColumn<CopyMethod>("method");
    for (const auto& [method, way] : Methods)
        QTest::addRow("%s", way) << method;
}

} // namespace

class TestSafeCopy : public QObject {
    Q_OBJECT

private slots:
    // Each of the ten rows runs for both methods, both to the same file system and to another,
    // making forty cases.
    void copyKeepsBytesTimesAndMode_data() {
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("targetExists");
        QTest::addColumn<bool>("otherFileSystem");
        QTest::addColumn<CopyMethod>("method");
        struct Row {
            const char* name;
            qsizetype size;
            int mode;
            bool targetExists;
        };
        const Row rows[] = {
            {"empty", 0, 0644, false},
            {"small, 0640", 1000, 0640, false},
            {"a few MiB, 0755", 3 * MiB + 123, 0755, false},
            {"read-only source, 0400", 4096, 0400, false},
            {"no permission bits", 10, 0, false},
            {"writable by all, 0666, which the umask narrows", 100, 0666, false},
            {"set-id and sticky bits, 07751", 77, 07751, false},
            {"replaces a longer target", 1000, 0644, true},
            {"replaces a target by an empty file", 0, 0600, true},
            {"replaces a target by a few MiB", 3 * MiB + 1, 0444, true},
        };
        for (const auto& [method, way] : Methods) {
            for (const bool other : {false, true}) {
                for (const Row& r : rows)
                    QTest::addRow("%s, %s, %s", r.name,
                                  other ? "to another file system" : "within one file system", way)
                        << r.size << r.mode << r.targetExists << other << method;
            }
        }
    }
    void copyKeepsBytesTimesAndMode() {
        QFETCH(qsizetype, size);
        QFETCH(int, mode);
        QFETCH(bool, targetExists);
        QFETCH(bool, otherFileSystem);
        QFETCH(CopyMethod, method);
        // Without any permission bit only root may read the source.
        if ((mode & 0444) == 0 && ::geteuid() != 0)
            QSKIP("only root may read a source without permission bits");
        const CopyFolders folders(otherFileSystem);
        QVERIFY(folders.isValid());
        if (!folders.hasTargetFolder())
            QSKIP("/dev/shm is not a file system of its own here");
        const QString targetFolder = folders.targetFolder();
        const QString source = folders.source();
        const QString target = folders.target();
        const QByteArray bytes = patternBytes(size, 7);
        QVERIFY(writeStampedFile(source, bytes, mode_t(mode)));
        // The old target is 5000 bytes longer than the copy, so any old bytes kept past the copy's
        // end would break the byte comparison.
        if (targetExists)
            QVERIFY(writeStampedFile(target, patternBytes(size + 5000, 8), 0666, 2));
        // Stamps are read before the copy. The copy must carry the source's modification and
        // access times as they were before the copy read the source.
        struct stat before;
        QCOMPARE(::stat(host(source).constData(), &before), 0);

        QCOMPARE(copyHostFile(host(source), host(target), method), CopyOutcome::Copied);

        struct stat copy;
        QCOMPARE(::lstat(host(target).constData(), &copy), 0);
        QVERIFY(S_ISREG(copy.st_mode));
        // Masking with 07777 also compares set-id and sticky bits, as the 07751 row needs. The
        // 0666 row shows that the umask does not narrow the copy's bits.
        QCOMPARE(copy.st_mode & 07777, mode_t(mode));
        QCOMPARE(stampText(copy.st_mtim), stampText(before.st_mtim));
        QCOMPARE(stampText(copy.st_atim), stampText(before.st_atim));
        QCOMPARE(readFile(target), bytes);
        // The copy must not change the source's bytes.
        QCOMPARE(readFile(source), bytes);
        // A finished copy must leave no temporary file in the target's folder.
        QCOMPARE(temporaryLeftovers(targetFolder), QStringList());
    }

    // A folder's default access list takes the umask's place for the files made in it: the
    // copy gets the source's permission bits all the same.
    void copyKeepsModeInAFolderWithADefaultAccessList_data() { addMethodRows(); }
    void copyKeepsModeInAFolderWithADefaultAccessList() {
        QFETCH(CopyMethod, method);
        const CopyFolders folders(false);
        QVERIFY(folders.isValid());
        // Skips where the file system keeps no access lists, with the reason taken from errno.
        if (!giveOwnerOnlyDefaultAccessList(host(folders.targetFolder())))
            QSKIP(qPrintable(QStringLiteral("no access lists here: ") +
                             QString::fromLocal8Bit(std::strerror(errno))));
        QVERIFY(writeStampedFile(folders.source(), "shared", 0644));

        QCOMPARE(copyHostFile(host(folders.source()), host(folders.target()), method),
                 CopyOutcome::Copied);

        struct stat copy;
        QCOMPARE(::stat(host(folders.target()).constData(), &copy), 0);
        // The default list grants group and others nothing, but the copy still ends with 0644.
        QCOMPARE(copy.st_mode & 07777, mode_t(0644));
    }

    // A copy through folders held open reckons the bits of its new file from what the
    // target's folder is known to take from them, and still ends with the source's bits:
    // where the umask narrows them, for set-id bits, and where a default access list takes
    // the umask's place (the folder then says that nothing is known).
    void copyThroughHeldFoldersKeepsTheMode_data() {
        QTest::addColumn<mode_t>("umask");
        QTest::addColumn<mode_t>("mode");
        QTest::addColumn<bool>("accessList");
        // Each row sets a umask for the process and a mode for the source. The last row also puts
        // a default access list on the folder.
        QTest::addRow("umask takes nothing") << mode_t(022) << mode_t(0640) << false;
        QTest::addRow("umask narrows the bits") << mode_t(077) << mode_t(0644) << false;
        QTest::addRow("set-group-id bit") << mode_t(022) << mode_t(02755) << false;
        QTest::addRow("default access list") << mode_t(022) << mode_t(0644) << true;
    }
    void copyThroughHeldFoldersKeepsTheMode() {
        QFETCH(mode_t, umask);
        QFETCH(mode_t, mode);
        QFETCH(bool, accessList);
        const CopyFolders folders(false);
        QVERIFY(folders.isValid());
        const QByteArray folder = host(folders.targetFolder());
        if (accessList && !giveOwnerOnlyDefaultAccessList(folder))
            QSKIP(qPrintable(QStringLiteral("no access lists here: ") +
                             QString::fromLocal8Bit(std::strerror(errno))));
        QVERIFY(writeStampedFile(folders.source(), "shared", mode));
        // The umask is process-wide. The guard restores it even when a QVERIFY returns from the
        // test early.
        const mode_t before = ::umask(umask);
        const auto restore = qScopeGuard([before] { ::umask(before); });
        // An O_PATH descriptor holds the folder itself, and creationMask and the copy both work
        // through it.
        const int held = ::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(held >= 0);
        const auto close = qScopeGuard([held] { ::close(held); });
        // With a default access list, creationMask must report nothing known. Otherwise a value,
        // where given, must equal the umask set above.
        const std::optional<mode_t> mask = creationMask(folder, held, processUmask());
        if (accessList)
            QVERIFY(!mask.has_value());
        else if (mask)
            QCOMPARE(*mask, umask);

        // The held folder and the reckoned mask go to the copy in its options, while
        // TargetName::Free is passed as well.
        QCOMPARE(copyHostFile(host(folders.source()), host(folders.target()), CopyMethod::Best,
                              TargetName::Free, {-1, held, mask}),
                 CopyOutcome::Copied);

        struct stat copy;
        QCOMPARE(::stat(host(folders.target()).constData(), &copy), 0);
        QCOMPARE(copy.st_mode & 07777, mode);
    }

    // Where the kernel will not name a nameless file by its descriptor (older kernels, for a
    // process without privileges), copies are named through /proc instead. A child process
    // that the kernel refuses exactly that link makes two copies.
    void copiesWhereTheKernelRefusesLinksByDescriptor() {
#if defined(__x86_64__)
        // The child copies within this folder. The parent then checks the results from outside.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray folder = host(dir.path());
        QVERIFY(writeStampedFile(dir.filePath(QStringLiteral("source")), "linked via /proc"));
        // Fork first so that the filter, which cannot be removed once installed, binds only the
        // child.
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        // The child reports by exit status alone: 0 means both copies were made, 1 means one
        // failed, and 2 means no filter could be installed.
        if (child == 0) {
            // linkat with AT_EMPTY_PATH in its flags fails as the kernel refuses it.
            sock_filter filter[] = {
                BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
                BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
                BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
                BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
                BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_linkat, 0, 3),
                BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args) + 4 * 8),
                BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, AT_EMPTY_PATH, 0, 1),
                BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOENT),
                BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            };
            // The filter allows every call on another architecture and every call other than
            // linkat. It reads the fifth argument, linkat's flags, and returns ENOENT only when
            // AT_EMPTY_PATH is set. An unprivileged process may install a filter only after
            // PR_SET_NO_NEW_PRIVS.
            const sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
            if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
                ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
                ::_exit(2);
            // A second copy checks that the fallback also works after the first refusal. The &&
            // stops at the first failure.
            bool copied = true;
            for (const char* name : {"/first", "/second"})
                copied = copied &&
                         copyHostFile(folder + "/source", folder + name) == CopyOutcome::Copied;
            ::_exit(copied ? 0 : 1);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        // Exit status 2 means the child could not set up the filter, not that a copy failed.
        if (WEXITSTATUS(status) == 2)
            QSKIP("no system call filter here");
        QCOMPARE(WEXITSTATUS(status), 0);
        for (const char* name : {"first", "second"})
            QCOMPARE(readFile(dir.filePath(QLatin1String(name))), QByteArray("linked via /proc"));
        // Only the two copies and the source may remain, so no temporary file from the refused
        // path is left behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                 (QStringList{"first", "second", "source"}));
#else
        QSKIP("the system call filter of this test is written for x86-64");
#endif
    }

    // A file of the kernel's own file systems claims a size of 0 yet holds text.
    void copiesSourceToItsEndWhateverItsSize() {
        const QString source = QStringLiteral("/proc/version");
        const QByteArray text = readFile(source);
        if (text.isEmpty() || text == "<unreadable>")
            QSKIP("/proc/version cannot be read here");
        // Confirms that the file really does claim size 0 here. A copy that trusted the size would
        // then come out empty.
        QCOMPARE(QFileInfo(source).size(), qint64(0));
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString target = dir.filePath(QStringLiteral("version"));

        QCOMPARE(copyHostFile(host(source), host(target)), CopyOutcome::Copied);

        QCOMPARE(readFile(target), text);
    }

    // A link at the target path is replaced by the copy; the file behind it stays as it was.
    void replacesLinkAtTargetNotItsFile_data() {
        QTest::addColumn<QString>("linked");
        QTest::addColumn<CopyMethod>("method");
        for (const auto& [method, way] : Methods) {
            // The names are relative link contents: an existing file, a folder, and a name that
            // does not exist.
            QTest::addRow("link to another file, %s", way) << QStringLiteral("other") << method;
            QTest::addRow("link to a folder, %s", way) << QStringLiteral("folder") << method;
            QTest::addRow("broken link, %s", way) << QStringLiteral("nothing") << method;
        }
    }
    void replacesLinkAtTargetNotItsFile() {
        QFETCH(QString, linked);
        QFETCH(CopyMethod, method);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString source = dir.filePath(QStringLiteral("source"));
        const QString target = dir.filePath(QStringLiteral("target"));
        QVERIFY(writeStampedFile(source, "new bytes", 0644));
        QVERIFY(writeStampedFile(dir.filePath(QStringLiteral("other")), "other bytes", 0644, 2));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
        QVERIFY(QFile::link(linked, target));
        // For the broken link this snapshot is the absent one, so the copy must not create a file
        // at the link's destination.
        const Snapshot linkedBefore = snapshotOf(dir.filePath(linked));

        QCOMPARE(copyHostFile(host(source), host(target), method), CopyOutcome::Copied);

        const Snapshot copy = snapshotOf(target);
        QVERIFY(S_ISREG(copy.mode));
        QCOMPARE(copy.bytes, QByteArray("new bytes"));
        // Whatever the link pointed at, its kind, inode, stamp and bytes are unchanged.
        QCOMPARE(snapshotOf(dir.filePath(linked)), linkedBefore);
        QCOMPARE(temporaryLeftovers(dir.path()), QStringList());
    }

    // Root may replace a backup that anyone may write; a user one that the user may write,
    // which for the user's own file is the owner's bit.
    void existingTargetNeedsAWriteBit_data() {
        QTest::addColumn<int>("targetMode");
        QTest::addColumn<CopyOutcome>("asRoot");
        QTest::addColumn<CopyOutcome>("asUser");
        // No row without a write bit may be replaced, whoever runs the test. That includes 04555,
        // whose set-user-id bit grants nothing here.
        QTest::addRow("0444") << 0444 << CopyOutcome::BackupReadOnly << CopyOutcome::BackupReadOnly;
        QTest::addRow("0555") << 0555 << CopyOutcome::BackupReadOnly << CopyOutcome::BackupReadOnly;
        QTest::addRow("0000") << 0000 << CopyOutcome::BackupReadOnly << CopyOutcome::BackupReadOnly;
        QTest::addRow("04555") << 04555 << CopyOutcome::BackupReadOnly
                               << CopyOutcome::BackupReadOnly;
        QTest::addRow("owner may write, 0200")
            << 0200 << CopyOutcome::Copied << CopyOutcome::Copied;
        // Group and other write bits let root replace the backup, but not its owning user.
        QTest::addRow("group may write, 0464")
            << 0464 << CopyOutcome::Copied << CopyOutcome::BackupReadOnly;
        QTest::addRow("others may write, 0446")
            << 0446 << CopyOutcome::Copied << CopyOutcome::BackupReadOnly;
    }
    void existingTargetNeedsAWriteBit() {
        QFETCH(int, targetMode);
        QFETCH(CopyOutcome, asRoot);
        QFETCH(CopyOutcome, asUser);
        // Chooses the expectation that fits the user the test runs as.
        const CopyOutcome expected = ::geteuid() == 0 ? asRoot : asUser;
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString source = dir.filePath(QStringLiteral("source"));
        const QString target = dir.filePath(QStringLiteral("target"));
        QVERIFY(writeStampedFile(source, "new bytes", 0644));
        // The old content is longer than the new, so a partial overwrite would show in the bytes.
        QVERIFY(writeStampedFile(target, "old bytes, longer", mode_t(targetMode), 2));
        const Snapshot before = snapshotOf(target);

        QCOMPARE(copyHostFile(host(source), host(target)), expected);

        // A refused copy must leave the target's snapshot exactly as it was before.
        if (expected == CopyOutcome::Copied)
            QCOMPARE(readFile(target), QByteArray("new bytes"));
        else
            QCOMPARE(snapshotOf(target), before);
        QCOMPARE(temporaryLeftovers(dir.path()), QStringList());
    }

    void targetThatIsNoFileIsKept_data() {
        QTest::addColumn<QString>("kind");
        QTest::addRow("empty folder") << QStringLiteral("folder");
        QTest::addRow("folder holding a file") << QStringLiteral("full folder");
        QTest::addRow("FIFO") << QStringLiteral("fifo");
    }
    void targetThatIsNoFileIsKept() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString source = dir.filePath(QStringLiteral("source"));
        const QString target = dir.filePath(QStringLiteral("target"));
        QVERIFY(writeStampedFile(source, "new bytes", 0644));
        // A FIFO target is made with no reader or writer, so any open of it by the copy could
        // block.
        if (kind == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(host(target).constData(), 0666), 0);
        } else {
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("target")));
            if (kind == QLatin1String("full folder"))
                QVERIFY(writeStampedFile(target + QStringLiteral("/inner"), "inner", 0644));
        }
        const Snapshot before = snapshotOf(target);
        // Records a folder target's contents, so the test can check that nothing was moved into it
        // or out of it.
        const QStringList inside = entriesOf(target);

        // Every kind of target here must be refused, not replaced or copied into.
        QCOMPARE(copyHostFile(host(source), host(target)), CopyOutcome::BackupNotFile);

        QCOMPARE(snapshotOf(target), before);
        QCOMPARE(entriesOf(target), inside);
        QCOMPARE(temporaryLeftovers(dir.path()), QStringList());
    }

    // A caller that takes the target's name for free is told otherwise by the name: the
    // target is then met like any existing one, either way of writing the copy.
    void nameTakenAfterAllIsMetAsAnExistingTarget_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<CopyMethod>("method");
        QTest::addColumn<CopyOutcome>("expected");
        for (const auto& [method, way] : Methods) {
            // Each kind of existing target is met as if the name had not been taken for free. A
            // writable file is replaced, a read-only one is refused, and a folder is refused.
            QTest::addRow("backup, %s", way) << "file" << method << CopyOutcome::Copied;
            QTest::addRow("read-only backup, %s", way)
                << "read-only file" << method << CopyOutcome::BackupReadOnly;
            QTest::addRow("folder, %s", way) << "folder" << method << CopyOutcome::BackupNotFile;
        }
    }
    void nameTakenAfterAllIsMetAsAnExistingTarget() {
        QFETCH(QString, kind);
        QFETCH(CopyMethod, method);
        QFETCH(CopyOutcome, expected);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString source = dir.filePath(QStringLiteral("source"));
        const QString target = dir.filePath(QStringLiteral("target"));
        QVERIFY(writeStampedFile(source, "new bytes", 0644));
        if (kind == u"folder")
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("target")));
        else
            QVERIFY(writeStampedFile(target, "old bytes", kind == u"file" ? 0644 : 0444, 2));
        const Snapshot before = snapshotOf(target);

        // TargetName::Free tells the copy that the name is not in use, although each row has put
        // something there.
        QCOMPARE(copyHostFile(host(source), host(target), method, TargetName::Free), expected);

        if (expected == CopyOutcome::Copied)
            QCOMPARE(readFile(target), QByteArray("new bytes"));
        else
            QCOMPARE(snapshotOf(target), before);
        QCOMPARE(temporaryLeftovers(dir.path()), QStringList());
    }

    void sameFileIsLeftIntact_data() {
        QTest::addColumn<QString>("sourceName");
        QTest::addColumn<QString>("targetName");
        QTest::addColumn<QString>("alias");
        QTest::addColumn<int>("mode");
        QTest::addRow("same path") << "file"
                                   << "file"
                                   << "" << 0644;
        QTest::addRow("same path, read-only") << "file"
                                              << "file"
                                              << "" << 0444;
        // Reaches the same file through redundant slashes and a "." component.
        QTest::addRow("same path, spelt with // and /./") << "file"
                                                          << ".//./file"
                                                          << "" << 0644;
        QTest::addRow("target is a hard link") << "file"
                                               << "alias"
                                               << "hard link" << 0644;
        QTest::addRow("target is a link to the source") << "file"
                                                        << "alias"
                                                        << "link" << 0644;
        QTest::addRow("source is a link to the target") << "alias"
                                                        << "file"
                                                        << "link" << 0644;
    }
    void sameFileIsLeftIntact() {
        QFETCH(QString, sourceName);
        QFETCH(QString, targetName);
        QFETCH(QString, alias);
        QFETCH(int, mode);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("file"));
        QVERIFY(writeStampedFile(file, patternBytes(3000, 3), mode_t(mode)));
        const QString aliasPath = dir.filePath(QStringLiteral("alias"));
        // A hard link shares the file's inode. The symbolic link holds the relative name "file".
        if (alias == QLatin1String("hard link"))
            QCOMPARE(::link(host(file).constData(), host(aliasPath).constData()), 0);
        else if (alias == QLatin1String("link"))
            QVERIFY(QFile::link(QStringLiteral("file"), aliasPath));
        const Snapshot before = snapshotOf(file);
        // Without an alias, this is the absent snapshot and must stay absent.
        const Snapshot aliasBefore = snapshotOf(aliasPath);

        // Paths are joined by hand rather than with filePath, so the ".//./" spelling reaches
        // copyHostFile as written.
        QCOMPARE(copyHostFile(host(dir.path() + u'/' + sourceName),
                              host(dir.path() + u'/' + targetName)),
                 CopyOutcome::SameFile);

        QCOMPARE(snapshotOf(file), before);
        QCOMPARE(snapshotOf(aliasPath), aliasBefore);
        QCOMPARE(temporaryLeftovers(dir.path()), QStringList());
    }

    void sourceThatIsNoFileFailsAtOnce_data() {
        QTest::addColumn<QByteArray>("source");
        QTest::addRow("missing") << QByteArray("missing");
        QTest::addRow("folder") << QByteArray("folder");
        QTest::addRow("FIFO without a writer") << QByteArray("fifo");
        QTest::addRow("device") << QByteArray("/dev/null");
        QTest::addRow("link to a folder") << QByteArray("link to folder");
        QTest::addRow("broken link") << QByteArray("broken link");
        QTest::addRow("below a file") << QByteArray("file/inner");
        // The explicit length keeps the NUL inside the name. A name cut at the NUL would be
        // "file", which exists and could be copied.
        QTest::addRow("name holding a NUL byte") << QByteArray("file\0more", 9);
        // A marker, turned into an empty name just before the copy.
        QTest::addRow("empty name") << QByteArray("<empty>");
    }
    void sourceThatIsNoFileFailsAtOnce() {
        QFETCH(QByteArray, source);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray folder = host(dir.path()) + '/';
        QVERIFY(writeStampedFile(dir.filePath(QStringLiteral("file")), "a file", 0644));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
        QCOMPARE(::mkfifo((folder + "fifo").constData(), 0666), 0);
        QVERIFY(
            QFile::link(QStringLiteral("folder"), dir.filePath(QStringLiteral("link to folder"))));
        QVERIFY(
            QFile::link(QStringLiteral("nothing"), dir.filePath(QStringLiteral("broken link"))));
        const QString target = dir.filePath(QStringLiteral("target"));
        QVERIFY(writeStampedFile(target, "old bytes", 0644, 2));
        const Snapshot before = snapshotOf(target);
        const QStringList entries = entriesOf(dir.path());
        // Relative names are placed under the folder, while /dev/null keeps its absolute path.
        if (source == "<empty>")
            source.clear();
        else if (!source.startsWith('/'))
            source.prepend(folder);

        bool blocked = false;
        // Each source is tried both over an existing target and toward a new name. No try may wait
        // on the FIFO.
        QCOMPARE(copyWithoutWaiting(source, host(target), &blocked), CopyOutcome::SourceNotFile);
        QVERIFY2(!blocked, "the copy waited for a writer");
        QCOMPARE(copyWithoutWaiting(source, folder + "new", &blocked), CopyOutcome::SourceNotFile);
        QVERIFY2(!blocked, "the copy waited for a writer");

        QCOMPARE(snapshotOf(target), before);
        // An unchanged listing proves that "new" was not created.
        QCOMPARE(entriesOf(dir.path()), entries);
    }

    void targetFolderThatCannotHoldTheCopyFails_data() {
        QTest::addColumn<QByteArray>("target");
        QTest::addRow("missing folder") << QByteArray("missing/target");
        QTest::addRow("missing folders") << QByteArray("missing/deeper/target");
        QTest::addRow("a file for a folder") << QByteArray("file/target");
        // Cut at the NUL, this would be "target", a name that could be created in the folder and
        // would then show in the listing.
        QTest::addRow("name holding a NUL byte") << QByteArray("target\0more", 11);
    }
    void targetFolderThatCannotHoldTheCopyFails() {
        QFETCH(QByteArray, target);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString source = dir.filePath(QStringLiteral("source"));
        QVERIFY(writeStampedFile(source, "new bytes", 0644));
        QVERIFY(writeStampedFile(dir.filePath(QStringLiteral("file")), "a file", 0644, 2));
        const Snapshot file = snapshotOf(dir.filePath(QStringLiteral("file")));
        const QStringList entries = entriesOf(dir.path());

        // The target is joined as bytes, so the NUL and the missing folders reach copyHostFile
        // unchanged.
        QCOMPARE(copyHostFile(host(source), host(dir.path()) + '/' + target),
                 CopyOutcome::SystemError);

        // A failed copy must create nothing, not even the missing folders.
        QCOMPARE(entriesOf(dir.path()), entries);
        QCOMPARE(snapshotOf(dir.filePath(QStringLiteral("file"))), file);
    }

    // The copy stops at a file size limit that the system sets, after part of it is written.
    void fileSizeLimitMidwayKeepsOldTarget_data() {
        QTest::addColumn<bool>("targetExists");
        QTest::addColumn<bool>("otherFileSystem");
        QTest::addColumn<CopyMethod>("method");
        for (const auto& [method, way] : Methods) {
            QTest::addRow("over a target, within one file system, %s", way)
                << true << false << method;
            QTest::addRow("no target, within one file system, %s", way) << false << false << method;
            QTest::addRow("over a target, to another file system, %s", way)
                << true << true << method;
            QTest::addRow("no target, to another file system, %s", way) << false << true << method;
        }
    }
    void fileSizeLimitMidwayKeepsOldTarget() {
        QFETCH(bool, targetExists);
        QFETCH(bool, otherFileSystem);
        QFETCH(CopyMethod, method);
        const CopyFolders folders(otherFileSystem);
        QVERIFY(folders.isValid());
        if (!folders.hasTargetFolder())
            QSKIP("/dev/shm is not a file system of its own here");
        const QString targetFolder = folders.targetFolder();
        const QString source = folders.source();
        const QString target = folders.target();
        QVERIFY(writeStampedFile(source, patternBytes(3 * MiB, 5), 0644));
        if (targetExists)
            QVERIFY(writeStampedFile(target, patternBytes(10000, 6), 0644, 2));
        const Snapshot before = snapshotOf(target);
        const QStringList entries = entriesOf(targetFolder);

        CopyOutcome outcome;
        {
            // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of ending the
            // test process.
            struct sigaction ignore = {};
            struct sigaction previousAction;
            ignore.sa_handler = SIG_IGN;
            QCOMPARE(::sigaction(SIGXFSZ, &ignore, &previousAction), 0);
            struct rlimit previousLimit;
            QCOMPARE(::getrlimit(RLIMIT_FSIZE, &previousLimit), 0);
            // Both the limit and the signal action are restored when this block ends, before the
            // checks below run.
            const auto restore = qScopeGuard([&] {
                ::setrlimit(RLIMIT_FSIZE, &previousLimit);
                ::sigaction(SIGXFSZ, &previousAction, nullptr);
            });
            struct rlimit limit = previousLimit;
            // Only the soft limit is lowered, which needs no privilege. At 1 MiB it falls within
            // the 3 MiB source, while the 10000-byte old target stays below it.
            limit.rlim_cur = 1 * MiB;
            QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limit), 0);
            outcome = copyHostFile(host(source), host(target), method);
        }

        QCOMPARE(outcome, CopyOutcome::SystemError);
        QCOMPARE(snapshotOf(target), before);
        QCOMPARE(entriesOf(targetFolder), entries);
    }

    // The copy fills a small file system of its own halfway.
    void fullFileSystemMidwayKeepsOldTarget_data() {
        QTest::addColumn<bool>("sourceInside");
        QTest::addColumn<CopyMethod>("method");
        for (const auto& [method, way] : Methods) {
            QTest::addRow("source on another file system, %s", way) << false << method;
            QTest::addRow("source on the full file system, %s", way) << true << method;
        }
    }
    void fullFileSystemMidwayKeepsOldTarget() {
        QFETCH(bool, sourceInside);
        QFETCH(CopyMethod, method);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString small = dir.filePath(QStringLiteral("small"));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("small")));
        // Mounting needs privileges, so the test skips where it cannot mount.
        if (::mount("tmpfs", host(small).constData(), "tmpfs", 0, "size=1m") != 0) {
            const QByteArray reason =
                "cannot mount a small tmpfs (needs root): " + QByteArray(std::strerror(errno));
            QSKIP(reason.constData());
        }
        // MNT_DETACH lets the unmount succeed even if something still holds the mount.
        const auto unmount = qScopeGuard([&] { ::umount2(host(small).constData(), MNT_DETACH); });
        // A 600 KiB source beside a 100 KiB target fits in the 1 MiB mount, but a second 600 KiB
        // does not. A 2 MiB source from outside cannot fit at all.
        const QString source = (sourceInside ? small : dir.path()) + QStringLiteral("/source");
        const QString target = small + QStringLiteral("/target");
        QVERIFY(
            writeStampedFile(source, patternBytes(sourceInside ? 600 * 1024 : 2 * MiB, 9), 0644));
        QVERIFY(writeStampedFile(target, patternBytes(100 * 1024, 10), 0644, 2));
        const Snapshot before = snapshotOf(target);
        const QStringList entries = entriesOf(small);
        struct statvfs spaceBefore;
        QCOMPARE(::statvfs(host(small).constData(), &spaceBefore), 0);

        QCOMPARE(copyHostFile(host(source), host(target), method), CopyOutcome::SystemError);

        QCOMPARE(snapshotOf(target), before);
        QCOMPARE(entriesOf(small), entries);
        // Space still held would mean a temporary file removed but left open.
        struct statvfs spaceAfter;
        QCOMPARE(::statvfs(host(small).constData(), &spaceAfter), 0);
        // Free blocks must return to their count from before the copy.
        QCOMPARE(spaceAfter.f_bfree, spaceBefore.f_bfree);
    }

    // Another program cleans the leftovers of the folder over and over while copies replace
    // their targets there: a running copy's file is never taken for a leftover, however the
    // two meet in time.
    // tmpfs has offered nameless files since Linux 3.11; a folder that is not there offers
    // none. (Tests that need them skip where the file system lacks them.)
    void namelessFilesWhereTheFileSystemHasThem() {
        // /dev/shm is expected to be tmpfs. When no folder can be made there, only the negative
        // cases run.
        QTemporaryDir shm(QStringLiteral("/dev/shm/tarnwick-test-XXXXXX"));
        if (shm.isValid())
            QVERIFY(holdsNamelessFiles(host(shm.path())));
        QVERIFY(!holdsNamelessFiles(host(shm.path() + QStringLiteral("/missing"))));
        // An empty path must also report no nameless files.
        QVERIFY(!holdsNamelessFiles(QByteArray()));
    }

    void cleaningNeverTakesARunningCopy_data() {
        addMethodRows();
    }
    // One thread cleans leftovers in the folder without pause while this thread makes 3000 copies
    // over the same target.
    void cleaningNeverTakesARunningCopy() {
        QFETCH(CopyMethod, method);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The Best method is tested only where nameless files exist, so this case proves they are
        // never removed.
        if (method == CopyMethod::Best && !holdsNamelessFiles(host(dir.path())))
            QSKIP("the file system here has no nameless files");
        const QString source = dir.filePath(QStringLiteral("source"));
        const QString target = dir.filePath(QStringLiteral("target"));
        QVERIFY(writeStampedFile(source, patternBytes(4096, 11), 0644));
        QVERIFY(writeStampedFile(target, patternBytes(4096, 12), 0644));

        // An atomic flag, so the cleaner thread sees the stop that this thread sets.
        std::atomic<bool> copying = true;
        auto cleaner = std::async(std::launch::async, [&] {
            int removed = 0;
            while (copying)
                removed += removeLeftoverCopies(host(dir.path()));
            return removed;
        });
        int failed = 0;
        for (int i = 0; i < 3000; ++i)
            failed += copyHostFile(host(source), host(target), method) != CopyOutcome::Copied;
        copying = false;

        QCOMPARE(failed, 0);
        // A temporary file can be taken in the moment between its name and its lock (the
        // copy then makes another); a nameless file is locked before it has a name.
        const int removed = cleaner.get();
        // Only the nameless-file method must have lost nothing to the cleaner.
        if (method == CopyMethod::Best)
            QCOMPARE(removed, 0);
        // The last copy's bytes are in place, and no temporary file is left.
        QCOMPARE(readFile(target), patternBytes(4096, 11));
        QCOMPARE(temporaryLeftovers(dir.path()), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestSafeCopy)
#include "test_safe_copy.moc"
