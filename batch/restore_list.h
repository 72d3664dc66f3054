#pragma once

#include "core/backup_state.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tarnwick {

class FileQueries;
class HostDrives;

// The backups a restore is given, as the entries of its list, and the paths given that name
// nothing.
struct RestoreList {
    QList<SelectionEntry> entries;
    QStringList notFound;
};

// Gathers the backups that path texts name below the backup pivot: a file as it is (also one
// whose name lacks the extension: the restore says why it is no backup), a folder as every
// file below it whose name ends with the extension (any file where the extension is empty),
// folder by folder, each in the order the file list shows it. No path stands for the whole
// backup pivot. None, with the reason in *error, where the backup pivot is no folder or a
// path lies outside it.
std::optional<RestoreList> gatherBackups(FileQueries& files, const HostDrives& drives,
                                         const QString& backupPivot, const QString& extension,
                                         const QStringList& paths, QString* error);

} // namespace tarnwick
