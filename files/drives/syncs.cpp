#include "files/drives/syncs.h"

#include "files/drives/file_descriptor.h"

#include <cerrno>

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

} // namespace

int syncFileSystem(int fd) {
    return syncError(::syncfs, fd);
}

int syncFile(int fd) {
    return syncError(::fsync, fd);
}

int syncFolder(const QByteArray& folder) {
    const FileDescriptor fd(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0)
        return errno;
    const int error = syncFile(fd.get());
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP ? 0 : error;
}

} // namespace tarnwick
