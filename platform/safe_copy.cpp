#include "platform/safe_copy.h"
#include "platform/file_descriptor.h"
#include "platform/host_names.h"

#include <QSet>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace tarnwick {

namespace {

// The buffer of the read and write loop: large enough that a big file moves in few system
// calls, allocated once per thread so that thousands of small copies cost no allocation.
constexpr std::size_t CopyBufferSize = std::size_t(1) << 20;

// What one copy_file_range call may ask for; the kernel moves less per call anyway.
constexpr std::size_t CopyRangeChunk = std::size_t(1) << 30;

constexpr char TemporaryNameTemplate[] = "XXXXXX";

// A path handed to the kernel ends at its first NUL byte, so a name holding one would
// silently stand for another file.
bool isHostPath(const QByteArray& path) {
    return !path.isEmpty() && !path.contains('\0');
}

bool isSameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the source is a regular file, found out without opening it: opening a FIFO
// releases a writer that waits on it, and opening a device can act on it (a tape rewinds,
// a watchdog arms). A source that cannot be looked at for want of rights is a failed copy,
// anything else that is no regular file (nothing there, a broken link) is no file to copy.
HostCopyResult checkSource(int folder, const char* source) {
    struct stat info;
    if (::fstatat(folder, source, &info, 0) != 0)
        return {errno == EACCES ? CopyOutcome::Failed : CopyOutcome::SourceNotRegularFile, errno,
                true};
    return {S_ISREG(info.st_mode) ? CopyOutcome::Copied : CopyOutcome::SourceNotRegularFile, 0,
            true};
}

HostCopyResult failure(int error) {
    return {CopyOutcome::Failed, error, false};
}

// Whether a name holds what FAT and exFAT drives refuse in a file name: one of the
// characters they reserve, or a dot or a blank at its end.
bool hasNameThatFatRefuses(const QByteArray& name) {
    if (name.endsWith('.') || name.endsWith(' '))
        return true;
    return std::any_of(name.cbegin(), name.cend(), [](char c) {
        return (c > 0 && c < 0x20) || std::strchr("\\:*?\"<>|", c) != nullptr;
    });
}

// The step of a copy that failed, which tells what the system's error means: making the
// copy's file in the target's folder, writing its bytes, times and bits, or giving it the
// target's name.
enum class CopyStep { Creating, Writing, Naming };

HostCopyResult failureAt(CopyStep step, int error, const QByteArray& target) {
    switch (step) {
    case CopyStep::Creating:
        break;
    case CopyStep::Writing: {
        // Some drivers say no more than "not permitted" when the drive fills up under a
        // copy (fusefat); a drive that tells its size and has no free block left is full,
        // whatever the error said.
        struct statvfs space;
        if (error != ENOSPC && error != EDQUOT && error != EFBIG &&
            ::statvfs(parentFolder(target).constData(), &space) == 0 && space.f_blocks != 0 &&
            space.f_bavail == 0)
            error = ENOSPC;
        return {CopyOutcome::Failed, error, false, true};
    }
    case CopyStep::Naming: {
        // Drivers of FAT and exFAT drives refuse names they cannot hold in different words:
        // invalid, not permitted, even "no such file".
        const QByteArray name = target.mid(target.lastIndexOf('/') + 1);
        if (error == EINVAL || error == EILSEQ || error == ENAMETOOLONG ||
            ((error == ENOENT || error == EPERM || error == EACCES) && hasNameThatFatRefuses(name)))
            return {CopyOutcome::NameRefused, error, false};
        break;
    }
    }
    return failure(error);
}

// A write past the file size limit of the process (ulimit -f) raises SIGXFSZ, which ends
// the whole program unless it is ignored; ignored, the write fails with EFBIG and only that
// copy fails. A handler that the program installed itself is left alone.
void ignoreFileSizeSignal() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction current;
        if (::sigaction(SIGXFSZ, nullptr, &current) != 0 || current.sa_handler != SIG_DFL)
            return;
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGXFSZ, &ignore, nullptr);
    });
}

// How an entry is named to the kernel: by its name in its folder where the folder is held
// open, else by its whole path.
const char* nameIn(int heldFolder, const QByteArray& path) {
    return heldFolder >= 0 ? path.constData() + path.lastIndexOf('/') + 1 : path.constData();
}

