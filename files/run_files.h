#pragma once

#include "files/copy/copy_group.h"
#include "files/copy/read_ahead.h"
#include "files/drives/backup_stamp.h"
#include "files/drives/found_folders.h"

#include <QHash>
#include <QList>

#include <algorithm>
#include <optional>

#include <sys/types.h>

namespace tarnwick {

// Everything that one backup run finds and holds, from its start to its end: the folders
// it has found, with those it holds open and what they take from a new file's bits; how
// exactly its drives keep times; the folders whose leftovers it has removed; and its copies
// between their writing and their names. Its end is the one place where the last copies are synced
// and named.
struct RunFiles {
    // readBack: each copy is read back from its drive before it is named (CopyGroup).
    RunFiles(RunProgress& progress, bool readBack)
        : copies(limitsFor(readBack), CopyPace(progress), readBack) {}

    FoundFolders found;
    CopyGroup copies;
    // How exactly each device the run has looked at keeps a backup's stamp.
    QHash<dev_t, StampPrecision> stampPrecisions;
    // What became of staged copies, in the order they were staged, not yet told.
    QList<HostCopyResult> settled;
    // The files ahead of the copy being read, once the run found its files come slowly;
    // the next entry to hand it.
    std::optional<ReadAhead> readAhead;
    qsizetype nextToReadAhead = 0;

private:
    // A copy that is read back holds its source open too, so a group holds half as many.
    static CopyGroup::Limits limitsFor(bool readBack) {
        CopyGroup::Limits limits = CopyGroup::defaultLimits();
        if (readBack)
            limits.files = std::max<qsizetype>(limits.files / 2, 1);
        return limits;
    }
};

} // namespace tarnwick
