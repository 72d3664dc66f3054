/*
 * Builds the list of backups a restore works on from path texts below the backup pivot.
 * gatherBackups checks that the pivot is a readable folder, then takes either everything below the
 * pivot or each given path in turn: a folder through backupsBelow, a file as one entry. Paths
 * whose kind cannot be learned go to notFound, while a path outside the pivot refuses the whole
 * list.
 */
#include "restore_list.h"

#include "core/backup_target.h"
#include "core/file_queries.h"
#include "core/path_text_rules.h"
#include "core/shown_name.h"
#include "files/backups_below.h"
#include "files/host_drives.h"

namespace tarnwick {

std::optional<RestoreList> gatherBackups(FileQueries& files, const HostDrives& drives,
                                         const QString& backupPivot, const QString& extension,
                                         const QStringList& paths, QString* error) {
    RestoreList list;
    // IsFolder gives an optional bool; comparing with true refuses both a non-folder and a pivot
    // that cannot be asked about.
    if (files.IsFolder(backupPivot) != true) {
        *error = QStringLiteral("the backup pivot %1 is no folder that can be read")
                     .arg(ShownName(backupPivot));
        return std::nullopt;
    }
    if (paths.isEmpty()) {
        list.entries = backupsBelow(files, drives, backupPivot, extension);
        return list;
    }
    for (const QString& path : paths) {
        const std::optional<SplitPath> split = SplitDroppedPath(path);
        // Where the path cannot be split, the whole path stands in as its folder.
        const QString folder = split ? TrimDriveRoot(split->folder) : path;
        const std::optional<bool> isFolder = files.IsFolder(path);
        // A folder is below the pivot where it is the pivot or lies below it; a file where
        // its folder does.
        if (!LiesBelowPivot(isFolder == true ? TrimDriveRoot(path) : folder, backupPivot)) {
            *error = QStringLiteral("%1 lies outside the backup pivot %2")
                         .arg(ShownName(path), ShownName(backupPivot));
            return std::nullopt;
        }
        // An unanswered IsFolder, or a file path with no name part, ends in notFound instead of
        // refusing the list.
        if (!isFolder)
            list.notFound.append(path);
        else if (*isFolder)
            list.entries += backupsBelow(files, drives, path, extension);
        else if (split && !split->name.isEmpty())
            list.entries.append({split->name, folder, false, QString()});
        else
            list.notFound.append(path);
    }
    return list;
}

} // namespace tarnwick
