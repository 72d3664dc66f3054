#pragma once

namespace tarnwick {

// A write past the file size limit of the process (ulimit -f) raises SIGXFSZ, which ends
// the whole program unless it is ignored; ignored, the write fails with EFBIG and only that
// copy fails. A program that copies calls this once at its start, before any copy (the
// programs' main, a test that sets the limit); a handler that it installed itself is left
// alone.
void ignoreFileSizeSignal();

} // namespace tarnwick
