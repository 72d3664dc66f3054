#pragma once

#include "files/copy/answer_pace.h"
#include "files/copy/copy_pace.h"
#include "files/copy/host_copy_result.h"
#include "files/copy/kernel_facts.h"
#include "files/copy/leftover_copies.h"
#include "files/copy/source_pace.h"
#include "files/copy/staged_copy.h"
#include "files/copy/written_drives.h"

#include <QByteArray>
#include <QList>

#include <future>
#include <memory>
#include <vector>

namespace tarnwick {

struct GroupSync;

// Makes a run's copies durable before they get their names, so that a backup's name only
// ever points to a whole file.
//
// Each copy is first written without its name (a staged copy). The copies are collected in
// a group; when the group is full, one sync of its drive makes all of them durable at once,
// and only then does each copy get its name. The names in turn become durable with the
// next group's sync, or with the last sync, in finish(). Each sync runs on a thread of its
// own (GroupSync) while the next group is written, so the drive writes while the program
// copies. So at every moment, even if the power fails, each target holds either its old file
// or its new complete copy, and a run that has finished has everything it copied on the
// drive.
//
// A drive with a kernel file system is synced whole (syncfs). On a FUSE drive a sync of the
// whole file system does not reach the driver, so there each copy is synced on its own
// (fsync) and named at once by the sync's thread; its name is made durable by syncing the
// folders that hold the new names and the last file named. On a network volume, where every
// call waits for the server, the next group is written meanwhile.
//
// The outcome of each copy is given once its name is durable, in the order the copies were
// added. A sync that fails is reported, with the system's error, for every copy it covered:
// none of them is known to be on the drive.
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
    // pace paces the writing of the copies and the waits for a sync (CopyPace).
    // With readBack, each copy keeps its source open, and after the sync it is read back from
    // its drive and compared with its source (StagedCopy::readBack); only a copy that gives
    // back its source's bytes is named. The reading back runs on the sync's thread while the
    // next group is written. If the run is asked to stop meanwhile, the reading back stops,
    // and the copies not yet read back come to Stopped.
    explicit CopyGroup(Limits limits = defaultLimits(), CopyPace pace = {}, bool readBack = false);
    // Waits for the sync running. What is still staged is discarded: nameless files vanish,
    // temporary files are removed.
    ~CopyGroup();
    CopyGroup(const CopyGroup&) = delete;
    CopyGroup& operator=(const CopyGroup&) = delete;

    // Called before a copy writes anything into the host folder (held open, or -1): notes
    // the folder's drive, so that the drive's sync reports only errors that came after.
    // Returns the drive's number, for add(), or -1 with errno where the folder cannot be
    // looked at.
    int driveOf(const QByteArray& folder, int held) { return m_drives.driveOf(folder, held); }
    DriveAbilities& abilities(int drive) { return m_drives[drive].abilities; }
    CopyPace& pace() { return m_pace; }
    // How fast the sources of the copies come from their drives.
    SourcePace& sourcePace() { return m_sourcePace; }
    // How long the copies' calls wait on their drives' answers.
    AnswerPace& answerPace() { return m_answerPace; }
    bool readsBack() const { return m_readBack; }
    // Adds a copy written in full, on the drive that driveOf() gave.
    void add(StagedCopy copy, int drive);
    // Whether the group should be committed before the next copy is added.
    bool isFull() const;

    // Waits for the sync running, names the copies it synced, and returns the outcomes of
    // the copies whose names it made durable; then starts the sync of the copies added
    // since, and of the names just given.
    QList<HostCopyResult> commit();
    // Commits until nothing is left: the outcomes of all copies not yet returned. A drive
    // written without a copy (a folder made) is synced too.
    QList<HostCopyResult> finish();

    // What the run has learnt of the kernel.
    KernelFacts& kernel() { return m_kernel; }
    // The folders whose leftovers the run has removed.
    SweptFolders& swept() { return m_swept; }
    // The run made the host folder: nothing can be left in it, and its name must be
    // durable with the copies.
    void noteFolderMade(const QByteArray& folder);

private:
    // A copy added, waiting for the next sync.
    struct Waiting {
        StagedCopy copy;
        int drive;
    };
    // A copy named (or refused its name), waiting for its outcome.
    struct Named {
        HostCopyResult result;
        int drive;
        // Its name is durable already: it was synced with the copy, on a drive synced per
        // file, or the copy was not named.
        bool durable;
    };

    // The steps of commit(), in order.
    // Waits for the sync running to end and takes it; null where none runs.
    std::unique_ptr<GroupSync> waitForSync();
    // Takes back what the sync learnt of the drives, and returns the outcomes of the copies
    // named before it, whose names it has made durable (or failed to).
    QList<HostCopyResult> settle(const GroupSync& ended);
    // Gives the copies that the sync covered their names, or keeps what it found against
    // them; the names become durable with the next sync.
    void nameSynced(GroupSync& ended);
    // Hands the copies added since the last sync, and the drives written, to a new sync on a
    // thread of its own.
    void startNext();

    // What a sync that ended found of the drive, or the drive's first failure before.
    int driveError(const GroupSync& ended, int drive) const;

    Limits m_limits;
    WrittenDrives m_drives;
    std::vector<Waiting> m_staged; // added since the sync running started
    // Named just before the sync running started, which makes their names durable.
    std::vector<Named> m_named;
    std::unique_ptr<GroupSync> m_job; // the sync running, with the copies it covers
    std::future<void> m_sync;         // its thread's end
    CopyPace m_pace;
    SourcePace m_sourcePace;
    AnswerPace m_answerPace;
    const bool m_readBack;
    bool m_readBackStopped = false; // the run asked to stop while copies were read back
    qint64 m_stagedBytes = 0;
    int m_stagedSyncedPerFile = 0; // copies in m_staged on drives synced per file
    SweptFolders m_swept;
    KernelFacts m_kernel;
};

} // namespace tarnwick
