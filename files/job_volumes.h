#pragma once

#include "core/saved_job.h"
#include "files/drives/drive_table.h"
#include "files/drives/volume_identity.h"

#include <QString>

#include <variant>

namespace tarnwick {

// A volume of the job that is not mounted now: the job cannot run, and it writes nothing.
// Named as the job names it, so that whoever tells the person can say which stick to plug
// in.
struct VolumeMissing {
    QString label;      // may be empty
    QString uuid;       // may be empty, not both
    bool backup = true; // the backup pivot's volume; else the source pivot's

    friend bool operator==(const VolumeMissing&, const VolumeMissing&) = default;
};

// A volume of the job that is mounted, but where the job cannot go: the pivot's folder is
// not on it, or it is mounted where no drive letter reaches. A sentence for the person.
struct VolumeUnreachable {
    QString text;

    friend bool operator==(const VolumeUnreachable&, const VolumeUnreachable&) = default;
};

// A job whose pivots stand at the letters their volumes have now, or why they stand
// nowhere.
using ResolvedJob = std::variant<SavedJob, VolumeMissing, VolumeUnreachable>;

// The job with the volume of each pivot that lies on a mounted volume, as it is now: on a
// volume's drive of the default table, or, in a table that TARNWICK_DRIVES gives, on any
// mount but the system's root file system; and only where the volume tells its UUID or
// label. A pivot on the home folder, on "/" or on a drive that is away gets none.
// Identifies the mounted devices (see identifyDevice): the caller's thread waits for them.
SavedJob withPivotVolumes(SavedJob job, const DriveTable& table, const MountedVolumes& mounts);

// The job with each pivot that has a volume rewritten to where its folder is now: the
// letter that the volume's mount has in the table, and the folder below the volume's top.
// The files below the source pivot move with it. Each pivot's folder must be there. A job
// without volumes comes back as it is. Checks the backup pivot first, so that a missing
// backup drive is told even where the source's is missing too.
ResolvedJob resolvePivotVolumes(const SavedJob& job, const DriveTable& table,
                                const MountedVolumes& mounts);

// "The backup drive STICK is not plugged in.": the volume by its label, else its UUID.
QString volumeMissingText(const VolumeMissing& missing);

} // namespace tarnwick
