#pragma once

#include <QtGlobal>

#include <sys/stat.h>

namespace tarnwick {

// How exactly a drive keeps what tells that a backup still matches its file: the
// modification time (to 2 s on FAT, 10 ms on exFAT, to the nanosecond on the drives of
// Linux itself) and whether it keeps permission bits at all.
struct StampPrecision {
    qint64 timeNanoseconds = 1;
    bool permissionBits = true;
};

// The precision of the file system that holds the open file or folder fd, or the one at a
// host path. A drive whose precision is not known (a FUSE driver, a network volume other
// than NFS) is taken at FAT's, 2 s and no permission bits: the coarsest that a backup drive
// has, so that a backup that does match is never taken for changed and written every time.
StampPrecision stampPrecisionOf(int fd);
StampPrecision stampPrecisionAt(const char* path);

// Whether backup matches file: both regular files of the same size, modification times
// within the precision, and the same permission bits where the drive keeps them.
bool stampsMatch(const struct stat& file, const struct stat& backup, StampPrecision precision);

} // namespace tarnwick
