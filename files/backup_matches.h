#pragma once

#include "files/drives/backup_stamp.h"
#include "files/drives/found_folders.h"
#include "files/path_resolution.h"

#include <QHash>
#include <QString>

#include <sys/types.h>

namespace tarnwick {

// Whether the backup target (a path text) still matches its file source: both are files of
// the same size and modification time, to the precision that the target's drive keeps
// times in, and of the same permission bits where that drive keeps them. The source is
// looked at links followed, as a copy reads it; the backup itself, which a copy replaces,
// links not followed. False wherever either cannot be looked at.
//
// found, where given, holds the folders taken as found: each file is then looked at in its
// folder without any lookup, and looked up the careful way only where it is not found
// there. precisions, where given, keeps each device's precision, so that a run learns it
// once a drive.
bool backupMatches(const PathResolution& paths, const QString& source, const QString& target,
                   FoundFolders* found, QHash<dev_t, StampPrecision>* precisions);

} // namespace tarnwick
