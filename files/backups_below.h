#pragma once

#include "core/backup_state.h"

#include <QList>
#include <QString>

namespace tarnwick {

class FileQueries;
class HostDrives;

// The backups below a folder, as entries of a restore's list: every file whose name ends
// with the extension, in any case, after at least one character (every file where the
// extension is empty), the folder's own files first and then each sub-folder's, each in
// the order the file list shows it. A folder reached again through a link is not walked
// twice; the program's own temporary copies are never listed.
QList<SelectionEntry> backupsBelow(FileQueries& files, const HostDrives& drives,
                                   const QString& folder, const QString& extension);

} // namespace tarnwick
