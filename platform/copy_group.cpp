/*
 * Batches host file copies so that their data and names reach the disk with few syncs. Staged
 * copies count against a file limit and a byte limit, and commit does three things: it syncs each
 * drive written since the last commit, names each staged copy whose data synced, and reports those
 * names only once the following commit has synced them too. Drives are kept per device in m_drives
 * and found through driveOf. Each is synced as a whole file system, except on FUSE, where each
 * staged file, each folder that gained a name and the last named file are synced one by one.
 */
#include "copy_group.h"

#include "host_names.h"

#include <algorithm>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#ifndef FUSE_SUPER_MAGIC
#define FUSE_SUPER_MAGIC 0x65735546
#endif

namespace tarnwick {

namespace {

// Turns a sync call's result into 0 on success, or into the errno it left on failure.
int syncError(int result) {
    return result == 0 ? 0 : errno;
}

// Retried while a signal interrupts it, so EINTR never counts as a failed sync.
int syncFileSystem(int fd) {
    int result;
    do
        result = ::syncfs(fd);
    while (result != 0 && errno == EINTR);
    return syncError(result);
}

int syncFile(int fd) {
    int result;
    do
        result = ::fsync(fd);
    while (result != 0 && errno == EINTR);
    return syncError(result);
}

// Syncs the entries of a folder; a file system that has nothing to sync for folders says
// so in several ways.
int syncFolder(const QByteArray& folder) {
    const FileDescriptor fd(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0)
        return errno;
    const int error = syncFile(fd.get());
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP ? 0 : error;
}

// A write past the file size limit of the process (ulimit -f) raises SIGXFSZ, which ends
// the whole program unless it is ignored; ignored, the write fails with EFBIG and only that
// copy fails. A handler that the program installed itself is left alone.
void ignoreFileSizeSignal() {
    struct sigaction current;
    if (::sigaction(SIGXFSZ, nullptr, &current) != 0 || current.sa_handler != SIG_DFL)
        return;
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, nullptr);
}

// The result reported for a copy whose data or name could not be made durable: a failed copy
// carrying the sync's error, flagged as failing both at writing and at sync.
HostCopyResult notStored(int error) {
    HostCopyResult result{CopyOutcome::Failed, error};
    result.atWriting = true;
    result.atSync = true;
    return result;
}

} // namespace

CopyGroup::Limits CopyGroup::defaultLimits() {
    // Each staged copy holds a descriptor until it is named; half of what is free is left
    // to the rest of the program.
    qsizetype files = 1024;
    struct rlimit open;
    if (::getrlimit(RLIMIT_NOFILE, &open) == 0 && open.rlim_cur != RLIM_INFINITY)
        files = std::clamp<qsizetype>(qsizetype(open.rlim_cur) / 4, 1, files);
    return {files, qint64(256) << 20};
}

CopyGroup::CopyGroup(Limits limits)
    : m_limits(limits) {
    ignoreFileSizeSignal();
    m_staged.reserve(std::size_t(m_limits.files));
}

CopyGroup::~CopyGroup() = default;

