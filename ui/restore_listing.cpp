#include "restore_listing.h"

#include "core/backup_target.h"
#include "files/backups_below.h"
#include "core/file_queries.h"
#include "files/host_drives.h"

namespace tarnwick {

namespace {

// Modification times closer than this are one time: FAT keeps them to two seconds.
constexpr qint64 SameTimeMs = 2000;

} // namespace

QList<ListedBackup> listBackups(FileQueries& files, const HostDrives& drives, const TargetRule& rule) {
    QList<ListedBackup> listed;
    for (const SelectionEntry& entry : backupsBelow(files, drives, rule.fromPivot, rule.extension)) {
        ListedBackup backup{entry, files.FileLength(entry.fullPath()),
                            files.FileTimeStamp(entry.fullPath()), QString(), TargetState::Missing};
        if (const std::optional<BackupTarget> target = rule.derive(entry)) {
            backup.target = target->targetPath;
            backup.state = compareTarget(files, target->sourcePath, target->targetPath);
        }
        listed.append(backup);
    }
    return listed;
}

TargetState compareTarget(FileQueries& files, const QString& backup, const QString& target) {
    const std::optional<QDateTime> targetTime = files.FileTimeStamp(target);
    const std::optional<qint64> targetSize = files.FileLength(target);
    if (!targetTime || !targetSize)
        return TargetState::Missing;
    const std::optional<QDateTime> backupTime = files.FileTimeStamp(backup);
    if (!backupTime)
        return TargetState::Missing;
    const qint64 laterBy = backupTime->msecsTo(*targetTime);
    if (laterBy >= SameTimeMs)
        return TargetState::Newer;
    if (laterBy <= -SameTimeMs)
        return TargetState::Older;
    return files.FileLength(backup) == targetSize ? TargetState::Same : TargetState::OtherSize;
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
    }
    return QString();
}

} // namespace tarnwick