// Decides whether an existing entry at the target path may be replaced by a copy of the
// source. A symbolic link is replaced itself, whatever it points to: the file behind it is
// never written, so only a link that leads back to the source itself is refused.
HostCopyResult checkExistingTarget(int folder, const char* target, const struct stat& entry,
                                   const struct stat& source) {
    if (S_ISLNK(entry.st_mode)) {
        struct stat linked;
        if (::fstatat(folder, target, &linked, 0) == 0 && isSameFile(linked, source))
            return {CopyOutcome::SameFile};
        return {CopyOutcome::Copied};
    }
    if (isSameFile(entry, source))
        return {CopyOutcome::SameFile};
    if (!S_ISREG(entry.st_mode))
        return {CopyOutcome::TargetNotReplaceable};
    // The kernel lets root write anything, so the write bits are checked here. A user
    // replaces only a backup that the user may write: renaming over a file needs no more
    // than a writable folder, and would replace another user's file.
    // A read-only drive is said as such: no backup on it can be written.
    if ((entry.st_mode & 0222) == 0)
        return {CopyOutcome::TargetReadOnly};
    if (::faccessat(folder, target, W_OK, AT_EACCESS) != 0)
        return errno == EROFS ? failure(EROFS) : HostCopyResult{CopyOutcome::TargetReadOnly};
    return {CopyOutcome::Copied};
}

// The temporary file beside the target. Unless it has been renamed over the target, it is
// closed and removed when it goes out of scope.
class TemporaryCopy {
public:
    TemporaryCopy() = default;
    ~TemporaryCopy() {
        if (m_fd >= 0)
            ::close(m_fd);
        if (m_onDisk)
            ::unlink(m_path);
    }
    TemporaryCopy(const TemporaryCopy&) = delete;
    TemporaryCopy& operator=(const TemporaryCopy&) = delete;

    // Creates an empty file, readable and writable by its owner only, whose unique name
    // starts with the temporary prefix, in the folder of target, and locks it: the lock
    // tells a copy that is still running from a leftover (removeLeftoverCopies).
    bool create(const QByteArray& target) {
        const qsizetype folderLength = target.lastIndexOf('/') + 1;
        constexpr std::size_t nameLength =
            sizeof TemporaryCopyPrefix - 1 + sizeof TemporaryNameTemplate - 1;
        if (std::size_t(folderLength) + nameLength >= sizeof m_path)
            return false;
        char* end = std::copy_n(target.constData(), folderLength, m_path);
        end = std::copy_n(TemporaryCopyPrefix, sizeof TemporaryCopyPrefix - 1, end);
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::copy_n(TemporaryNameTemplate, sizeof TemporaryNameTemplate, end);
            m_fd = ::mkostemp(m_path, O_CLOEXEC);
            if (m_fd < 0)
                return false;
            if (lockedWhileNamed()) {
                m_onDisk = true;
                return true;
            }
            ::close(std::exchange(m_fd, -1));
        }
        return false;
    }

    int fd() const { return m_fd; }
    // The step at which replace failed.
    CopyStep failedAt() const { return m_failedAt; }

    // Closes the file, since a failed close can mean lost data, and renames it over target.
    // A second descriptor keeps the lock until the rename is done. Some drivers stamp a
    // renamed file with the time of the rename (fusefat): the source's times are put back,
    // as well as the driver allows, since the complete copy already stands in its place.
    bool replace(const char* target, const struct stat& source) {
        const FileDescriptor held(::fcntl(m_fd, F_DUPFD_CLOEXEC, 0));
        m_failedAt = CopyStep::Writing;
        if (::close(std::exchange(m_fd, -1)) != 0)
            return false;
        m_failedAt = CopyStep::Naming;
        struct stat named;
        if (::fstat(held.get(), &named) != 0 || ::rename(m_path, target) != 0)
            return false;
        m_onDisk = false;
        struct stat renamed;
        if (::fstat(held.get(), &renamed) == 0 &&
            (renamed.st_mtim.tv_sec != named.st_mtim.tv_sec ||
             renamed.st_mtim.tv_nsec != named.st_mtim.tv_nsec)) {
            const struct timespec times[2] = {source.st_atim, source.st_mtim};
            ::futimens(held.get(), times);
        }
        return true;
    }

