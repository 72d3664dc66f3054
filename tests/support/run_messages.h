#pragma once

#include <QString>

namespace tarnwick {

// The messages of a run as the user reads them, for the tests that compare them whole.

// The two lines that open every failed copy's message.
inline QString copyFailedLines() {
    return QStringLiteral("Error copying files, files not copied.\r\n"
                          "Copying of directories is not allowed, only files are allowed.");
}

// The message of a failed copy: the same two lines for every cause, then the source (or
// the first of several) and the cause.
inline QString copyFailedMessage(const QString& source, const QString& cause) {
    return copyFailedLines() + QStringLiteral("\r\n") + source + QStringLiteral(": ") + cause +
           u'.';
}

inline QString sourcePivotMessage() {
    return QStringLiteral("Some files are not copied.\r\n"
                          "Pivot Path for Source Does not Exist.\r\n"
                          "Please reselect Pivot Path for Source.");
}

inline QString backupPivotMessage() {
    return QStringLiteral("Some files are not copied.\r\n"
                          "Pivot Path for Backup Does not Exist.\r\n"
                          "Please reselect Pivot Path for Backup.");
}

inline QString destinationMessage() {
    return QStringLiteral("Some files are not copied.\r\n"
                          "File Destination Directory writing/creating is unsuccessful.\r\n"
                          "This program CANNOT copy Folders and sub Folders, only files.\r\n"
                          "Check if Drives are working.");
}

inline QString keptCopiesMessage() {
    return QStringLiteral("At least one destination file exists and overwrite function \r\n"
                          "is disabled. The affected files are not copied.\r\n"
                          "Disable overwrite function to copy the files. Click on \"Yes\" \r\n"
                          "under \"Overwrite Files?\" options.");
}

// The last line of every run's log.
inline QString endLine() {
    return QStringLiteral("END ------------------------------------");
}

} // namespace tarnwick
