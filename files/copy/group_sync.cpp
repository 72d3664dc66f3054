#include "files/copy/group_sync.h"

#include "files/drives/host_names.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace tarnwick {

namespace {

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

} // namespace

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
        while (asked < synced.size() && !stop.load() &&
               (asked == next || (qsizetype(asked - next) < readBackWindow.copies &&
                                  bytesAhead + ahead(synced[asked]) <= readBackWindow.bytes))) {
            synced[asked]->staged.askForReadBack(ahead(synced[asked]));
            bytesAhead += ahead(synced[asked]);
            ++asked;
        }
        synced[next]->refused = checkCopy(synced[next]->staged);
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
    compared.store(before + copy.size(), std::memory_order_relaxed);
    if (found.outcome == CopyOutcome::Copied)
        return std::nullopt;
    return found;
}

} // namespace tarnwick
