/*
 * Finds how finely the file system under a descriptor or path keeps modification times, and
 * whether it keeps permission bits, from its statfs type. It then compares a file's stat with its
 * backup's within that precision.
 */
#include "files/drives/backup_stamp.h"

#include <linux/magic.h>
#include <sys/statfs.h>

namespace tarnwick {

namespace {

constexpr qint64 Second = 1'000'000'000;
constexpr StampPrecision FatPrecision{2 * Second, false};

#ifndef EXFAT_SUPER_MAGIC
#define EXFAT_SUPER_MAGIC 0x2011BAB0
#endif
constexpr long NtfsMagic = 0x5346544e; // ntfs-3g's kernel twin, ntfs3
constexpr long ZfsMagic = 0x2fc12fc1;

// A failed statfs gives FAT's precision, as an unknown type does, so a drive that cannot be looked
// at is compared coarsely rather than found changed every time.
StampPrecision precisionOf(bool known, const struct statfs& system) {
    if (!known)
        return FatPrecision;
    switch (system.f_type) {
    case EXT4_SUPER_MAGIC: // also ext2 and ext3
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case F2FS_SUPER_MAGIC:
    case NFS_SUPER_MAGIC:
    case ZfsMagic:
        return {1, true};
    case EXFAT_SUPER_MAGIC:
        return {Second / 100, false};
    case NtfsMagic:
    case CIFS_SUPER_MAGIC:
    case SMB2_SUPER_MAGIC:
        return {100, false}; // Windows' ticks of 100 ns
    default:
        return FatPrecision; // MSDOS_SUPER_MAGIC, FUSE and the rest
    }
}

qint64 nanoseconds(const struct timespec& time) {
    return qint64(time.tv_sec) * Second + time.tv_nsec;
}

} // namespace

StampPrecision stampPrecisionOf(int fd) {
    struct statfs system;
    return precisionOf(::fstatfs(fd, &system) == 0, system);
}

StampPrecision stampPrecisionAt(const char* path) {
    struct statfs system;
    return precisionOf(::statfs(path, &system) == 0, system);
}

bool stampsMatch(const struct stat& file, const struct stat& backup, StampPrecision precision) {
    if (!S_ISREG(file.st_mode) || !S_ISREG(backup.st_mode) || file.st_size != backup.st_size)
        return false;
    if (precision.permissionBits && (file.st_mode & 07777) != (backup.st_mode & 07777))
        return false;
    // A drive stores a time cut down to its precision; the difference stays below it.
    const qint64 apart = nanoseconds(file.st_mtim) - nanoseconds(backup.st_mtim);
    // Both bounds are strict: with FAT's 2 s, times 1.9 s apart match but times 2 s apart do not;
    // with a precision of 1, only equal nanoseconds match.
    return apart < precision.timeNanoseconds && -apart < precision.timeNanoseconds;
}

} // namespace tarnwick
