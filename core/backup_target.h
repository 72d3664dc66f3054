#pragma once

#include "backup_state.h"

#include <QString>

#include <optional>

namespace tarnwick {

// The texts a run derives for one selection entry.
struct BackupTarget {
    QString relativePart;      // the entry's folder below the source pivot; may be empty
    QString targetName;        // file name and backup extension
    QString destinationFolder; // backup pivot and relative part
    QString targetPath;        // destination folder and target name
    QString sourcePath;        // the entry's full path
};

// Whether folder is the pivot itself or lies below it, ignoring case. The pivot ends at
// a folder boundary: c:\Workshop is not below c:\Work, while a drive pivot such as "c:"
// covers the whole drive.
bool LiesBelowPivot(const QString& folder, const QString& pivot);

// The texts for an entry that lies below the source pivot; none for one outside it. A run
// derives them for thousands of entries, folder by folder: given the target derived with
// the same pivots and extension for an entry of the same folder text, the folder's texts
// are taken from it instead of being derived again.
std::optional<BackupTarget> DeriveBackupTarget(const SelectionEntry& entry,
                                               const QString& sourcePivot,
                                               const QString& backupPivot, const QString& extension,
                                               const BackupTarget* sameFolder = nullptr);

// How a run derives its targets. A backup copies the files below the source pivot to the
// same relative folders below the backup pivot, the extension added; a restore copies the
// backups below the backup pivot back to the same relative folders below a restore pivot,
// the extension taken off.
struct TargetRule {
    enum class Direction { Backup, Restore };
    Direction direction = Direction::Backup;
    QString fromPivot; // the source pivot; for a restore, the backup pivot
    QString toPivot;   // the backup pivot; for a restore, where the files go back to
    QString extension;

    // Whether a file of that name has a target: every file for a backup; for a restore, a
    // backup's name (endsWithExtension, core/backup_extensions.h).
    bool takesName(const QString& name) const;
    // As DeriveBackupTarget, for an entry whose name the rule takes.
    std::optional<BackupTarget> derive(const SelectionEntry& entry,
                                       const BackupTarget* sameFolder = nullptr) const;
};

// Whether the target stays below the backup pivot: no ".." in its relative part or name
// (a dropped path can carry them), so nothing is written outside the backup pivot.
bool StaysBelowBackupPivot(const BackupTarget& target);

} // namespace tarnwick
