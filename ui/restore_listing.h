#pragma once

#include "core/backup_state.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace tarnwick {

class FileQueries;
class HostDrives;
struct TargetRule;

// Where a backup would go back to, and how the file standing there compares with it. Times
// count as the same where they are apart by less than the target's drive keeps them to.
enum class TargetState {
    Missing,   // no file stands there
    Same,      // the backup's copy, as a restore with If Changed takes it: left in place
    Newer,     // modified later than the backup
    Older,     // modified earlier than the backup
    OtherSize, // modified at the same time, but of another size
    // Of the same size and time, but no copy as If Changed sees it: other permission bits,
    // where the drive keeps them (or times apart by less than the millisecond shown).
    OtherBits,
};

// One backup below the backup pivot, as the restore window lists it.
struct ListedBackup {
    SelectionEntry entry; // its name and folder, as the restore takes it
    std::optional<qint64> size;
    std::optional<QDateTime> modified;
    QString target; // the file it restores to; empty where it has none
    TargetState state = TargetState::Missing;
};

// The backups below the rule's backup pivot (fromPivot), each with the file it restores to
// below toPivot and how that file compares with it.
QList<ListedBackup> listBackups(FileQueries& files, const HostDrives& drives,
                                const TargetRule& rule);

// How the file at target compares with the backup, whose size and time are those listed.
TargetState compareTarget(FileQueries& files, const HostDrives& drives, const ListedBackup& backup,
                          const QString& target);

// The words the restore window shows for a target's state.
QString targetStateText(TargetState state);

} // namespace tarnwick
