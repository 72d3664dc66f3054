#include "files/copy/copy_group.h"

#include "files/drives/host_names.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnwick {

namespace {

// Where each file is synced on its own (FUSE), a sync costs as much a file however many
// files it covers: small groups let the files of one group be synced while the next one is
// written, instead of all at the end.
constexpr int FilesSyncedPerFileInAGroup = 32;

// Calls sync (syncfs or fsync) on fd until no signal interrupts it: 0, or its error.
int syncError(int (*sync)(int), int fd) {
    int result;
    do
        result = sync(fd);
    while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
}

int syncFileSystem(int fd) {
    return syncError(::syncfs, fd);
}

int syncFile(int fd) {
    return syncError(::fsync, fd);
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

HostCopyResult notStored(int error) {
    HostCopyResult result{CopyOutcome::SystemError, error};
    result.atWriting = true;
    result.atSync = true;
    return result;
}

// What a copy that was named comes to once the sync that covers its name reported error.
HostCopyResult afterSync(const HostCopyResult& named, int error) {
    return named.outcome == CopyOutcome::Copied && error != 0 ? notStored(error) : named;
}

} // namespace

CopyGroup::Limits CopyGroup::defaultLimits() {
    // Each staged copy holds a descriptor until it is named, and two groups are held at
    // once (one written while the other syncs): half of what the process may open is left
    // to the rest of the program.
    qsizetype files = 1024;
    struct rlimit open;
    if (::getrlimit(RLIMIT_NOFILE, &open) == 0 && open.rlim_cur != RLIM_INFINITY)
        files = std::clamp<qsizetype>(qsizetype(open.rlim_cur) / 4, 1, files);
    return {files, qint64(256) << 20};
}

CopyGroup::CopyGroup(Limits limits, CopyPace pace, bool readBack)
    : m_limits(limits)
    , m_pace(pace)
    , m_readBack(readBack) {
    m_staged.reserve(std::size_t(m_limits.files));
}

CopyGroup::~CopyGroup() {
    if (m_sync.valid())
        m_sync.wait();
}

void CopyGroup::add(StagedCopy copy, int drive) {
    m_stagedBytes += copy.size();
    m_drives[drive].written = true;
    if (m_drives[drive].syncsPerFile)
        ++m_stagedSyncedPerFile;
    m_staged.push_back({std::move(copy), drive});
}

bool CopyGroup::isFull() const {
    return qsizetype(m_staged.size()) >= m_limits.files || m_stagedBytes >= m_limits.bytes ||
           m_stagedSyncedPerFile >= FilesSyncedPerFileInAGroup;
}

void CopyGroup::noteFolderMade(const QByteArray& folder) {
    m_swept.noteMade(folder);
    const QByteArray parent = parentFolder(folder);
    const int drive = m_drives.driveOf(parent, -1);
    if (drive < 0)
        return;
    WrittenDrives::Drive& made = m_drives[drive];
    made.written = true;
    if (made.syncsPerFile)
        made.madeFolders.insert(parent);
}

// What one sync covers: each drive written since the last one, and on drives synced per
// file each copy of the group, which is named as soon as it is synced, the names then
// synced by their folders and the last file named; and what it found. It runs on a thread
// of its own while the next group is written, so it touches nothing but what it was given:
// the copies, which no one else touches until it ends, and its own copy of what the run has
// learnt of the drives, handed back when it ends.
struct CopyGroup::SyncJob {
    struct DriveSync {
        int fd = -1;
        bool perFile = false;
        bool written = false;
        QSet<QByteArray> folders; // where names were given, on a drive synced per file
        FileDescriptor lastNamed;
        DriveAbilities abilities;
        int error = 0;
    };
    std::vector<DriveSync> drives;
    // Of each copy of the group: the copy, where it is synced per file, its drive, and for
    // those what its sync and its name came to.
    std::vector<StagedCopy*> perFile;
    std::vector<int> driveOfCopy;
    std::vector<int> fileErrors;
    std::vector<std::optional<HostCopyResult>> named;
    bool linksByDescriptor = true;
    // Where copies are read back: each copy of the group, what reading it back found where it
    // is not to be named, the bytes compared so far of all, and whether to stop.
    bool readBack = false;
    std::vector<StagedCopy*> copies;
    std::vector<std::optional<HostCopyResult>> notNamed;
    std::atomic<qint64> compared{0};
    qint64 toCompare = 0;
    std::atomic<bool> stop{false};

