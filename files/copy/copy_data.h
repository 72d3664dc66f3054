#pragma once

#include <sys/stat.h>
#include <sys/types.h>

namespace tarnwick {

class CopyPace;

// Copies the whole of in, from its start, to the empty file out: in the kernel where the
// file systems allow it (kernelCopy; it turns false when they refuse, so that the caller
// need not ask again), through user memory elsewhere, and on to the end the file has when
// it is read, which lies past source.st_size (what it had when opened) for a file that grew
// since. A source with holes (fewer blocks than its size needs) is copied a data extent at
// a time, so that its holes stay holes where the target's file system keeps them; a hole
// that is filled while the copy runs sends it back to copy the whole file. A file larger
// than the pace's piece moves a piece at a time; where the pace says to stop, the copy
// fails with ECANCELED.
bool copyData(int in, int out, const struct stat& source, bool& kernelCopy, CopyPace& pace);

} // namespace tarnwick
