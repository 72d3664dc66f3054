#pragma once

#include "files/copy/copy_pace.h"
#include "files/copy/host_copy_result.h"
#include "files/copy/kernel_facts.h"
#include "files/copy/leftover_copies.h"
#include "files/copy/read_ahead.h"
#include "files/copy/staged_copy.h"
#include "files/copy/written_drives.h"
#include "files/drives/file_descriptor.h"

#include <QByteArray>
#include <QList>
#include <QSet>

#include <future>
#include <memory>
#include <optional>
#include <vector>

#include <sys/types.h>

namespace tarnwick {

// The copies of a run between their writing and their names, and what makes them durable.
// Copies are written a group at a time as staged copies; the group is made durable on its
// drive with one sync, and only then are its copies named. The names become durable with
// the next group's sync, or with the last sync at finish(). A group's sync runs on a thread
// of its own while the next group is written, so that the drive writes while the program
// copies. So at every moment, even when the power fails, each target holds its old file or
// its new complete copy, and a run that has finished has everything it copied on the drive.
//
// Kernel file systems are synced whole (syncfs). The sync of a FUSE file system does not
// reach its driver, so there each copy is synced on its own (fsync) and named at once by
// the sync's thread, and the names are synced by the folders that hold them and the last
// file named before that sync ends: on a network volume, where every call waits for the
// server, the copies of the next group are written meanwhile.
//
// The outcome of each copy comes once its name is durable, in the order the copies were
// added: a sync that fails is reported for every copy it covered, which then did not reach
// the drive for certain, with the system's error.
class CopyGroup {
public:
    struct Limits {
        qsizetype files = 0;
        qint64 bytes = 0;
    };
    // As many files as the descriptors that the process may open leave room for, up to a
    // thousand, and a quarter of a GiB.
    static Limits defaultLimits();

    // A copy that passes the file size limit of the process fails; the program goes on.
    // The pace is that of the copies written into the group, and of its waits for a sync.
    // Where readBack is given, each copy keeps its source open, and is read back from its
    // drive after the sync and compared with it (StagedCopy::readBack); only a copy that gives
    // back its source's bytes is named. The reading runs on the sync's thread, while the next
    // group is written; a follower that asks to stop meanwhile ends it, and the copies not
    // read back come to Stopped.
    explicit CopyGroup(Limits limits = defaultLimits(), CopyPace pace = {}, bool readBack = false);
    // What is still staged is discarded: nameless files vanish, temporary files are removed.
    ~CopyGroup();
    CopyGroup(const CopyGroup&) = delete;
    CopyGroup& operator=(const CopyGroup&) = delete;

    // Called before a copy writes anything into the host folder (held open, or -1): takes
    // note of the folder's drive, so that the drive's sync reports only errors that came
    // after. The drive, for add(); -1, with errno, where the folder cannot be looked at.
    int driveOf(const QByteArray& folder, int held) { return m_drives.driveOf(folder, held); }
    DriveAbilities& abilities(int drive) { return m_drives[drive].abilities; }
    CopyPace& pace() { return m_pace; }
    // How fast the sources of the copies come from their drives.
    SourcePace& sourcePace() { return m_sourcePace; }
    bool readsBack() const { return m_readBack; }
    void add(StagedCopy copy, int drive);
    bool isFull() const;

    // Waits for the sync running, names the copies it synced and gives the outcomes of
    // those whose names it made durable; then starts the sync of the staged copies and of
    // the names just given.
    QList<HostCopyResult> commit();
    // Commits what is staged and syncs its names: the outcomes of all copies not yet given.
    QList<HostCopyResult> finish();

    // What the run has learnt of the kernel.
    KernelFacts& kernel() { return m_kernel; }
    // The folders whose leftovers the run has removed.
    SweptFolders& swept() { return m_swept; }
    // The run made the host folder: nothing can be left in it, and its name must be
    // durable with the copies.
    void noteFolderMade(const QByteArray& folder);

private:
    struct Waiting {
        StagedCopy copy;
        int drive;
    };
    struct Named {
        HostCopyResult result;
        int drive;
        bool durable; // its name was synced with the copy (drives synced per file)
    };

    struct SyncJob;
    // Syncs, on a thread of its own, the copies now syncing and the drives written since
    // the last sync.
    void startSync();

    Limits m_limits;
    WrittenDrives m_drives;
    std::vector<Waiting> m_staged;  // being written
    std::vector<Waiting> m_syncing; // written, their sync running
    std::vector<Named> m_named;     // named, their names in the sync running
    std::unique_ptr<SyncJob> m_job;
    std::future<void> m_sync; // of the sync running on its own thread
    CopyPace m_pace;
    SourcePace m_sourcePace;
    const bool m_readBack;
    bool m_readBackStopped = false; // the follower asked to stop while copies were read back
    qint64 m_stagedBytes = 0;
    int m_stagedSyncedPerFile = 0; // staged copies on drives synced per file
    SweptFolders m_swept;
    KernelFacts m_kernel;
};

} // namespace tarnwick