private:
    // The file has its name before its lock, so a cleaning of leftovers may take it in
    // between: then the cleaning holds the lock or has removed the file, and the copy makes
    // another file. A file system without locks counts as locked.
    bool lockedWhileNamed() const {
        if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0)
            return errno != EWOULDBLOCK;
        struct stat created;
        return ::fstat(m_fd, &created) == 0 && created.st_nlink > 0;
    }

    char m_path[PATH_MAX + sizeof TemporaryCopyPrefix + sizeof TemporaryNameTemplate];
    int m_fd = -1;
    bool m_onDisk = false;
    CopyStep m_failedAt = CopyStep::Naming;
};

// The copy is written as a file without a name (O_TMPFILE) and named only once it is
// complete, so nothing half written ever stands under a name, not even after the program
// was killed: the kernel removes a nameless file with its last descriptor. A new target
// gets its name by linkat, which refuses a name that exists by now, so a file that someone
// else put there meanwhile is never written over. An existing target is replaced by a
// temporary name renamed over it; the file is locked before that name appears, so that no
// cleaning of leftovers ever takes it for one.
int openNamelessFile(const QByteArray& folder, mode_t mode = 0600, int held = -1) {
    constexpr int flags = O_TMPFILE | O_WRONLY | O_CLOEXEC;
    return held >= 0 ? ::openat(held, ".", flags, mode) : ::open(folder.constData(), flags, mode);
}

// Whether the kernel lets this process name a nameless file by its descriptor alone
// (linkat with AT_EMPTY_PATH): a privileged process may, and newer kernels let the process
// that opened the file do so too. Learnt from the first refusal; /proc serves otherwise.
std::atomic<bool> linksByDescriptor{true};

class NamelessCopy {
public:
    enum class Result { Done, Unsupported, TargetAppeared, Failed };

