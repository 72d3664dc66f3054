#pragma once

#include "backup_target.h"

#include <QString>
#include <QStringBuilder>
#include <QStringView>

namespace tarnwick {

// What the log's lines of a backup, a restore and a check are made of: the arrow before a
// backup, and the line that ends each run.
inline constexpr QStringView LogArrow = u"------>";
inline constexpr QStringView LogEndLine = u"END ------------------------------------";

// "------>d:\Bak->a.txt.bck" and what is said of that backup (" is current.").
inline QString backupLine(const BackupTarget& target, QStringView said) {
    return LogArrow % target.destinationFolder % u"->" % target.targetName % said;
}

} // namespace tarnwick
