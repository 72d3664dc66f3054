#pragma once

#include "files/copy/copy_group.h"
#include "files/copy/host_copy_result.h"

#include <QByteArray>

#include <optional>

#include <sys/types.h>

namespace tarnwick {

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

// Writes a copy of the host file source for the host path target into the group: bytes,
// last-change time and permission bits. The copy is written as a nameless file, or as a
// temporary file on file systems without those, and is named by the group once it is on
// the drive (see CopyGroup): a new target is linked under its name, an existing one
// replaced by renaming a temporary name over it. So any failure, even the program being
// killed or the power failing, leaves an existing target byte for byte as it was and no
// partial file under the target's name. The first copy into a folder in the group's run
// removes the leftovers there. A copy that is written in full is Copied and pending; what
// it comes to is told when the group settles it.
HostCopyResult stageHostCopy(CopyGroup& group, const QByteArray& source, const QByteArray& target,
                             CopyMethod method = CopyMethod::Best,
                             TargetName name = TargetName::Unknown, HeldFolders held = {});

// The same as a group of one, finished at once: the copy is on the drive when it returns.
HostCopyResult copyHostFile(const QByteArray& source, const QByteArray& target,
                            CopyMethod method = CopyMethod::Best,
                            TargetName name = TargetName::Unknown, HeldFolders held = {});

// Whether copies into a host folder are written as nameless files: its file system offers
// them and the folder may be written.
bool holdsNamelessFiles(const QByteArray& folder);

} // namespace tarnwick