int CopyGroup::driveOf(const QByteArray& folder, int held) {
    // A run of copies into one folder reuses the last answer without a stat; indexes stay valid
    // because drives are never removed from m_drives.
    if (m_lastDrive >= 0 && folder == m_lastFolder)
        return m_lastDrive;
    struct stat info;
    // When the caller holds the folder open, its descriptor is looked at instead of the path.
    if ((held >= 0 ? ::fstat(held, &info) : ::stat(folder.constData(), &info)) != 0)
        return -1;
    auto known = std::find_if(m_drives.begin(), m_drives.end(),
                              [&](const Drive& drive) { return drive.device == info.st_dev; });
    if (known == m_drives.end()) {
        Drive drive;
        drive.device = info.st_dev;
        drive.fd = FileDescriptor(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct statfs system;
        // A drive whose folder cannot be opened or looked at is not kept, and -1 tells the caller
        // so; the next call tries again.
        if (drive.fd.get() < 0 || ::fstatfs(drive.fd.get(), &system) != 0)
            return -1;
        // Drives whose file system reports the FUSE type are synced per file in syncDrives; all
        // others are synced by one syncfs on the held folder descriptor.
        drive.syncsPerFile = system.f_type == FUSE_SUPER_MAGIC;
        m_drives.push_back(std::move(drive));
        known = m_drives.end() - 1;
    }
    m_lastFolder = folder;
    m_lastDrive = int(known - m_drives.begin());
    return m_lastDrive;
}

void CopyGroup::add(StagedCopy copy, int drive) {
    m_stagedBytes += copy.size();
    // The drive must be synced at the next commit before this copy is named.
    m_drives[std::size_t(drive)].written = true;
    m_staged.push_back({std::move(copy), drive});
}

bool CopyGroup::isFull() const {
    // Either limit alone makes the group full: with limits of 256 files and 256 MiB, 256 tiny
    // files or one 300 MiB file both do.
    return qsizetype(m_staged.size()) >= m_limits.files || m_stagedBytes >= m_limits.bytes;
}

bool CopyGroup::takeAsSwept(const QByteArray& folder) {
    const qsizetype before = m_swept.size();
    m_swept.insert(folder);
    // True when folder was already taken, since inserting a duplicate leaves the set's size
    // unchanged.
    return m_swept.size() == before;
}

// The new entry lives in its parent, so the parent's drive is marked for syncing and, on per-file
// drives, the parent is queued for an fsync.
void CopyGroup::noteFolderMade(const QByteArray& folder) {
    m_swept.insert(folder);
    const QByteArray parent = parentFolder(folder);
    const int drive = driveOf(parent, -1);
    if (drive < 0)
        return;
    Drive& made = m_drives[std::size_t(drive)];
    made.written = true;
    if (made.syncsPerFile)
        made.namedFolders.insert(parent);
}

// Syncs every drive written since its last sync; copyErrors gets the error of each staged
// copy's own sync, on drives synced per file.
void CopyGroup::syncDrives(std::vector<int>& copyErrors) {
    // One slot per staged copy, in m_staged order; copies on whole-file-system drives keep 0 here
    // and take their drive's error in commit.
    copyErrors.assign(m_staged.size(), 0);
    for (std::size_t i = 0; i < m_staged.size(); ++i) {
        if (m_drives[std::size_t(m_staged[i].drive)].syncsPerFile)
            copyErrors[i] = syncFile(m_staged[i].copy.fd());
    }
    for (Drive& drive : m_drives) {
        // Every drive's error is reset, so an unwritten drive reports 0 and an earlier commit's
        // error never carries over.
        drive.error = 0;
        if (!drive.written)
            continue;
        drive.written = false;
        if (!drive.syncsPerFile) {
            drive.error = syncFileSystem(drive.fd.get());
            continue;
        }
        for (const QByteArray& folder : std::as_const(drive.namedFolders)) {
            // The first failing folder or file decides the drive's error; the later ones are still
            // synced.
            if (const int error = syncFolder(folder); error != 0 && drive.error == 0)
                drive.error = error;
        }
        if (drive.lastNamed.get() >= 0) {
            if (const int error = syncFile(drive.lastNamed.get()); error != 0 && drive.error == 0)
                drive.error = error;
        }
        // Cleared after the sync, so each commit syncs only what was named since the one before.
        drive.namedFolders.clear();
        drive.lastNamed = FileDescriptor();
    }
}

QList<HostCopyResult> CopyGroup::commit() {
    const bool anyWritten =
        std::any_of(m_drives.cbegin(), m_drives.cend(), [](const Drive& d) { return d.written; });
    // With nothing staged, nothing waiting on its sync and no drive written, there is nothing to
    // sync or report.
    if (m_staged.empty() && m_named.empty() && !anyWritten)
        return {};
    std::vector<int> copyErrors;
    syncDrives(copyErrors);

    QList<HostCopyResult> settled;
    settled.reserve(qsizetype(m_named.size()));
    // Names made in the previous commit are settled only now that this sync has covered them: a
    // Copied result on a drive whose sync failed becomes a failure, and other outcomes stand as
    // they were.
    for (const Named& named : m_named) {
        const int error = m_drives[std::size_t(named.drive)].error;
        settled.append(named.result.outcome == CopyOutcome::Copied && error != 0 ? notStored(error)
                                                                                 : named.result);
    }
    m_named.clear();

    for (std::size_t i = 0; i < m_staged.size(); ++i) {
        Waiting& waiting = m_staged[i];
        Drive& drive = m_drives[std::size_t(waiting.drive)];
        // Per-file drives judge each copy by its own fsync; other drives judge it by the drive's
        // single syncfs.
        const int error = drive.syncsPerFile ? copyErrors[i] : drive.error;
        HostCopyResult result = notStored(error);
        if (error == 0) {
            FileDescriptor keep;
            // Only copies whose data synced are named; on per-file drives, name hands back a
            // descriptor that is kept for the next sync.
            result = waiting.copy.name(m_linksByDescriptor, drive.syncsPerFile ? &keep : nullptr);
            if (result.outcome == CopyOutcome::Copied) {
                // The new name must itself be synced, which the next commit does before this
                // result is settled.
                drive.written = true;
                if (drive.syncsPerFile) {
                    drive.namedFolders.insert(parentFolder(waiting.copy.target()));
                    drive.lastNamed = std::move(keep);
                }
            }
        }
        m_named.push_back({result, waiting.drive});
    }
    m_staged.clear();
    m_stagedBytes = 0;
    return settled;
}

QList<HostCopyResult> CopyGroup::finish() {
    // The first commit names the staged copies; the second syncs those names and settles them, so
    // nothing is left waiting.
    QList<HostCopyResult> settled = commit();
    settled += commit();
    return settled;
}

} // namespace tarnwick
