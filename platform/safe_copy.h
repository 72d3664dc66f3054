#pragma once

#include <QByteArray>

#include <optional>

#include <sys/types.h>

namespace tarnwick {

enum class CopyOutcome {
    Copied,
    SourceNotRegularFile, // missing, a folder, a FIFO, a device, ...
    SameFile,             // source and target are one file
    TargetReadOnly,       // an existing target without any write bit or not the user's to write
    TargetNotReplaceable, // an existing target that is not a regular file
    NameRefused,          // the target's file system takes no file of that name (FAT, exFAT)
    Failed,               // reading or writing failed; the old target is untouched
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

    operator CopyOutcome() const { return outcome; }
};

// The prefix of the temporary file that a copy writes beside its target before it
// renames it over the target; a leftover one (the program was killed) can be recognised.
inline constexpr char TemporaryCopyPrefix[] = ".tarnwick-copy-";

// Copies the host file source to the host path target: bytes, last-change time and
// permission bits. The copy is written as a nameless file and given a name only once it is
// complete: a new target is linked under its name, an existing one replaced by renaming a
// temporary name over it. So any failure, even the program being killed, leaves an
// existing target byte for byte as it was and no partial file under any name. (On file
// systems without nameless files a temporary file is written instead and removed on
// failure.) The first copy into a folder in the life of the program removes the leftovers
// there.
// How a copy is written before it gets its name: Best takes a nameless file wherever the
// file system offers one and a temporary file elsewhere (FAT, exFAT); TemporaryFile always
// takes the latter, so that tests cover that way on any file system.
enum class CopyMethod { Best, TemporaryFile };

// What the caller knows of the target's name: Unknown looks first whether it is taken;
// Free names the copy at once, and a name that is taken after all is then looked at like
// any existing target.
enum class TargetName { Unknown, Free };

// The folders of a copy's source and target, where the caller holds them open (a
// descriptor of O_PATH will do): the source is then reached by its name in its folder and
// the copy's file is made in the target's folder without the kernel walking either path
// again. The target is still named by its whole path, so that a copy lands where the path
// leads at that moment. -1 where a folder is not held.
struct HeldFolders {
    int source = -1;
    int target = -1;
    // What the target's folder takes from the permission bits that a new file is made
    // with, where that is known (see creationMask): the copy need not look at the bits its
    // file got.
    std::optional<mode_t> targetCreationMask;
};

// The umask of the process, read where the kernel tells it without changing it (Linux 4.7
// on), so that no other thread ever sees another one; none where it does not tell.
std::optional<mode_t> processUmask();

// The bits that a new file in the host folder held open loses of those it is made with:
// the process's umask as given (processUmask), on the local file systems that keep the
// bits, where the folder has no default access list (which would take the umask's place).
// None where that is not known.
std::optional<mode_t> creationMask(const QByteArray& folder, int held, std::optional<mode_t> umask);

HostCopyResult copyHostFile(const QByteArray& source, const QByteArray& target,
                            CopyMethod method = CopyMethod::Best,
                            TargetName name = TargetName::Unknown, HeldFolders held = {});

// Whether copies into a host folder are written as nameless files: its file system offers
// them and the folder may be written.
bool holdsNamelessFiles(const QByteArray& folder);

// Removes the temporary files in a host folder that copies left behind when their program
// was killed: regular files whose names begin with the prefix and that no running copy
// holds (a copy keeps its temporary file locked). Nothing else is touched. Returns how
// many were removed.
int removeLeftoverCopies(const QByteArray& folder);

// The host folder has just been made by this program, so no copy can have left anything
// in it: the first copy into it need not look for leftovers.
void noteFolderMade(const QByteArray& folder);

} // namespace tarnwick
