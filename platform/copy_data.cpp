#include "copy_data.h"

#include <cerrno>
#include <cstddef>
#include <memory>

#include <unistd.h>

namespace tarnwick {

namespace {

// The buffer of the read and write loop: large enough that a big file moves in few system
// calls, allocated once per thread so that thousands of small copies cost no allocation.
constexpr std::size_t CopyBufferSize = std::size_t(1) << 20;

// What one copy_file_range call may ask for; the kernel moves less per call anyway.
constexpr std::size_t CopyRangeChunk = std::size_t(1) << 30;

// Copies from the current position of in to the end, through user memory.
bool copyByReadAndWrite(int in, int out) {
    thread_local const std::unique_ptr<char[]> buffer =
        std::make_unique_for_overwrite<char[]>(CopyBufferSize);
    for (;;) {
        const ssize_t count = ::read(in, buffer.get(), CopyBufferSize);
        if (count == 0)
            return true;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        for (ssize_t written = 0; written < count;) {
            const ssize_t n = ::write(out, buffer.get() + written, std::size_t(count - written));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            written += n;
        }
    }
}

// The errors by which copy_file_range says that it cannot copy between these two files
// (another file system, an old kernel, a file system or sandbox without support).
bool copyRangeUnsupported(int error) {
    return error == EXDEV || error == ENOSYS || error == EINVAL || error == EOPNOTSUPP ||
           error == EPERM || error == EBADF || error == ETXTBSY;
}

} // namespace

bool copyData(int in, int out, off_t size) {
    off_t copied = 0;
    for (;;) {
        const ssize_t count = ::copy_file_range(in, nullptr, out, nullptr, CopyRangeChunk, 0);
        if (count > 0) {
            copied += count;
            // The kernel stopped short of what was asked, at the size the open file had:
            // that is its end, and asking again only to hear so would cost a call a file.
            // A file that grew meanwhile was copied past that size and is read on.
            if (size > 0 && copied == size && std::size_t(count) < CopyRangeChunk)
                return true;
            continue;
        }
        if (count == 0) {
            // Some kernels report the end at once for files that claim a size of 0 but do
            // hold data (/proc, /sys); reading tells them from a truly empty file.
            return copied > 0 || copyByReadAndWrite(in, out);
        }
        if (errno == EINTR)
            continue;
        if (copied == 0 && copyRangeUnsupported(errno))
            return copyByReadAndWrite(in, out);
        return false;
    }
}

} // namespace tarnwick
