#pragma once

#include "path_text.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace tarnwick {

struct SelectionEntry {
    QString FileName;   // never empty
    QString FolderPath; // "c:" for a drive root, else "c:\xyz\abc" as a rule
    bool Marked = false;
    // Where the entry was made from one text of the folder, one backslash and the name (a
    // dropped file's path), that text, shared with it rather than joined again for every
    // run and report; else null.
    QString JoinedPath;

    // The folder, one backslash and the name.
    QString fullPath() const {
        return JoinedPath.isNull() ? JoinPathText(FolderPath, FileName) : JoinedPath;
    }
};

// Whether a run may replace a backup that exists: never, always, or only where it no longer
// matches its file (size, modification time to the drive's precision, permission bits where
// the drive keeps them), so that a backup already current is not written again.
enum class OverwriteChoice { No, Yes, IfChanged };

// The most entries the selection holds; counts are 16-bit signed numbers.
inline constexpr qsizetype MaxSelectedCount = 32767;

// The whole working state between two resets.
struct BackupState {
    QList<SelectionEntry> Selection;
    qint16 SelectedCount = 0;
    QString SourcePivot;
    QString BackupPivot;
    QString BackupExtension;
    OverwriteChoice OverwriteFiles = OverwriteChoice::No;
    // Whether each copy is read back from the backup drive and compared with its file
    // before it takes the backup's name.
    bool VerifyCopies = false;
    QStringList DList;   // target of every successful copy since the last reset
    QStringList BCKList; // the completed-backup log since the last reset
    bool DirWarningArmed = false;
};

// "Quantity selected is " and the count.
QString QuantityText(qint64 n);
// Three lines for the extension label: Backup File, "Extension " and the quoted extension.
QString ExtensionLabelText(const QString& ext);

} // namespace tarnwick
