#include "files/copy/read_back.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace tarnwick {

namespace {

// Large enough that a big file is compared in few calls; allocated once per thread.
constexpr std::size_t ComparePiece = std::size_t(1) << 20;

struct CompareBuffers {
    std::unique_ptr<char[]> copy = std::make_unique_for_overwrite<char[]>(ComparePiece);
    std::unique_ptr<char[]> source = std::make_unique_for_overwrite<char[]>(ComparePiece);
};

// Reads up to count bytes at offset, as many as the file has there: fewer only at its end.
// -1, with errno, where reading fails.
ssize_t readFully(int fd, char* into, std::size_t count, off_t offset) {
    std::size_t got = 0;
    while (got < count) {
        const ssize_t n = ::pread(fd, into + got, count - got, offset + off_t(got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        got += std::size_t(n);
    }
    return ssize_t(got);
}

} // namespace

ReadBack readBackAndCompare(int copy, int source, const std::function<bool(qint64)>& piece) {
    // Clean pages go at once; a drive whose driver keeps no pages (direct I/O) has none.
    ::posix_fadvise(copy, 0, 0, POSIX_FADV_DONTNEED);
    thread_local CompareBuffers buffers;
    for (off_t at = 0;;) {
        const ssize_t fromCopy = readFully(copy, buffers.copy.get(), ComparePiece, at);
        if (fromCopy < 0)
            return {ReadBack::Found::CopyUnreadable, at, errno};
        const ssize_t fromSource = readFully(source, buffers.source.get(), ComparePiece, at);
        if (fromSource < 0)
            return {ReadBack::Found::SourceUnreadable, at, errno};
        const std::size_t both = std::size_t(std::min(fromCopy, fromSource));
        const auto [copyEnd, sourceEnd] =
            std::mismatch(buffers.copy.get(), buffers.copy.get() + both, buffers.source.get());
        if (copyEnd != buffers.copy.get() + both)
            return {ReadBack::Found::Differs, at + (copyEnd - buffers.copy.get()), 0};
        if (fromCopy < fromSource)
            return {ReadBack::Found::Shorter, at + fromCopy, 0};
        if (fromCopy > fromSource)
            return {ReadBack::Found::Longer, at + fromSource, 0};
        at += fromCopy;
        if (std::size_t(fromCopy) < ComparePiece)
            return {ReadBack::Found::Same, -1, 0};
        if (!piece(qint64(at)))
            return {ReadBack::Found::Stopped, at, 0};
    }
}

} // namespace tarnwick
