#pragma once

#include "files/drives/drive_abilities.h"

#include <QByteArray>

#include <optional>

#include <sys/stat.h>
#include <sys/types.h>

namespace tarnwick {

// The umask of the process, read where the kernel tells it without changing it (Linux 4.7
// on), so that no other thread ever sees another one; none where it does not tell.
std::optional<mode_t> processUmask();

// The bits that a new file in the host folder held open loses of those it is made with:
// the process's umask as given (processUmask), on the local file systems that keep the
// bits, where the folder has no default access list (which would take the umask's place).
// None where that is not known.
std::optional<mode_t> creationMask(const QByteArray& folder, int held, std::optional<mode_t> umask);

// The permission bits a copy's file was made with, as far as they are known: the source's
// (as asked for, which the umask or a folder's default access list may have narrowed), the
// source's less a mask that the folder is known to take from them, or bits seen on the file.
struct MadeMode {
    enum Kind { AsAsked, SourceLessMask, Seen };
    Kind kind = AsAsked;
    mode_t bits = 0; // the mask, or the bits seen
};

// Gives the copy's file the permission bits and the access and change times of the source.
// A drive that cannot hold the bits is not asked again (drive).
bool keepAttributes(int fd, const struct stat& source, MadeMode made, DriveAbilities& drive);

} // namespace tarnwick