    ~NamelessCopy() {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    // Unsupported when the file system or the kernel offers no nameless files. The file is
    // made with the permission bits given, as far as the umask lets them through.
    Result create(const QByteArray& folder, int held, mode_t mode) {
        m_folder = folder;
        m_fd = openNamelessFile(folder, mode, held);
        if (m_fd >= 0)
            return Result::Done;
        return errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL
                   ? Result::Unsupported
                   : failed(CopyStep::Creating);
    }

    int fd() const { return m_fd; }
    // The step at which the copy failed.
    CopyStep failedAt() const { return m_failedAt; }
    Result failed(CopyStep step) {
        m_failedAt = step;
        return Result::Failed;
    }

    // Names the new target. A failed close can mean lost data, and then the name, which
    // this copy has just made, goes again.
    Result link(const char* target) {
        const Result linked = linkAs(target);
        if (linked != Result::Done)
            return linked;
        if (::close(std::exchange(m_fd, -1)) == 0)
            return Result::Done;
        const int error = errno;
        ::unlink(target);
        errno = error;
        return failed(CopyStep::Writing);
    }

    // Names the file with a free temporary name and renames it over target. The file is
    // locked before that name appears, and a second descriptor keeps the lock from the
    // checked close until the rename is done.
    Result replace(const char* target) {
        ::flock(m_fd, LOCK_EX | LOCK_NB); // a file system without locks copies all the same
        char temporary[PATH_MAX];
        Result linked = Result::TargetAppeared;
        for (int attempt = 0; attempt < 100 && linked == Result::TargetAppeared; ++attempt) {
            if (std::snprintf(temporary, sizeof temporary, "%s/%s%08llx", m_folder.constData(),
                              TemporaryCopyPrefix, randomNumber()) >= int(sizeof temporary)) {
                errno = ENAMETOOLONG;
                return failed(CopyStep::Naming);
            }
            linked = linkAs(temporary);
        }
        if (linked != Result::Done)
            return linked == Result::TargetAppeared ? failed(CopyStep::Naming) : linked;
        const FileDescriptor lock(::fcntl(m_fd, F_DUPFD_CLOEXEC, 0));
        const bool closed = ::close(std::exchange(m_fd, -1)) == 0;
        if (closed && ::rename(temporary, target) == 0)
            return Result::Done;
        const int error = errno;
        ::unlink(temporary);
        errno = error;
        return failed(closed ? CopyStep::Naming : CopyStep::Writing);
    }

private:
    // Links the file under name by its descriptor where the kernel allows that, else
    // through /proc, which needs no privilege. Without /proc mounted, or where a security
    // policy forbids links through it (the folder itself let the file be made), it says
    // Unsupported, and the copy is made again the other way.
    Result linkAs(const char* name) {
        const bool byDescriptor = linksByDescriptor.load(std::memory_order_relaxed);
        if (byDescriptor) {
            if (::linkat(m_fd, "", AT_FDCWD, name, AT_EMPTY_PATH) == 0)
                return Result::Done;
            if (errno == EEXIST)
                return Result::TargetAppeared;
            // A refusal reads as "no such file", as does a missing folder: /proc tells.
        }
        char self[32];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", m_fd);
        if (::linkat(AT_FDCWD, self, AT_FDCWD, name, AT_SYMLINK_FOLLOW) == 0) {
            if (byDescriptor)
                linksByDescriptor.store(false, std::memory_order_relaxed);
            return Result::Done;
        }
        if (errno == EEXIST)
            return Result::TargetAppeared;
        if (errno == EPERM || errno == EACCES)
            return Result::Unsupported;
        return errno == ENOENT && ::access("/proc/self/fd", F_OK) != 0 ? Result::Unsupported
                                                                       : failed(CopyStep::Naming);
    }

    static unsigned long long randomNumber() {
        thread_local std::mt19937_64 numbers{std::random_device{}()};
        return numbers() & 0xffffffffULL;
    }

    QByteArray m_folder;
    int m_fd = -1;
    CopyStep m_failedAt = CopyStep::Naming;
};

// Copies from the current position of in to the end, through user memory.
bool copyByReadAndWrite(int in, int out) {
    thread_local const std::unique_ptr<char[]> buffer =
        std::make_unique_for_overwrite<char[]>(CopyBufferSize);
    for (;;) {
        const ssize_t count = ::read(in, buffer.get(), CopyBufferSize);
        if (count == 0)
            return true;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        for (ssize_t written = 0; written < count;) {
            const ssize_t n = ::write(out, buffer.get() + written, std::size_t(count - written));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            written += n;
        }
    }
}

// The errors by which copy_file_range says that it cannot copy between these two files
// (another file system, an old kernel, a file system or sandbox without support).
bool copyRangeUnsupported(int error) {
    return error == EXDEV || error == ENOSYS || error == EINVAL || error == EOPNOTSUPP ||
           error == EPERM || error == EBADF || error == ETXTBSY;
}

// Copies the whole source, in the kernel where the file systems allow it: to the end it has
// when read, which lies past size (what it had when opened) for a file that grew since.
bool copyData(int in, int out, off_t size) {
    off_t copied = 0;
    for (;;) {
        const ssize_t count = ::copy_file_range(in, nullptr, out, nullptr, CopyRangeChunk, 0);
        if (count > 0) {
            copied += count;
            // The kernel stopped short of what was asked, at the size the open file had:
            // that is its end, and asking again only to hear so would cost a call a file.
            // A file that grew meanwhile was copied past that size and is read on.
            if (size > 0 && copied == size && std::size_t(count) < CopyRangeChunk)
                return true;
            continue;
        }
        if (count == 0) {
            // Some kernels report the end at once for files that claim a size of 0 but do
            // hold data (/proc, /sys); reading tells them from a truly empty file.
            return copied > 0 || copyByReadAndWrite(in, out);
        }
        if (errno == EINTR)
            continue;
        if (copied == 0 && copyRangeUnsupported(errno))
            return copyByReadAndWrite(in, out);
        return false;
    }
}

// How a copy is made: with the source's permission bits, or with the owner's alone.
// SourceLessMask: the folder is known to give the source's bits less a mask.
enum class CreatedMode { Source, SourceLessMask, OwnerOnly };

// Gives the copy the permission bits and the access and change times of the source. A file
// made with the source's bits needs them set again only where it did not get them all: the
// umask, or a folder's default access list, which takes the umask's place, narrowed them,
// or the kernel dropped a set-id bit. Where the folder is known to take a mask from them,
// that is reckoned; elsewhere the file is looked at. A file system that cannot hold the
// permission bits (FAT) refuses them; the copy is still kept. Some FUSE drivers (fusefat)
// have no call for them at all and say ENOSYS.
bool keepAttributes(int fd, const struct stat& source, CreatedMode created, mode_t mask = 0) {
    const mode_t mode = source.st_mode & 07777;
    struct stat made;
    const bool modeKept = created == CreatedMode::SourceLessMask
                              ? (mode & ~mode_t(0777)) == 0 && (mode & mask) == 0
                              : created == CreatedMode::Source && ::fstat(fd, &made) == 0 &&
                                    (made.st_mode & 07777) == mode;
    if (!modeKept && ::fchmod(fd, mode) != 0 && errno != EPERM && errno != EOPNOTSUPP &&
        errno != ENOSYS)
        return false;
    const struct timespec times[2] = {source.st_atim, source.st_mtim};
    return ::futimens(fd, times) == 0;
}

// Takes a folder as free of leftovers for the life of the program; whether it was already.
bool takeAsFreeOfLeftovers(const QByteArray& folder) {
    // Enough for the folders of any run; past it, a folder may be looked at once more.
    constexpr qsizetype MaxFolders = 65536;
    static std::mutex mutex;
    static QSet<QByteArray> done;
    const std::lock_guard<std::mutex> guard(mutex);
    if (done.size() >= MaxFolders)
        done.clear();
    if (done.contains(folder))
        return true;
    done.insert(folder);
    return false;
}

// Removes, once for each folder in the life of the program, the temporary files that
// copies into it left behind when their program was killed (see removeLeftoverCopies).
void removeLeftoversOnce(const QByteArray& folder) {
    if (!takeAsFreeOfLeftovers(folder))
        removeLeftoverCopies(folder);
}

// Copies in to a nameless file in folder and names it target, as a new file or over the
// old one; where it fails, *failedAt says at which step.
NamelessCopy::Result copyNameless(int in, const struct stat& from, const QByteArray& folder,
                                  const HeldFolders& held, const QByteArray& target, bool replacing,
                                  CopyStep* failedAt) {
    NamelessCopy::Result result;
    int error;
    {
        NamelessCopy copy;
        result = copy.create(folder, held.target, from.st_mode & 0777);
        const std::optional<mode_t> mask =
            held.target >= 0 ? held.targetCreationMask : std::nullopt;
        const CreatedMode created = mask ? CreatedMode::SourceLessMask : CreatedMode::Source;
        if (result == NamelessCopy::Result::Done) {
            if (!copyData(in, copy.fd(), from.st_size) ||
                !keepAttributes(copy.fd(), from, created, mask.value_or(0)))
                result = copy.failed(CopyStep::Writing);
            else
                result =
                    replacing ? copy.replace(target.constData()) : copy.link(target.constData());
        }
        *failedAt = copy.failedAt();
        error = errno;
    }
    errno = error; // the clean-up of the failed copy must not hide why it failed
    return result;
}

} // namespace

