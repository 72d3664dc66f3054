#pragma once

#include "files/copy/copy_group.h"
#include "files/drives/backup_stamp.h"
#include "files/drives/found_folders.h"

#include <QHash>
#include <QList>

#include <sys/types.h>

namespace tarnwick {

// Everything that one backup run finds and holds, from its start to its end: the folders
// it has found, with those it holds open and what they take from a new file's bits; how
// exactly its drives keep times; the folders whose leftovers it has removed; and its copies
// between their writing and their names. Its end is the one place where the last copies are synced
// and named.
struct RunFiles {
    explicit RunFiles(RunProgress& progress)
        : copies(CopyGroup::defaultLimits(), CopyPace(progress)) {}

    FoundFolders found;
    CopyGroup copies;
    // How exactly each device the run has looked at keeps a backup's stamp.
    QHash<dev_t, StampPrecision> stampPrecisions;
    // What became of staged copies, in the order they were staged, not yet told.
    QList<HostCopyResult> settled;
};

} // namespace tarnwick
