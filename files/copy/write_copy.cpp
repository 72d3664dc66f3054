#include "files/copy/write_copy.h"

#include "files/copy/copy_data.h"
#include "files/copy/copy_failure.h"
#include "files/copy/leftover_copies.h"
#include "files/copy/user_attributes.h"
#include "files/drives/file_descriptor.h"
#include "files/drives/file_modes.h"
#include "files/drives/host_names.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <limits>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnwick {

namespace {

// A path handed to the kernel ends at its first NUL byte, so a name holding one would
// silently stand for another file.
bool isHostPath(const QByteArray& path) {
    return !path.isEmpty() && !path.contains('\0');
}

// Whether the source is a regular file, found out without opening it: opening a FIFO
// releases a writer that waits on it, and opening a device can act on it (a tape rewinds,
// a watchdog arms). A source that cannot be looked at for want of rights is a failed copy,
// anything else that is no regular file (nothing there, a broken link) is no file to copy.
HostCopyResult checkSource(int folder, const char* source) {
    struct stat info;
    if (::fstatat(folder, source, &info, 0) != 0)
        return {errno == EACCES ? CopyOutcome::SystemError : CopyOutcome::SourceNotFile, errno,
                true};
    return {S_ISREG(info.st_mode) ? CopyOutcome::Copied : CopyOutcome::SourceNotFile, 0, true};
}

// How an entry is named to the kernel: by its name in its folder where the folder is held
// open, else by its whole path.
const char* nameIn(int heldFolder, const QByteArray& path) {
    return heldFolder >= 0 ? path.constData() + path.lastIndexOf('/') + 1 : path.constData();
}

// The copy is written as a file without a name (O_TMPFILE) and named only once it is on
// the drive, so nothing half written ever stands under a name, not even after the program
// was killed: the kernel removes a nameless file with its last descriptor.
int openNamelessFile(const QByteArray& folder, mode_t mode = 0600, int held = -1) {
    // Readable too, so that the copy can be read back from the drive before it is named.
    constexpr int flags = O_TMPFILE | O_RDWR | O_CLOEXEC;
    return held >= 0 ? ::openat(held, ".", flags, mode) : ::open(folder.constData(), flags, mode);
}

// A copy written in full and added to its group, which tells later what it came to.
HostCopyResult stagedResult() {
    HostCopyResult staged;
    staged.pending = true;
    return staged;
}

bool namelessUnsupported(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// Creates an empty file beside target with the given permission bits, as a nameless copy
// is made, under a unique name that starts with the temporary prefix, and locks it: the
// lock tells a copy that is still running from a leftover (removeLeftoverCopies). The file
// has its name before its lock, so a cleaning of leftovers may take it in between: then the
// cleaning holds the lock or has removed the file, and another file is made. A file system
// without locks counts as locked. -1, with errno, where none can be made; else the file,
// its path and the bits it was made with (the umask, or the server of a network volume,
// may narrow them).
int createTemporaryFile(const QByteArray& target, mode_t mode, QByteArray* path, mode_t* made) {
    const qsizetype folderLength = target.lastIndexOf('/') + 1;
    for (int attempt = 0; attempt < 100; ++attempt) {
        *path = target.first(folderLength) + temporaryLinkName();
        if (path->size() >= PATH_MAX) {
            errno = ENAMETOOLONG;
            return -1;
        }
        FileDescriptor file(
            ::open(path->constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode));
        if (file.get() < 0) {
            if (errno == EEXIST)
                continue;
            return -1;
        }
        if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK)
                return file.release();
            continue;
        }
        struct stat created;
        if (::fstat(file.get(), &created) == 0 && created.st_nlink > 0) {
            *made = created.st_mode & 07777;
            return file.release();
        }
    }
    errno = EEXIST;
    return -1;
}

// Whether nameless files in the host folder can be named (see linkNameless): found out
// once a run, with a file that is named and removed at once, before any copy depends on it.
// It is locked first, like any copy's file, so that no cleaning takes it for a leftover.
bool namelessFilesCanBeNamed(CopyGroup& group, const QByteArray& folder, int held) {
    KernelFacts& kernel = group.kernel();
    if (kernel.namelessFilesNamed)
        return *kernel.namelessFilesNamed;
    const FileDescriptor trial(openNamelessFile(folder, 0600, held));
    if (trial.get() < 0)
        return true; // the copy finds out why by itself
    ::flock(trial.get(), LOCK_EX | LOCK_NB);
    const QByteArray name = folder + '/' + temporaryLinkName();
    const LinkResult linked =
        linkNameless(trial.get(), AT_FDCWD, name.constData(), kernel.linksByDescriptor);
    if (linked == LinkResult::Done)
        ::unlink(name.constData());
    const bool named = linked != LinkResult::Unsupported;
    kernel.namelessFilesNamed = named;
    return named;
}

} // namespace

bool holdsNamelessFiles(const QByteArray& folder) {
    if (!isHostPath(folder))
        return false;
    const FileDescriptor file(openNamelessFile(folder));
    return file.get() >= 0;
}

