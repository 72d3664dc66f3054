#include "files/copy/staged_copy.h"

#include "files/copy/copy_failure.h"
#include "files/copy/leftover_copies.h"
#include "files/copy/read_back.h"
#include "files/drives/host_names.h"
#include "files/drives/same_file.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <random>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tarnwick {

namespace {

constexpr time_t TimeOfRenameTolerance = 4; // seconds

unsigned long long randomNumber() {
    thread_local std::mt19937_64 numbers{std::random_device{}()};
    return numbers() & 0xffffffffULL;
}

// Closes fd, since a failed close can mean lost data; where keepOpen is given, it takes a
// second descriptor of the file first.
bool closeChecked(FileDescriptor& file, FileDescriptor* keepOpen) {
    if (keepOpen)
        *keepOpen = FileDescriptor(::fcntl(file.get(), F_DUPFD_CLOEXEC, 0));
    return ::close(file.release()) == 0;
}

} // namespace

QByteArray temporaryLinkName() {
    char name[sizeof TemporaryCopyPrefix + 16];
    std::snprintf(name, sizeof name, "%s%08llx", TemporaryCopyPrefix, randomNumber());
    return QByteArray(name);
}

LinkResult linkNameless(int fd, int folder, const char* name, bool& linksByDescriptor) {
    if (linksByDescriptor) {
        if (::linkat(fd, "", folder, name, AT_EMPTY_PATH) == 0)
            return LinkResult::Done;
        if (errno == EEXIST)
            return LinkResult::TargetAppeared;
        // A refusal reads as "no such file", as does a missing folder: /proc tells.
    }
    char self[32];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    if (::linkat(AT_FDCWD, self, folder, name, AT_SYMLINK_FOLLOW) == 0) {
        linksByDescriptor = false;
        return LinkResult::Done;
    }
    if (errno == EEXIST)
        return LinkResult::TargetAppeared;
    if (errno == EPERM || errno == EACCES)
        return LinkResult::Unsupported;
    return errno == ENOENT && ::access("/proc/self/fd", F_OK) != 0 ? LinkResult::Unsupported
                                                                   : LinkResult::Failed;
}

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
        return {CopyOutcome::BackupNotFile};
    // The kernel lets root write anything, so the write bits are checked here. A user
    // replaces only a backup that the user may write: renaming over a file needs no more
    // than a writable folder, and would replace another user's file.
    // A read-only drive is said as such: no backup on it can be written.
    if ((entry.st_mode & 0222) == 0)
        return {CopyOutcome::BackupReadOnly};
    if (::faccessat(folder, target, W_OK, AT_EACCESS) != 0)
        return errno == EROFS ? HostCopyResult{CopyOutcome::SystemError, EROFS}
                              : HostCopyResult{CopyOutcome::BackupReadOnly};
    return {CopyOutcome::Copied};
}

StagedCopy::StagedCopy(FileDescriptor file, QByteArray temporary, QByteArray target,
                       const struct stat& source, bool replacing)
    : m_file(std::move(file))
    , m_temporary(std::move(temporary))
    , m_target(std::move(target))
    , m_source(source)
    , m_replacing(replacing) {}

StagedCopy::StagedCopy(StagedCopy&& other) noexcept
    : m_file(std::move(other.m_file))
    , m_sourceFile(std::move(other.m_sourceFile))
    , m_temporary(std::exchange(other.m_temporary, QByteArray()))
    , m_target(std::move(other.m_target))
    , m_source(other.m_source)
    , m_replacing(other.m_replacing)
    , m_askedForReadBack(other.m_askedForReadBack) {}

StagedCopy::~StagedCopy() {
    // The lock is held until the name is gone, so no cleaning takes the file meanwhile.
    if (!m_temporary.isEmpty())
        ::unlink(m_temporary.constData());
}

