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

// Reads up to count bytes at offset: what one read gives, which for a regular file is less
// than asked only at its end (the caller makes sure where that matters). -1, with errno,
// where reading fails.
ssize_t readOnce(int fd, char* into, std::size_t count, off_t offset) {
    for (;;) {
        const ssize_t n = ::pread(fd, into, count, offset);
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

// Reads on after got bytes of count, to count or to the end: a read that gave less than the
// other file's may have been cut short rather than have reached the end.
ssize_t readOn(int fd, char* into, ssize_t got, std::size_t count, off_t offset) {
    while (got >= 0 && std::size_t(got) < count) {
        const ssize_t n = readOnce(fd, into + got, count - std::size_t(got), offset + got);
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        got += n;
    }
    return got;
}

} // namespace

void askForReadBack(int copy, qint64 bytes) {
    // Clean pages go at once; a drive whose driver keeps no pages (direct I/O) has none.
    ::posix_fadvise(copy, 0, 0, POSIX_FADV_DONTNEED);
    if (bytes > 0)
        ::posix_fadvise(copy, 0, off_t(bytes), POSIX_FADV_WILLNEED);
}

ReadBack readBackAndCompare(int copy, int source, qint64 expected,
                            const std::function<bool(qint64)>& piece) {
    askForReadBack(copy, 0);
    return compareReadBack(copy, source, expected, piece);
}

ReadBack compareReadBack(int copy, int source, qint64 expected,
                         const std::function<bool(qint64)>& piece) {
    thread_local CompareBuffers buffers;
    for (off_t at = 0;;) {
        // Up to a byte past the end expected, so that a file that ends there says so in the
        // same read: a small file costs one read of each.
        const std::size_t want = at <= expected && expected - at < qint64(ComparePiece)
                                     ? std::size_t(expected - at + 1)
                                     : ComparePiece;
        ssize_t fromCopy = readOnce(copy, buffers.copy.get(), want, at);
        if (fromCopy < 0)
            return {ReadBack::Found::CopyUnreadable, at, errno};
        ssize_t fromSource = readOnce(source, buffers.source.get(), want, at);
        if (fromSource < 0)
            return {ReadBack::Found::SourceUnreadable, at, errno};
        // A read that gave less than asked ends its file where that is the end expected;
        // elsewhere it may have been cut short, and the file is read on to be sure.
        const bool endExpected = at + fromCopy == expected && at + fromSource == expected;
        if (!endExpected && (std::size_t(fromCopy) < want || std::size_t(fromSource) < want)) {
            fromCopy = readOn(copy, buffers.copy.get(), fromCopy, want, at);
            if (fromCopy < 0)
                return {ReadBack::Found::CopyUnreadable, at, errno};
            fromSource = readOn(source, buffers.source.get(), fromSource, want, at);
            if (fromSource < 0)
                return {ReadBack::Found::SourceUnreadable, at, errno};
        }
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
        if (std::size_t(fromCopy) < want)
            return {ReadBack::Found::Same, -1, 0};
        if (!piece(qint64(at)))
            return {ReadBack::Found::Stopped, at, 0};
    }
}

} // namespace tarnwick
