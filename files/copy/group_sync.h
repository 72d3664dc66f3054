#pragma once

#include "files/copy/host_copy_result.h"
#include "files/copy/staged_copy.h"
#include "files/drives/drive_abilities.h"
#include "files/drives/file_descriptor.h"

#include <QByteArray>
#include <QSet>

#include <atomic>
#include <optional>
#include <vector>

namespace tarnwick {

// The sync of one group of staged copies, run on a thread of its own while the next group is
// written (CopyGroup), and what it found. The group fills it in and hands it over; from then
// until run() returns, nothing else touches it: it holds the group's copies themselves, and
// its own copy of what the run has learnt of each drive, which the group takes back after.
//
// A drive with a kernel file system is synced whole (syncfs), once. On a FUSE drive, whose
// driver a sync of the whole file system does not reach, each copy is synced on its own
// (fsync) and named at once; its name is then made durable by syncing the folders that hold
// the new names and the last file named there.
//
// Where copies are read back, a copy is read back from its drive once it is synced there, and
// one that does not give back its source's bytes is not named.
struct GroupSync {
    struct Drive {
        int fd = -1; // held open by the group, for its sync
        bool syncsPerFile = false;
        bool written = false; // since the last sync
        // The folders where the run made folders or named copies, on a drive synced per file.
        QSet<QByteArray> folders;
        FileDescriptor lastNamed; // the last copy named on a drive synced per file
        DriveAbilities abilities;
        int error = 0; // what syncing the drive (or the names on it) reported
    };
    // A copy of the group, and what became of it here.
    struct Copy {
        StagedCopy staged;
        int drive = -1;
        bool syncsPerFile = false; // its drive is synced file by file
        int syncError = 0;         // of its own sync, where it is synced per file
        // Where it was synced per file: what naming it came to.
        std::optional<HostCopyResult> named = std::nullopt;
        // Where it was read back: why it is not to be named, if it is not.
        std::optional<HostCopyResult> refused = std::nullopt;
    };

    // Declared before the copies, so that the copies close before the files held for the
    // sync of names do.
    std::vector<Drive> drives;
    std::vector<Copy> copies;
    bool linksByDescriptor = true; // what the run has learnt of the kernel, see linkNameless
    bool readBack = false;
    // How far ahead of the copy compared the copies on drives synced whole are asked for
    // (StagedCopy::askForReadBack): a whole group of small copies, since the more reads are
    // in flight the more the drive serves at once, at most bytes of them in the page cache
    // ahead, and of a big copy only its first bytes (the kernel's own read-ahead follows the
    // reads of the comparison).
    struct ReadBackWindow {
        qsizetype copies = 1024;
        qint64 bytes = qint64(32) << 20;
        qint64 bytesPerCopy = qint64(1) << 20;
    };
    ReadBackWindow readBackWindow;
    // The bytes of all copies to read back, those compared so far, and whether the run asks
    // to stop reading back: read and set by the group while it waits for the sync.
    qint64 toCompare = 0;
    std::atomic<qint64> compared{0};
    std::atomic<bool> stop{false};

    // Syncs, names and reads back, in that order: first what is synced per file, then the
    // drives, then the copies on drives synced whole.
    void run();

private:
    void syncAndNamePerFile();
    void syncDrives();
    void readBackSyncedWhole();
    // Reads the copy back: why it is not to be named, if it is not.
    std::optional<HostCopyResult> checkCopy(StagedCopy& copy);
};

} // namespace tarnwick
