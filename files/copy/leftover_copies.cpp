#include "files/copy/leftover_copies.h"

#include "files/drives/file_descriptor.h"
#include "files/drives/same_file.h"

#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

namespace tarnwick {

int removeLeftoverCopies(const QByteArray& folder) {
    if (folder.isEmpty() || folder.contains('\0'))
        return 0;
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return 0;
    const int folderFd = ::dirfd(dir);
    const std::size_t prefixLength = sizeof TemporaryCopyPrefix - 1;
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strncmp(entry->d_name, TemporaryCopyPrefix, prefixLength) != 0)
            continue;
        // Only a regular file is opened, so no FIFO or device of that name is acted on.
        struct stat named;
        if (::fstatat(folderFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(named.st_mode))
            continue;
        const FileDescriptor file(
            ::openat(folderFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat opened;
        if (file.get() < 0 || ::fstat(file.get(), &opened) != 0 || !isSameFile(opened, named))
            continue;
        // The lock is free only when no copy holds the file any more.
        if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        if (::fstatat(folderFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            isSameFile(opened, named) && ::unlinkat(folderFd, entry->d_name, 0) == 0)
            ++removed;
    }
    ::closedir(dir);
    return removed;
}

} // namespace tarnwick