HostCopyResult stageHostCopy(CopyGroup& group, const QByteArray& source, const QByteArray& target,
                             CopyMethod method, TargetName name, HeldFolders held) {
    if (!isHostPath(source))
        return {CopyOutcome::SourceNotFile, 0, true};
    if (!isHostPath(target))
        return {CopyOutcome::SystemError};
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
    FileDescriptor in(
        ::openat(sourceFolder, sourceName, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (in.get() < 0)
        return {errno == ENOENT ? CopyOutcome::SourceNotFile : CopyOutcome::SystemError, errno,
                true};
    struct stat from;
    if (::fstat(in.get(), &from) != 0)
        return {CopyOutcome::SystemError, errno, true};
    if (!S_ISREG(from.st_mode))
        return {CopyOutcome::SourceNotFile, 0, true};

    // The calls on the backup drive are timed from here, its data apart: how long that drive
    // takes to answer (AnswerPace). A source on a slow disk is the reader ahead's business.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point begun = Clock::now();
    Clock::duration movingData{};
    const QByteArray folder = parentFolder(target);
    if (!group.swept().takeAsSwept(folder))
        removeLeftoverCopies(folder);
    const int drive = group.driveOf(folder, held.target);
    if (drive < 0)
        return failureAt(CopyStep::Creating, errno, target);
    DriveAbilities& abilities = group.abilities(drive);
    // Writes the bytes, times, bits and user attributes of the source into the copy's file.
    const auto writeCopy = [&](int copy, MadeMode made) {
        bool kernelCopy = !abilities.kernelCopyRefusedFrom.contains(from.st_dev);
        const Clock::time_point started = Clock::now();
        const bool written = copyData(in.get(), copy, from, kernelCopy, group.pace());
        movingData = Clock::now() - started;
        group.sourcePace().noteCopy(from.st_size, movingData);
        if (!kernelCopy)
            abilities.kernelCopyRefusedFrom.insert(from.st_dev);
        if (!written || !keepAttributes(copy, from, made, abilities))
            return false;
        keepUserAttributes(in.get(), copy, from.st_mode & 07777, abilities);
        return true;
    };
    // Adds the copy written in full to the group, timing the calls it took but its data's.
    const auto stage = [&](StagedCopy staged) {
        if (group.readsBack())
            staged.holdSource(std::move(in));
        group.add(std::move(staged), drive);
        group.answerPace().noteCopy(Clock::now() - begun - movingData);
        return stagedResult();
    };
    // Looks whether the target's name is taken, once, and whether what has it may be
    // replaced; the refusal, if any.
    struct stat existing;
    bool replacing = false;
    bool looked = false;
    const auto lookAtTarget = [&]() -> std::optional<HostCopyResult> {
        if (std::exchange(looked, true))
            return std::nullopt;
        replacing = ::fstatat(targetFolder, targetName, &existing, AT_SYMLINK_NOFOLLOW) == 0;
        if (!replacing && errno != ENOENT)
            return HostCopyResult{CopyOutcome::SystemError, errno};
        if (const HostCopyResult check =
                replacing ? checkExistingTarget(targetFolder, targetName, existing, from)
                          : HostCopyResult{};
            check.outcome != CopyOutcome::Copied)
            return check;
        return std::nullopt;
    };
    if (method == CopyMethod::Best &&
        (!abilities.namelessFiles || !namelessFilesCanBeNamed(group, folder, held.target)))
        method = CopyMethod::TemporaryFile;
    // The temporary-file way renames over whatever has the name, so it always looks first.
    if (name == TargetName::Unknown || method == CopyMethod::TemporaryFile) {
        if (const std::optional<HostCopyResult> refused = lookAtTarget())
            return *refused;
    }

    if (method == CopyMethod::Best) {
        FileDescriptor copy(openNamelessFile(folder, from.st_mode & 0777, held.target));
        if (copy.get() >= 0) {
            const bool masked = held.target >= 0 && held.targetCreationMask.has_value();
            if (!writeCopy(copy.get(),
                           masked ? MadeMode{MadeMode::SourceLessMask, *held.targetCreationMask}
                                  : MadeMode{}))
                return failureAt(CopyStep::Writing, errno, target);
            return stage(StagedCopy(std::move(copy), QByteArray(), target, from, replacing));
        }
        if (!namelessUnsupported(errno))
            return failureAt(CopyStep::Creating, errno, target);
        abilities.namelessFiles = false;
        if (const std::optional<HostCopyResult> refused = lookAtTarget())
            return *refused;
    }

    QByteArray temporary;
    mode_t made = 0;
    FileDescriptor copy(createTemporaryFile(target, from.st_mode & 0777, &temporary, &made));
    if (copy.get() < 0)
        return failureAt(CopyStep::Creating, errno, target);
    StagedCopy staged(std::move(copy), temporary, target, from, true);
    if (!writeCopy(staged.fd(), {MadeMode::Seen, made}))
        return failureAt(CopyStep::Writing, errno, target);
    return stage(std::move(staged));
}

HostCopyResult copyHostFile(const QByteArray& source, const QByteArray& target, CopyMethod method,
                            TargetName name, HeldFolders held) {
    CopyGroup group({1, std::numeric_limits<qint64>::max()});
    const HostCopyResult staged = stageHostCopy(group, source, target, method, name, held);
    if (staged.outcome != CopyOutcome::Copied)
        return staged;
    const QList<HostCopyResult> settled = group.finish();
    return settled.isEmpty() ? HostCopyResult{CopyOutcome::SystemError} : settled.first();
}

} // namespace tarnwick
