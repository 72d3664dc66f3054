#include "files/drives/file_modes.h"

#include <cerrno>
#include <cstdio>

#include <linux/magic.h>
#include <sys/statfs.h>
#include <sys/xattr.h>

namespace tarnwick {

std::optional<mode_t> processUmask() {
    std::FILE* status = std::fopen("/proc/self/status", "re");
    if (!status)
        return std::nullopt;
    std::optional<mode_t> found;
    char line[256];
    unsigned int value;
    while (!found && std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "Umask: %o", &value) == 1)
            found = mode_t(value & 0777);
    std::fclose(status);
    return found;
}

std::optional<mode_t> creationMask(const QByteArray& folder, int held,
                                   std::optional<mode_t> umask) {
    struct statfs info;
    if (!umask || folder.isEmpty() || folder.contains('\0') || held < 0 ||
        ::fstatfs(held, &info) != 0)
        return std::nullopt;
    switch (info.f_type) {
    case EXT4_SUPER_MAGIC: // also ext2 and ext3
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
        break;
    default:
        return std::nullopt;
    }
    // No default list, or a file system that keeps none.
    if (::getxattr(folder.constData(), "system.posix_acl_default", nullptr, 0) >= 0 ||
        (errno != ENODATA && errno != EOPNOTSUPP))
        return std::nullopt;
    return umask;
}

// A file made with the source's bits needs them set again only where it did not get them
// all: the umask, or a folder's default access list, which takes the umask's place, narrowed
// them, or the kernel dropped a set-id bit. Where the folder is known to take a mask from
// them, that is reckoned; where the bits were seen since the file was made, those tell;
// elsewhere the file is looked at. A file system that cannot hold
// the permission bits (FAT) refuses them; the copy is still kept. Some FUSE drivers
// (fusefat) have no call for them at all and say ENOSYS.
bool keepAttributes(int fd, const struct stat& source, MadeMode made, DriveAbilities& drive) {
    const mode_t mode = source.st_mode & 07777;
    bool modeKept = !drive.permissionBits;
    if (!modeKept) {
        switch (made.kind) {
        case MadeMode::SourceLessMask:
            modeKept = (mode & ~mode_t(0777)) == 0 && (mode & made.bits) == 0;
            break;
        case MadeMode::Seen:
            modeKept = made.bits == mode;
            break;
        case MadeMode::AsAsked: {
            struct stat file;
            modeKept = ::fstat(fd, &file) == 0 && (file.st_mode & 07777) == mode;
            break;
        }
        }
    }
    if (!modeKept && ::fchmod(fd, mode) != 0) {
        if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS)
            return false;
        drive.permissionBits = false;
    }
    const struct timespec times[2] = {source.st_atim, source.st_mtim};
    return ::futimens(fd, times) == 0;
}

} // namespace tarnwick