    // Reads the copy back: why it is not to be named, if it is not.
    std::optional<HostCopyResult> checkCopy(StagedCopy& copy) {
        if (stop.load())
            return HostCopyResult{CopyOutcome::Stopped, ECANCELED};
        const qint64 before = compared.load(std::memory_order_relaxed);
        const HostCopyResult found = copy.readBack([&](qint64 bytes) {
            compared.store(before + bytes, std::memory_order_relaxed);
            return !stop.load();
        });
        compared.store(before + copy.size(), std::memory_order_relaxed);
        if (found.outcome == CopyOutcome::Copied)
            return std::nullopt;
        return found;
    }

    void run() {
        fileErrors.assign(perFile.size(), 0);
        named.assign(perFile.size(), std::nullopt);
        notNamed.assign(copies.size(), std::nullopt);
        for (std::size_t i = 0; i < perFile.size(); ++i) {
            if (!perFile[i])
                continue;
            fileErrors[i] = syncFile(perFile[i]->fd());
            if (fileErrors[i] != 0)
                continue;
            if (readBack && (notNamed[i] = checkCopy(*perFile[i])))
                continue;
            DriveSync& drive = drives[std::size_t(driveOfCopy[i])];
            FileDescriptor keep;
            named[i] = perFile[i]->name(linksByDescriptor, drive.abilities, &keep);
            if (named[i]->outcome == CopyOutcome::Copied) {
                drive.written = true;
                drive.folders.insert(parentFolder(perFile[i]->target()));
                drive.lastNamed = std::move(keep);
            }
        }
        for (DriveSync& drive : drives) {
            if (!drive.written)
                continue;
            if (!drive.perFile) {
                drive.error = syncFileSystem(drive.fd);
                continue;
            }
            for (const QByteArray& folder : std::as_const(drive.folders)) {
                if (const int error = syncFolder(folder); error != 0 && drive.error == 0)
                    drive.error = error;
            }
            if (drive.lastNamed.get() >= 0) {
                if (const int error = syncFile(drive.lastNamed.get());
                    error != 0 && drive.error == 0)
                    drive.error = error;
            }
        }
        // The copies on drives synced whole are on them now, unless the sync failed.
        for (std::size_t i = 0; readBack && i < copies.size(); ++i) {
            if (!perFile[i] && drives[std::size_t(driveOfCopy[i])].error == 0)
                notNamed[i] = checkCopy(*copies[i]);
        }
    }
};

void CopyGroup::startSync() {
    m_job = std::make_unique<SyncJob>();
    m_job->drives.resize(m_drives.size());
    for (std::size_t d = 0; d < m_drives.size(); ++d) {
        WrittenDrives::Drive& drive = m_drives[int(d)];
        SyncJob::DriveSync& sync = m_job->drives[d];
        sync.fd = drive.fd.get();
        sync.perFile = drive.syncsPerFile;
        sync.written = std::exchange(drive.written, false);
        sync.folders = std::exchange(drive.madeFolders, {});
        sync.abilities = drive.abilities;
    }
    m_job->linksByDescriptor = m_kernel.linksByDescriptor;
    m_job->perFile.reserve(m_syncing.size());
    m_job->driveOfCopy.reserve(m_syncing.size());
    m_job->readBack = m_readBack;
    m_job->stop.store(m_readBackStopped);
    for (Waiting& waiting : m_syncing) {
        m_job->perFile.push_back(m_drives[std::size_t(waiting.drive)].syncsPerFile ? &waiting.copy
                                                                                   : nullptr);
        m_job->driveOfCopy.push_back(waiting.drive);
        if (m_readBack) {
            m_job->copies.push_back(&waiting.copy);
            m_job->toCompare += waiting.copy.size();
        }
    }
    m_sync = std::async(std::launch::async, [job = m_job.get()] { job->run(); });
}

QList<HostCopyResult> CopyGroup::commit() {
    QList<HostCopyResult> settled;
    if (m_job) {
        const auto synced = [this](std::chrono::milliseconds slice) {
            return m_sync.wait_for(slice) == std::future_status::ready;
        };
        if (m_readBack && m_job->toCompare > 0)
            m_pace.waitWhileReadingBack(synced, m_job->compared, m_job->toCompare, m_job->stop);
        else
            m_pace.waitUntil(synced);
        m_sync.get();
        const std::unique_ptr<SyncJob> ended = std::move(m_job);
        const SyncJob& job = *ended;
        m_readBackStopped = m_readBackStopped || job.stop.load();
        m_kernel.linksByDescriptor = m_kernel.linksByDescriptor && job.linksByDescriptor;
        for (std::size_t d = 0; d < job.drives.size(); ++d) {
            WrittenDrives::Drive& drive = m_drives[int(d)];
            const SyncJob::DriveSync& sync = job.drives[d];
            // Naming a copy (StagedCopy::name) learns only this of a drive; the rest of
            // the job's copy of the abilities is as it was handed over.
            if (sync.perFile)
                drive.abilities.restampsOnRename = sync.abilities.restampsOnRename;
            else if (drive.failure == 0)
                drive.failure = sync.error;
        }
        const auto driveError = [&](int drive) {
            const int error = job.drives[std::size_t(drive)].error;
            return error != 0 ? error : m_drives[drive].failure;
        };
        // The names given before this sync are durable now, or not known to be.
        settled.reserve(qsizetype(m_named.size()));
        for (const Named& named : m_named)
            settled.append(named.durable ? named.result
                                         : afterSync(named.result, driveError(named.drive)));
        m_named.clear();
        // The copies it synced get their names, which the next sync makes durable; those
        // synced per file were named by the job, and their names synced with it.
        for (std::size_t i = 0; i < m_syncing.size(); ++i) {
            Waiting& waiting = m_syncing[i];
            // Read back and found wanting: it goes unnamed, with the old target as it was.
            if (job.readBack && job.notNamed[i]) {
                m_named.push_back({*job.notNamed[i], waiting.drive, true});
                continue;
            }
            if (job.named[i]) {
                m_named.push_back(
                    {afterSync(*job.named[i], job.drives[std::size_t(waiting.drive)].error),
                     waiting.drive, true});
                continue;
            }
            WrittenDrives::Drive& drive = m_drives[waiting.drive];
            const int error = job.perFile[i] ? job.fileErrors[i] : driveError(waiting.drive);
            HostCopyResult result = notStored(error);
            if (error == 0) {
                result = waiting.copy.name(m_kernel.linksByDescriptor, drive.abilities);
                if (result.outcome == CopyOutcome::Copied)
                    drive.written = true;
            }
            m_named.push_back({result, waiting.drive, false});
        }
        m_syncing.clear();
    }
    const bool anyWritten = m_drives.anyWritten();
    const bool anyWaiting = std::any_of(m_named.cbegin(), m_named.cend(),
                                        [](const Named& named) { return !named.durable; });
    if (m_staged.empty() && !anyWaiting && !anyWritten) {
        // What was named durably needs no further sync.
        for (const Named& named : std::exchange(m_named, {}))
            settled.append(named.result);
        return settled;
    }
    m_syncing = std::move(m_staged);
    m_staged.clear();
    m_staged.reserve(std::size_t(m_limits.files));
    m_stagedBytes = 0;
    m_stagedSyncedPerFile = 0;
    startSync();
    return settled;
}

QList<HostCopyResult> CopyGroup::finish() {
    QList<HostCopyResult> settled;
    while (m_job || !m_staged.empty() || !m_named.empty())
        settled += commit();
    return settled;
}

} // namespace tarnwick
