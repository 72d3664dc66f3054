#pragma once

#include "backup_state.h"
#include "backup_target.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <vector>

namespace tarnwick {

// The backups that one run writes, each with the file it was written for. A backup written
// in a run belongs to that file: within the run it is never taken for another file's
// backup, neither as one to keep nor as one to replace. Where folders tell names apart by
// case, two files whose names differ only in case (xt_MARK.h, xt_mark.h) each get a backup
// of their own; elsewhere the second cannot have one. Backups from earlier runs are not
// held here: one spelt in another case still counts as the file's copy.
class WrittenBackups {
public:
    // Looks ahead at the entries of the run for those whose backups may share a path, in
    // any case, and of those for backups whose names, in one folder, differ only in case:
    // each of those must be matched by its exact name.
    WrittenBackups(const QList<SelectionEntry>& selection, const TargetRule& rule);

    // Whether the entry's backup may have the path of another entry's, in any case. The
    // backups of other entries are neither recorded nor looked up: nothing can claim them.
    bool mayShareABackup(qsizetype entry) const;

    // What this run's backups say of an entry's target, for an entry that mayShareABackup.
    struct Claims {
        // The entry that this run wrote the target's own backup for already (the file is
        // listed twice), or -1.
        qsizetype ownBackupEntry = -1;
        bool ownBackupWritten() const { return ownBackupEntry >= 0; }
        // The file of another backup that this run wrote, whose path differs from the
        // target's only in case, and whether only the names differ (not the folders).
        QString claimedBy;
        bool claimedInSameFolder = false;
        // Another entry of the run has a backup in the same folder whose name differs from
        // the target's only in case.
        bool caseSibling = false;

        // Whether the target must be told apart from other backups by the case of its name.
        bool needOwnName() const { return caseSibling || !claimedBy.isNull(); }
    };
    Claims claimsOn(const BackupTarget& target) const;
    // Records a backup that the run has written for an entry.
    void add(const BackupTarget& target, qsizetype entry);

private:
    // A backup written in this run, and the file it belongs to.
    struct Written {
        QString folder;     // the destination folder, runs of backslashes taken as one
        QString targetName; // as written
        QString sourcePath;
        qsizetype entry = -1;
    };
    // The target's path, runs of backslashes taken as one, case-folded.
    QString foldedKey(const BackupTarget& target) const;
    // The destination folder with runs of backslashes taken as one, and that case-folded:
    // worked out once for the entries of one folder.
    struct FolderKeys {
        QString folder;
        QString key;
        QString foldedKey;
    };
    const FolderKeys& keysOf(const BackupTarget& target) const;

    QHash<QString, QList<Written>> m_written; // by foldedKey
    QSet<QString> m_siblings;                 // folder and case-folded name of case siblings
    std::vector<bool> m_mayShare;
    mutable FolderKeys m_lastFolder;
};

} // namespace tarnwick
