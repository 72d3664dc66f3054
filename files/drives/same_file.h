#pragma once

#include <sys/stat.h>

namespace tarnwick {

// Whether two statuses are of one file: the same device and inode.
inline bool isSameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace tarnwick
