#pragma once

#include "backup_target.h"
#include "shown_name.h"

#include <QString>
#include <QStringBuilder>
#include <QStringView>

namespace tarnwick {

// What the log's lines of a backup, a restore and a check are made of: the arrow before a
// backup, and the line that ends each run.
inline constexpr QStringView LogArrow = u"------>";
inline constexpr QStringView LogEndLine = u"END ------------------------------------";

// Every path and name in the log is shown as ShownName shows it: one entry, one line.

// "c:\Work\a.txt": the line of a file, before the line of its backup.
inline QString pathLine(const QString& path) {
    return ShownName(path);
}

// "------>d:\Bak\a.txt.bck": the line of a copy made.
inline QString copiedLine(const QString& targetPath) {
    return LogArrow % ShownName(targetPath);
}

// "------>d:\Bak->a.txt.bck" and what is said of that backup (" is current.").
inline QString backupLine(const BackupTarget& target, QStringView said) {
    return LogArrow % ShownName(target.destinationFolder) % u"->" % ShownName(target.targetName) %
           said;
}

// A log line as a screen reader says it: the arrow is read as punctuation, so the line of a
// copy's target says "to d:\Bak\a.txt.bck" and the line of its source before it, which
// next names the line after it, "from c:\Work\a.txt". Every other line is said as it stands.
inline QString spokenLogLine(const QString& line, QStringView nextLine) {
    if (line.startsWith(LogArrow))
        return QStringLiteral("to ") + line.mid(LogArrow.size());
    if (nextLine.startsWith(LogArrow))
        return QStringLiteral("from ") + line;
    return line;
}

} // namespace tarnwick
