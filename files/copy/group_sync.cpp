/*
 * Runs one group's sync on its own thread: copies on drives synced per file are each fsynced, read
 * back where asked, and named at once; then every written drive is synced, whole or through its
 * new names' folders and its last named file; then copies on drives synced whole are read back, a
 * window ahead. Results land in the Copy and Drive records, and compared feeds the waiting
 * thread's progress.
 */
#include "files/copy/group_sync.h"

#include "files/drives/host_names.h"
#include "files/drives/syncs.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace tarnwick {

// The order matters: naming per file must come before syncDrives so that its folders and last file
// are synced, and reading back needs the whole-drive sync done.
void GroupSync::run() {
    syncAndNamePerFile();
    syncDrives();
    readBackSyncedWhole();
}

void GroupSync::syncAndNamePerFile() {
    for (Copy& copy : copies) {
        if (!copy.syncsPerFile)
            continue;
        copy.syncError = syncFile(copy.staged.fd());
        if (copy.syncError != 0)
            continue;
        if (readBack && (copy.refused = checkCopy(copy.staged)))
            continue;
        Drive& drive = drives[std::size_t(copy.drive)];
        FileDescriptor keep;
        // keep receives the named file's descriptor; only the last one per drive is kept, for
        // syncDrives to fsync.
        copy.named = copy.staged.name(linksByDescriptor, drive.abilities, &keep);
        if (copy.named->outcome == CopyOutcome::Copied) {
            drive.written = true;
            drive.folders.insert(parentFolder(copy.staged.target()));
            drive.lastNamed = std::move(keep);
        }
    }
}

void GroupSync::syncDrives() {
    for (Drive& drive : drives) {
        if (!drive.written)
            continue;
        if (!drive.syncsPerFile) {
            drive.error = syncFileSystem(drive.fd);
            continue;
        }
        for (const QByteArray& folder : std::as_const(drive.folders)) {
            if (const int error = syncFolder(folder); error != 0 && drive.error == 0)
                drive.error = error;
        }
        if (drive.lastNamed.get() >= 0) {
            if (const int error = syncFile(drive.lastNamed.get()); error != 0 && drive.error == 0)
                drive.error = error;
        }
    }
}

void GroupSync::readBackSyncedWhole() {
    if (!readBack)
        return;
    // The copies on drives synced whole are on them now, unless the sync failed.
    std::vector<Copy*> synced;
    for (Copy& copy : copies) {
        if (!copy.syncsPerFile && drives[std::size_t(copy.drive)].error == 0)
            synced.push_back(&copy);
    }
    // Read one after the other, a small copy waits for the drive each time; asked for a
    // window ahead, the drive reads many at once while the one before is compared.
    const auto ahead = [this](const Copy* copy) {
        return std::min(copy->staged.size(), readBackWindow.bytesPerCopy);
    };
    std::size_t asked = 0;
    qint64 bytesAhead = 0;
    for (std::size_t next = 0; next < synced.size(); ++next) {
        // The copy about to be compared is always asked for; beyond it, at most
        // readBackWindow.copies copies and readBackWindow.bytes bytes stay asked. With a 4 MiB
        // window, 1 MiB copies keep four asked.
        while (asked < synced.size() && !stop.load() &&
               (asked == next || (qsizetype(asked - next) < readBackWindow.copies &&
                                  bytesAhead + ahead(synced[asked]) <= readBackWindow.bytes))) {
            synced[asked]->staged.askForReadBack(ahead(synced[asked]));
            bytesAhead += ahead(synced[asked]);
            ++asked;
        }
        synced[next]->refused = checkCopy(synced[next]->staged);
        // Once stop is set, next may never have been asked for, so its bytes were never added.
        if (next < asked)
            bytesAhead -= ahead(synced[next]);
    }
}

std::optional<HostCopyResult> GroupSync::checkCopy(StagedCopy& copy) {
    if (stop.load())
        return HostCopyResult{CopyOutcome::Stopped, ECANCELED};
    const qint64 before = compared.load(std::memory_order_relaxed);
    const HostCopyResult found = copy.readBack([&](qint64 bytes) {
        compared.store(before + bytes, std::memory_order_relaxed);
        return !stop.load();
    });
    // compared sums the whole group, and each copy counts in full even when its read stopped
    // early.
    compared.store(before + copy.size(), std::memory_order_relaxed);
    if (found.outcome == CopyOutcome::Copied)
        return std::nullopt;
    return found;
}

} // namespace tarnwick
