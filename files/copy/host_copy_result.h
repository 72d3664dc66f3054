#pragma once

namespace tarnwick {

// Why a copy was not made, as the file services find it: the causes of a failed copy that
// the core names (CopyCause), in the same words, where the core's cause follows from the
// outcome alone; the rest (a full drive, a read-only drive, ...) are told apart by the
// system's error that a SystemError keeps (see copyResultOf).
enum class CopyOutcome {
    Copied,
    SourceNotFile,    // missing, a folder, a FIFO, a device, ...
    SameFile,         // source and backup are one file
    BackupReadOnly,   // an existing backup without any write bit or not the user's to write
    BackupNotFile,    // something that is not a regular file stands under the backup's name
    NameRefused,      // the backup's file system takes no file of that name (FAT, exFAT)
    BackupFolderGone, // the backup's folder was moved or removed after the copy was written
    SystemError,      // reading or writing failed; the old backup is untouched
    Stopped,          // the run was asked to stop during the copy; the old backup is untouched
    ReadBackDiffers,  // read back from the drive, the copy was not what was written; not named
    SourceChanged,    // the source changed while it was copied; the copy was not named
};

// What a copy came to. A failed one keeps the system's error number of the step that
// failed (0 where the program itself refused), and whether that step was the look at the
// source or its opening, so that the caller can say why. Callers that ask no more than the
// outcome compare it as one.
struct HostCopyResult {
    CopyOutcome outcome = CopyOutcome::Copied;
    int error = 0;
    bool atSource = false;
    bool atWriting = false; // the copy's file was made; writing its bytes or times failed
    bool atSync = false;    // the drive did not confirm that it holds the copy
    // Written in full but waiting for its group's sync before it gets its name; what it
    // comes to is told when the group settles.
    bool pending = false;
    // For ReadBackDiffers: the first byte (counted from 0) that the drive gave back wrong.
    long long differsAt = -1;

    operator CopyOutcome() const { return outcome; }
};

} // namespace tarnwick
