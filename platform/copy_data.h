#pragma once

#include <sys/types.h>

namespace tarnwick {

// Copies the whole of in, from its current position, to out: in the kernel where the file
// systems allow it, through user memory elsewhere, and on to the end the file has when it
// is read, which lies past size (what it had when opened) for a file that grew since.
bool copyData(int in, int out, off_t size);

} // namespace tarnwick
