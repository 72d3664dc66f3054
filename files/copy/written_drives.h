#pragma once

#include "files/drives/drive_abilities.h"
#include "files/drives/file_descriptor.h"

#include <QByteArray>
#include <QSet>

#include <vector>

#include <sys/types.h>

namespace tarnwick {

// The drives that a run writes copies to, each held open for its sync, by number: how each
// is synced (a FUSE drive file by file, since the sync of the whole file system does not
// reach its driver), whether it was written since its last sync, the first failure a sync
// reported, and what the run has learnt of it.
class WrittenDrives {
public:
    struct Drive {
        dev_t device = 0;
        FileDescriptor fd; // opened before the run wrote there, for its sync
        bool syncsPerFile = false;
        bool written = false; // since its last sync
        // The first error a sync of the whole drive reported. A sync runs while the next
        // group is written, so it may report that group's failed write-back too, which the
        // next sync no longer reports: from then on no copy on the drive is known to be on it.
        int failure = 0;
        DriveAbilities abilities;
        // Where the run made folders since the last sync, on a drive synced per file.
        QSet<QByteArray> madeFolders;
    };

    // The drive of the host folder (held open, or -1), taken note of the first time, so
    // that its sync reports only errors that came after; -1, with errno, where the folder
    // cannot be looked at.
    int driveOf(const QByteArray& folder, int held);

    Drive& operator[](int drive) { return m_drives[std::size_t(drive)]; }
    const Drive& operator[](int drive) const { return m_drives[std::size_t(drive)]; }
    std::size_t size() const { return m_drives.size(); }
    bool anyWritten() const;

private:
    std::vector<Drive> m_drives;
    // The folder asked last: a run writes into one folder after another, many copies each.
    QByteArray m_lastFolder;
    int m_lastDrive = -1;
};

} // namespace tarnwick
