#pragma once

namespace tarnwick {

enum class CopyOutcome {
    Copied,
    SourceNotRegularFile, // missing, a folder, a FIFO, a device, ...
    SameFile,             // source and target are one file
    TargetReadOnly,       // an existing target without any write bit or not the user's to write
    TargetNotReplaceable, // an existing target that is not a regular file
    NameRefused,          // the target's file system takes no file of that name (FAT, exFAT)
    TargetFolderGone,     // the target's folder was moved or removed after the copy was written
    Failed,               // reading or writing failed; the old target is untouched
    Stopped,              // the run was asked to stop during the copy; the old target is untouched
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

    operator CopyOutcome() const { return outcome; }
};

} // namespace tarnwick