namespace {

bool sameTime(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Whether the file was written (or cut, or its bits or attributes changed) since it was
// looked at when its copy began.
bool changedSince(int file, const struct stat& then) {
    struct stat now;
    if (::fstat(file, &now) != 0)
        return true;
    return now.st_size != then.st_size || !sameTime(now.st_mtim, then.st_mtim) ||
           !sameTime(now.st_ctim, then.st_ctim);
}

} // namespace

void StagedCopy::askForReadBack(qint64 bytes) {
    tarnwick::askForReadBack(m_file.get(), bytes);
    m_askedForReadBack = true;
}

HostCopyResult StagedCopy::readBack(const std::function<bool(qint64)>& piece) {
    if (!m_askedForReadBack)
        tarnwick::askForReadBack(m_file.get(), 0);
    const ReadBack found =
        compareReadBack(m_file.get(), m_sourceFile.get(), m_source.st_size, piece);
    switch (found.found) {
    case ReadBack::Found::Same:
        // A file written meanwhile could still be copied whole, if its writer was done
        // before the copy began reading: the bytes compared are the bytes it has now.
        return {CopyOutcome::Copied};
    case ReadBack::Found::Stopped:
        return {CopyOutcome::Stopped, ECANCELED};
    case ReadBack::Found::SourceUnreadable:
        return {CopyOutcome::SourceChanged, found.error};
    case ReadBack::Found::CopyUnreadable:
    case ReadBack::Found::Differs:
    case ReadBack::Found::Shorter:
    case ReadBack::Found::Longer:
        break;
    }
    // The copy is not what the file holds now: the file's doing where it changed since its
    // copy began, else the drive's.
    if (changedSince(m_sourceFile.get(), m_source))
        return {CopyOutcome::SourceChanged};
    HostCopyResult differs{CopyOutcome::ReadBackDiffers, found.error};
    differs.atSync = true;
    differs.differsAt = found.at;
    return differs;
}

HostCopyResult StagedCopy::name(bool& linksByDescriptor, DriveAbilities& drive,
                                FileDescriptor* keepOpen) {
    if (!m_temporary.isEmpty())
        return renameTemporary(drive, keepOpen);
    if (!m_replacing) {
        switch (linkNameless(m_file.get(), AT_FDCWD, m_target.constData(), linksByDescriptor)) {
        case LinkResult::Done:
            if (closeChecked(m_file, keepOpen))
                return {CopyOutcome::Copied};
            {
                // The name this copy has just made goes again with its doubtful data.
                const int error = errno;
                ::unlink(m_target.constData());
                return failureAt(CopyStep::Writing, error, m_target);
            }
        case LinkResult::TargetAppeared: {
            // Someone else made the target meanwhile: it is looked at like any existing one.
            struct stat existing;
            if (::lstat(m_target.constData(), &existing) != 0)
                return failureAt(CopyStep::Naming, errno, m_target);
            if (const HostCopyResult check =
                    checkExistingTarget(AT_FDCWD, m_target.constData(), existing, m_source);
                check.outcome != CopyOutcome::Copied)
                return check;
            break;
        }
        case LinkResult::Unsupported:
            return failureAt(CopyStep::Naming, EPERM, m_target);
        case LinkResult::Failed:
            return failureAt(CopyStep::Naming, errno, m_target);
        }
    }
    return replaceNameless(linksByDescriptor, keepOpen);
}

// Names the file with a free temporary name and renames it over the target. The file is
// locked before that name appears, and a second descriptor keeps the lock from the checked
// close until the rename is done.
HostCopyResult StagedCopy::replaceNameless(bool& linksByDescriptor, FileDescriptor* keepOpen) {
    ::flock(m_file.get(), LOCK_EX | LOCK_NB); // a file system without locks copies all the same
    const QByteArray folder = parentFolder(m_target) + '/';
    QByteArray temporary;
    LinkResult linked = LinkResult::TargetAppeared;
    for (int attempt = 0; attempt < 100 && linked == LinkResult::TargetAppeared; ++attempt) {
        temporary = folder + temporaryLinkName();
        linked = linkNameless(m_file.get(), AT_FDCWD, temporary.constData(), linksByDescriptor);
    }
    if (linked != LinkResult::Done)
        return failureAt(CopyStep::Naming, linked == LinkResult::Unsupported ? EPERM : errno,
                         m_target);
    FileDescriptor lock;
    const bool closed = closeChecked(m_file, &lock);
    if (closed && ::rename(temporary.constData(), m_target.constData()) == 0) {
        if (keepOpen)
            *keepOpen = std::move(lock);
        return {CopyOutcome::Copied};
    }
    const int error = errno;
    ::unlink(temporary.constData());
    return failureAt(closed ? CopyStep::Naming : CopyStep::Writing, error, m_target);
}

// Closes the temporary file, since a failed close can mean lost data, and renames it over
// the target. A second descriptor keeps the lock until the rename is done. Some drivers
// stamp a renamed file with the time of the rename (fusefat): the source's times are put
// back, as well as the driver allows, since the complete copy already stands in its place.
// A drive whose renames kept a file's times is not looked at again; times too close to the
// rename's tell nothing (FAT keeps them to two seconds).
HostCopyResult StagedCopy::renameTemporary(DriveAbilities& drive, FileDescriptor* keepOpen) {
    FileDescriptor held;
    if (!closeChecked(m_file, &held))
        return failureAt(CopyStep::Writing, errno, m_target);
    const bool look = drive.restampsOnRename;
    struct stat named;
    if ((look && ::fstat(held.get(), &named) != 0) ||
        ::rename(m_temporary.constData(), m_target.constData()) != 0)
        return failureAt(CopyStep::Naming, errno, m_target);
    m_temporary.clear();
    struct stat renamed;
    if (look && ::fstat(held.get(), &renamed) == 0) {
        if (renamed.st_mtim.tv_sec != named.st_mtim.tv_sec ||
            renamed.st_mtim.tv_nsec != named.st_mtim.tv_nsec) {
            const struct timespec times[2] = {m_source.st_atim, m_source.st_mtim};
            ::futimens(held.get(), times);
        } else if (::time(nullptr) - named.st_mtim.tv_sec > TimeOfRenameTolerance) {
            // Times older than the rename and kept by it: the drive keeps them.
            drive.restampsOnRename = false;
        }
    }
    if (keepOpen)
        *keepOpen = std::move(held);
    return {CopyOutcome::Copied};
}

} // namespace tarnwick
