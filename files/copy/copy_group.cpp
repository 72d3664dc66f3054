#include "files/copy/copy_group.h"

#include "files/copy/group_sync.h"
#include "files/drives/host_names.h"

#include <algorithm>
#include <utility>

#include <sys/resource.h>

namespace tarnwick {

namespace {

// Where each file is synced on its own (FUSE), a sync costs as much a file however many
// files it covers: small groups let the files of one group be synced while the next one is
// written, instead of all at the end.
constexpr int FilesSyncedPerFileInAGroup = 32;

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

QList<HostCopyResult> CopyGroup::commit() {
    QList<HostCopyResult> settled;
    if (const std::unique_ptr<GroupSync> ended = waitForSync()) {
        settled = settle(*ended);
        nameSynced(*ended);
    }
    const bool anyNotDurable = std::any_of(m_named.cbegin(), m_named.cend(),
                                           [](const Named& named) { return !named.durable; });
    if (m_staged.empty() && !anyNotDurable && !m_drives.anyWritten()) {
        // What was named durably needs no further sync.
        for (const Named& named : std::exchange(m_named, {}))
            settled.append(named.result);
        return settled;
    }
    startNext();
    return settled;
}

QList<HostCopyResult> CopyGroup::finish() {
    QList<HostCopyResult> settled;
    while (m_job || !m_staged.empty() || !m_named.empty() || m_drives.anyWritten())
        settled += commit();
    return settled;
}

std::unique_ptr<GroupSync> CopyGroup::waitForSync() {
    if (!m_job)
        return nullptr;
    const auto synced = [this](std::chrono::milliseconds slice) {
        return m_sync.wait_for(slice) == std::future_status::ready;
    };
    if (m_readBack && m_job->toCompare > 0)
        m_pace.waitWhileReadingBack(synced, m_job->compared, m_job->toCompare, m_job->stop);
    else
        m_pace.waitUntil(synced);
    m_sync.get();
    return std::move(m_job);
}

QList<HostCopyResult> CopyGroup::settle(const GroupSync& ended) {
    m_readBackStopped = m_readBackStopped || ended.stop.load();
    m_kernel.linksByDescriptor = m_kernel.linksByDescriptor && ended.linksByDescriptor;
    for (std::size_t d = 0; d < ended.drives.size(); ++d) {
        WrittenDrives::Drive& drive = m_drives[int(d)];
        const GroupSync::Drive& sync = ended.drives[d];
        // Naming a copy (StagedCopy::name) learns only this of a drive; the rest of the
        // sync's copy of the abilities is as it was handed over.
        if (sync.syncsPerFile)
            drive.abilities.restampsOnRename = sync.abilities.restampsOnRename;
        else if (drive.failure == 0)
            drive.failure = sync.error;
    }
    // The names given before this sync are durable now, or not known to be.
    QList<HostCopyResult> settled;
    settled.reserve(qsizetype(m_named.size()));
    for (const Named& named : m_named)
        settled.append(named.durable ? named.result
                                     : afterSync(named.result, driveError(ended, named.drive)));
    m_named.clear();
    return settled;
}

void CopyGroup::nameSynced(GroupSync& ended) {
    for (GroupSync::Copy& copy : ended.copies) {
        // Read back and found wanting: it goes unnamed, with the old target as it was.
        if (copy.refused) {
            m_named.push_back({*copy.refused, copy.drive, true});
            continue;
        }
        // Synced per file: the sync named it, and synced its name.
        if (copy.named) {
            m_named.push_back({afterSync(*copy.named, ended.drives[std::size_t(copy.drive)].error),
                               copy.drive, true});
            continue;
        }
        WrittenDrives::Drive& drive = m_drives[copy.drive];
        const int error = copy.syncsPerFile ? copy.syncError : driveError(ended, copy.drive);
        HostCopyResult result = notStored(error);
        if (error == 0) {
            result = copy.staged.name(m_kernel.linksByDescriptor, drive.abilities);
            if (result.outcome == CopyOutcome::Copied)
                drive.written = true;
        }
        m_named.push_back({result, copy.drive, false});
    }
}

void CopyGroup::startNext() {
    m_job = std::make_unique<GroupSync>();
    m_job->drives.resize(m_drives.size());
    for (std::size_t d = 0; d < m_drives.size(); ++d) {
        WrittenDrives::Drive& drive = m_drives[int(d)];
        GroupSync::Drive& sync = m_job->drives[d];
        sync.fd = drive.fd.get();
        sync.syncsPerFile = drive.syncsPerFile;
        sync.written = std::exchange(drive.written, false);
        sync.folders = std::exchange(drive.madeFolders, {});
        sync.abilities = drive.abilities;
    }
    m_job->linksByDescriptor = m_kernel.linksByDescriptor;
    m_job->readBack = m_readBack;
    m_job->stop.store(m_readBackStopped);
    m_job->copies.reserve(m_staged.size());
    for (Waiting& waiting : m_staged) {
        if (m_readBack)
            m_job->toCompare += waiting.copy.size();
        m_job->copies.push_back({.staged = std::move(waiting.copy),
                                 .drive = waiting.drive,
                                 .syncsPerFile = m_drives[waiting.drive].syncsPerFile});
    }
    m_staged.clear();
    m_stagedBytes = 0;
    m_stagedSyncedPerFile = 0;
    m_sync = std::async(std::launch::async, [job = m_job.get()] { job->run(); });
}

int CopyGroup::driveError(const GroupSync& ended, int drive) const {
    const int error = ended.drives[std::size_t(drive)].error;
    return error != 0 ? error : m_drives[drive].failure;
}

} // namespace tarnwick
