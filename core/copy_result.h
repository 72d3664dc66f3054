#pragma once

#include <QString>
#include <QtGlobal>

namespace tarnwick {

// Why a copy of a file was not made, in the terms a user acts on.
enum class CopyCause {
    None,              // the copy was made
    SourceGone,        // the source no longer exists
    SourceNotFile,     // the source is a folder, a FIFO, a device, ...
    SourceUnreadable,  // the user may not read the source
    SameFile,          // source and backup are one file
    BackupReadOnly,    // the existing backup may not be written
    BackupNotFile,     // something that is no file stands under the backup's name
    NameRefused,       // the backup drive takes no file of the backup's name (FAT, exFAT)
    DriveFull,         // no room or no more files on the backup drive
    FileTooLarge,      // past the file size limit or what the backup drive holds in a file
    DriveReadOnly,     // the backup drive is mounted read-only
    FolderNotWritable, // the user may not write the backup's folder
    Unreachable,       // a path names no ready drive or no place a file can have
    NotStoredByDrive,  // the backup drive failed to store the written copy (at its sync)
    BackupFolderGone,  // the backup's folder was moved or removed before the copy was named
    SystemError,       // reading or writing failed otherwise; the system's error says how
    Stopped,           // the run was asked to stop while the copy was written
    ReadBackDiffers,   // the copy read back from the backup drive is not what was written
    SourceChanged,     // the file changed while it was copied, so its copy was not kept
    NameTooLong,       // the backup's name is longer than the backup drive takes (length, limit)
    PathTooLong,       // the backup's host path is longer than the system takes (length, limit)
};

// What one copy came to. The system's error number is kept for SystemError and
// NotStoredByDrive, whose texts hold the system's own. A copy that is made may still be
// pending: written, and on the drive only once the run settles it (FileServices).
struct CopyResult {
    CopyCause cause = CopyCause::None;
    int systemError = 0;
    bool pending = false;
    // For ReadBackDiffers: the first byte (counted from 0) that the drive gave back wrong.
    qint64 differsAt = -1;
    // For NameTooLong and PathTooLong: how long the name or path would be, and the most that
    // is taken; in characters (as UTF-16 counts them: FAT, exFAT) or else in bytes.
    qint64 length = -1;
    qint64 limit = -1;
    bool inCharacters = false;

    bool copied() const { return cause == CopyCause::None; }
};

// The cause of a failed copy in plain words, without a closing full stop.
QString copyCauseText(const CopyResult& result);

// A byte's place in a file as people count it, from 1 and with thousands grouped: the byte at
// offset 65536 is "65,537".
QString bytePlaceText(qint64 offset);

} // namespace tarnwick
