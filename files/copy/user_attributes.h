#pragma once

#include "files/drives/drive_abilities.h"

#include <sys/types.h>

namespace tarnwick {

// Gives the copy out the extended attributes of the user namespace that the source in has
// (desktop tags, ratings, a download's origin), as cp --preserve=all does. Where the drive
// refuses them (FAT, some FUSE drivers) they stay behind, and the drive is not asked again
// in this run; the copy stands either way. Other namespaces (security, trusted, system)
// stay behind, as they would for a user who may not set them. mode is the copy's permission
// bits, already given: without the owner's write bit the kernel lets only root set
// attributes, so it is given for that moment.
void keepUserAttributes(int in, int out, mode_t mode, DriveAbilities& drive);

} // namespace tarnwick
