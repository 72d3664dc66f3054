/*
 * Builds the restore window's list of backups. listBackups finds the backups below the rule's
 * backup pivot, reads each one's size and time once, and asks the rule for the file it restores
 * to. compareTarget then rates that target: missing where either side's time or size cannot be
 * read, same where BackupMatches holds, otherwise by the time apart against the drive's stamp
 * precision, and last by size. targetStateText gives the words shown for each state.
 */
#include "restore_listing.h"

#include "core/backup_target.h"
#include "core/file_queries.h"
#include "files/backups_below.h"
#include "files/drives/backup_stamp.h"
#include "files/host_drives.h"

namespace tarnwick {

QList<ListedBackup> listBackups(FileQueries& files, const HostDrives& drives,
                                const TargetRule& rule) {
    QList<ListedBackup> listed;
    for (const SelectionEntry& entry :
         backupsBelow(files, drives, rule.fromPivot, rule.extension)) {
        // A backup for which the rule derives no target keeps an empty target and Missing.
        ListedBackup backup{entry, files.FileLength(entry.fullPath()),
                            files.FileTimeStamp(entry.fullPath()), QString(), TargetState::Missing};
        if (const std::optional<BackupTarget> target = rule.derive(entry)) {
            backup.target = target->targetPath;
            backup.state = compareTarget(files, drives, backup, target->targetPath);
        }
        listed.append(backup);
    }
    return listed;
}

TargetState compareTarget(FileQueries& files, const HostDrives& drives, const ListedBackup& backup,
                          const QString& target) {
    const std::optional<QDateTime> targetTime = files.FileTimeStamp(target);
    const std::optional<qint64> targetSize = files.FileLength(target);
    if (!targetTime || !targetSize || !backup.modified)
        return TargetState::Missing;
    // The rule by which a restore with If Changed leaves the file in place, so that the list
    // says "same" of exactly those files.
    if (files.BackupMatches(backup.entry.fullPath(), target))
        return TargetState::Same;
    // Where the target's host path cannot be told (its drive gone meanwhile), any difference
    // in time counts.
    const std::optional<QByteArray> host = drives.HostPath(target);
    // With no host path the precision is 1 ns, so any whole-millisecond difference decides.
    const qint64 precision = host ? stampPrecisionAt(host->constData()).timeNanoseconds : 1;
    // For example, a target 1500 ms later gives 1.5e9 ns. Against a precision of 2e9 ns it is
    // neither newer nor older, so the sizes decide.
    const qint64 laterBy = backup.modified->msecsTo(*targetTime) * 1'000'000;
    if (laterBy >= precision)
        return TargetState::Newer;
    if (-laterBy >= precision)
        return TargetState::Older;
    return backup.size == targetSize ? TargetState::OtherBits : TargetState::OtherSize;
}

QString targetStateText(TargetState state) {
    switch (state) {
    case TargetState::Missing:
        return QStringLiteral("missing");
    case TargetState::Same:
        return QStringLiteral("same");
    case TargetState::Newer:
        return QStringLiteral("newer");
    case TargetState::Older:
        return QStringLiteral("older");
    case TargetState::OtherSize:
        return QStringLiteral("other size");
    case TargetState::OtherBits:
        return QStringLiteral("other permissions");
    }
    return QString();
}

} // namespace tarnwick