std::optional<mode_t> processUmask() {
    std::FILE* status = std::fopen("/proc/self/status", "re");
    if (!status)
        return std::nullopt;
    std::optional<mode_t> found;
    char line[256];
    unsigned int value;
    while (!found && std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "Umask: %o", &value) == 1)
            found = mode_t(value & 0777);
    std::fclose(status);
    return found;
}

std::optional<mode_t> creationMask(const QByteArray& folder, int held,
                                   std::optional<mode_t> umask) {
    struct statfs info;
    if (!umask || !isHostPath(folder) || held < 0 || ::fstatfs(held, &info) != 0)
        return std::nullopt;
    switch (info.f_type) {
    case EXT4_SUPER_MAGIC: // also ext2 and ext3
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
        break;
    default:
        return std::nullopt;
    }
    // No default list, or a file system that keeps none.
    if (::getxattr(folder.constData(), "system.posix_acl_default", nullptr, 0) >= 0 ||
        (errno != ENODATA && errno != EOPNOTSUPP))
        return std::nullopt;
    return umask;
}

bool holdsNamelessFiles(const QByteArray& folder) {
    if (!isHostPath(folder))
        return false;
    const FileDescriptor file(openNamelessFile(folder));
    return file.get() >= 0;
}

int removeLeftoverCopies(const QByteArray& folder) {
    if (!isHostPath(folder))
        return 0;
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return 0;
    const int folderFd = ::dirfd(dir);
    const std::size_t prefixLength = sizeof TemporaryCopyPrefix - 1;
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strncmp(entry->d_name, TemporaryCopyPrefix, prefixLength) != 0)
            continue;
        // Only a regular file is opened, so no FIFO or device of that name is acted on.
        struct stat named;
        if (::fstatat(folderFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(named.st_mode))
            continue;
        const FileDescriptor file(
            ::openat(folderFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat opened;
        if (file.get() < 0 || ::fstat(file.get(), &opened) != 0 || !isSameFile(opened, named))
            continue;
        // The lock is free only when no copy holds the file any more.
        if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        if (::fstatat(folderFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            isSameFile(opened, named) && ::unlinkat(folderFd, entry->d_name, 0) == 0)
            ++removed;
    }
    ::closedir(dir);
    return removed;
}

void noteFolderMade(const QByteArray& folder) {
    takeAsFreeOfLeftovers(folder);
}

HostCopyResult copyHostFile(const QByteArray& source, const QByteArray& target, CopyMethod method,
                            TargetName name, HeldFolders held) {
    if (!isHostPath(source))
        return {CopyOutcome::SourceNotRegularFile, 0, true};
    if (!isHostPath(target))
        return failure(0);
    // An entry of a folder held open is reached by its name in the folder.
    const int sourceFolder = held.source >= 0 ? held.source : AT_FDCWD;
    const char* const sourceName = nameIn(held.source, source);
    const int targetFolder = held.target >= 0 ? held.target : AT_FDCWD;
    const char* const targetName = nameIn(held.target, target);
    if (const HostCopyResult check = checkSource(sourceFolder, sourceName);
        check.outcome != CopyOutcome::Copied)
        return check;

    // Non-blocking, so that a source swapped for a FIFO since it was looked at never waits
    // for a writer; what was opened is checked again below.
    const FileDescriptor in(
        ::openat(sourceFolder, sourceName, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (in.get() < 0)
        return {errno == ENOENT ? CopyOutcome::SourceNotRegularFile : CopyOutcome::Failed, errno,
                true};
    struct stat from;
    if (::fstat(in.get(), &from) != 0)
        return {CopyOutcome::Failed, errno, true};
    if (!S_ISREG(from.st_mode))
        return {CopyOutcome::SourceNotRegularFile, 0, true};

    ignoreFileSizeSignal();
    const QByteArray folder = parentFolder(target);
    removeLeftoversOnce(folder);
    // The temporary-file way renames over whatever has the name, so it always looks first.
    struct stat existing;
    bool replacing = false;
    const auto lookAtTarget = [&] {
        replacing = ::fstatat(targetFolder, targetName, &existing, AT_SYMLINK_NOFOLLOW) == 0;
        return replacing || errno == ENOENT;
    };
    if ((name == TargetName::Unknown || method == CopyMethod::TemporaryFile) && !lookAtTarget())
        return failure(errno);
    for (;;) {
        if (replacing) {
            if (const HostCopyResult check =
                    checkExistingTarget(targetFolder, targetName, existing, from);
                check.outcome != CopyOutcome::Copied)
                return check;
        }
        if (method == CopyMethod::TemporaryFile)
            break;
        CopyStep failedAt;
        const NamelessCopy::Result result =
            copyNameless(in.get(), from, folder, held, target, replacing, &failedAt);
        if (result == NamelessCopy::Result::Done)
            return {CopyOutcome::Copied};
        if (result == NamelessCopy::Result::Failed)
            return failureAt(failedAt, errno, target);
        // The data is read again from the start, for the other way or the other target.
        if (::lseek(in.get(), 0, SEEK_SET) != 0)
            return {CopyOutcome::Failed, errno, true};
        if (result == NamelessCopy::Result::Unsupported) {
            method = CopyMethod::TemporaryFile;
            if (name == TargetName::Free && !replacing && !lookAtTarget())
                return failure(errno);
            continue;
        }
        // Someone else made the new target meanwhile: it is looked at like any existing one.
        if (::fstatat(targetFolder, targetName, &existing, AT_SYMLINK_NOFOLLOW) != 0)
            return failure(errno);
        replacing = true;
    }

    TemporaryCopy copy;
    if (!copy.create(target))
        return failureAt(CopyStep::Creating, errno, target);
    if (!copyData(in.get(), copy.fd(), from.st_size) ||
        !keepAttributes(copy.fd(), from, CreatedMode::OwnerOnly))
        return failureAt(CopyStep::Writing, errno, target);
    if (!copy.replace(target.constData(), from))
        return failureAt(copy.failedAt(), errno, target);
    return {CopyOutcome::Copied};
}

} // namespace tarnwick
