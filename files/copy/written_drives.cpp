/*
 * Maps each host folder that a run writes into to a numbered drive, found by its device number.
 * The drive's folder is opened once, and its file-system type decides whether it must be synced
 * file by file. The folder asked last is cached, so a run of copies into one folder skips the
 * stat.
 */
#include "files/copy/written_drives.h"

#include <algorithm>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>

#ifndef FUSE_SUPER_MAGIC
#define FUSE_SUPER_MAGIC 0x65735546
#endif

namespace tarnwick {

int WrittenDrives::driveOf(const QByteArray& folder, int held) {
    if (m_lastDrive >= 0 && folder == m_lastFolder)
        return m_lastDrive;
    struct stat info;
    if ((held >= 0 ? ::fstat(held, &info) : ::stat(folder.constData(), &info)) != 0)
        return -1;
    auto known = std::find_if(m_drives.begin(), m_drives.end(),
                              [&](const Drive& drive) { return drive.device == info.st_dev; });
    if (known == m_drives.end()) {
        Drive drive;
        drive.device = info.st_dev;
        drive.fd = FileDescriptor(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct statfs system;
        if (drive.fd.get() < 0 || ::fstatfs(drive.fd.get(), &system) != 0)
            return -1;
        drive.syncsPerFile = system.f_type == FUSE_SUPER_MAGIC;
        m_drives.push_back(std::move(drive));
        known = m_drives.end() - 1;
    }
    m_lastFolder = folder;
    // The number is the drive's index in m_drives; drives are only appended here.
    m_lastDrive = int(known - m_drives.begin());
    return m_lastDrive;
}

bool WrittenDrives::anyWritten() const {
    return std::any_of(m_drives.cbegin(), m_drives.cend(),
                       [](const Drive& drive) { return drive.written; });
}

} // namespace tarnwick
