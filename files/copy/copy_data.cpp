#include "files/copy/copy_data.h"
#include "files/copy/copy_pace.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include <unistd.h>

namespace tarnwick {

namespace {

// The buffer of the read and write loop: large enough that a big file moves in few system
// calls, allocated once per thread so that thousands of small copies cost no allocation.
constexpr std::size_t CopyBufferSize = std::size_t(1) << 20;

char* copyBuffer() {
    thread_local const std::unique_ptr<char[]> buffer =
        std::make_unique_for_overwrite<char[]>(CopyBufferSize);
    return buffer.get();
}

bool writeAll(int out, const char* bytes, std::size_t count, off_t* at) {
    for (std::size_t written = 0; written < count;) {
        const ssize_t n = at ? ::pwrite(out, bytes + written, count - written, *at)
                             : ::write(out, bytes + written, count - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += std::size_t(n);
        if (at)
            *at += n;
    }
    return true;
}

// A copy that its run's follower stopped fails with this error.
bool stopped() {
    errno = ECANCELED;
    return false;
}

// Copies through user memory: from the current position of in to its end, or, with at,
// the bytes [*at, to) of in to the same place in out (at moves along).
bool copyThroughMemory(int in, int out, CopyPace& pace, off_t* at = nullptr, off_t to = 0) {
    char* const buffer = copyBuffer();
    std::size_t sincePiece = 0; // bytes since the pace was last told
    pace.begin();
    for (;;) {
        if (at && *at >= to)
            return true;
        const std::size_t piece = std::min(CopyBufferSize, pace.piece());
        const std::size_t wanted = at ? std::min<std::size_t>(piece, std::size_t(to - *at)) : piece;
        const ssize_t count = at ? ::pread(in, buffer, wanted, *at) : ::read(in, buffer, wanted);
        if (count == 0)
            return true;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        off_t outAt = at ? *at : 0;
        if (!writeAll(out, buffer, std::size_t(count), at ? &outAt : nullptr))
            return false;
        if (at)
            *at += count;
        // A piece in all, also from a source that gives less than asked at a time: more
        // may follow.
        sincePiece += std::size_t(count);
        if (sincePiece >= piece) {
            if (!pace.advance(qint64(sincePiece)))
                return stopped();
            sincePiece = 0;
        }
    }
}

// The errors by which copy_file_range says that it cannot copy between these two files
// (another file system, an old kernel, a file system or sandbox without support).
bool copyRangeUnsupported(int error) {
    return error == EXDEV || error == ENOSYS || error == EINVAL || error == EOPNOTSUPP ||
           error == EPERM || error == EBADF || error == ETXTBSY;
}

// Copies the whole source from its current position, as a file without holes.
bool copyWhole(int in, int out, off_t size, bool& kernelCopy, CopyPace& pace) {
    off_t copied = 0;
    if (kernelCopy && std::size_t(size) > pace.piece())
        pace.begin();
    while (kernelCopy) {
        const std::size_t asked = pace.piece();
        const ssize_t count = ::copy_file_range(in, nullptr, out, nullptr, asked, 0);
        if (count > 0) {
            copied += count;
            // The kernel stopped short of what was asked, at the size the open file had:
            // that is its end, and asking again only to hear so would cost a call a file.
            // A file that grew meanwhile was copied past that size and is read on.
            if (size > 0 && copied == size && std::size_t(count) < asked)
                return true;
            if (!pace.advance(count))
                return stopped();
            continue;
        }
        if (count == 0) {
            // Some kernels report the end at once for files that claim a size of 0 but do
            // hold data (/proc, /sys); reading tells them from a truly empty file.
            return copied > 0 || copyThroughMemory(in, out, pace);
        }
        if (errno == EINTR)
            continue;
        if (copied != 0 || !copyRangeUnsupported(errno))
            return false;
        kernelCopy = false;
    }
    return copyThroughMemory(in, out, pace);
}

// Copies the bytes [from, to) of in to the same place in out.
bool copyExtent(int in, int out, off_t from, off_t to, bool& kernelCopy, CopyPace& pace) {
    off_t inAt = from;
    off_t outAt = from;
    while (kernelCopy && inAt < to) {
        const ssize_t count = ::copy_file_range(in, &inAt, out, &outAt,
                                                std::min(std::size_t(to - inAt), pace.piece()), 0);
        if (count > 0) {
            if (inAt < to && !pace.advance(count))
                return stopped();
            continue;
        }
        if (count == 0)
            return true; // the file was cut short meanwhile; the caller finds out
        if (errno == EINTR)
            continue;
        if (inAt != from || !copyRangeUnsupported(errno))
            return false;
        kernelCopy = false;
    }
    return copyThroughMemory(in, out, pace, &inAt, to);
}

// Gives out the size, which ends in a hole: by truncating where the file system allows a
// file to grow that way, else by writing zeros up to it (fusefat).
bool extendTo(int out, off_t size) {
    if (::ftruncate(out, size) == 0)
        return true;
    struct stat now;
    if ((errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS && errno != EINVAL) ||
        ::fstat(out, &now) != 0 || now.st_size > size)
        return false;
    char* const zeros = copyBuffer();
    std::fill_n(zeros, CopyBufferSize, '\0');
    for (off_t at = now.st_size; at < size;) {
        if (!writeAll(out, zeros, std::min<std::size_t>(CopyBufferSize, std::size_t(size - at)),
                      &at))
            return false;
    }
    return true;
}

using Extents = std::vector<std::pair<off_t, off_t>>;

enum class ExtentsFound { Found, Unsupported, Failed };

// The data extents of in, as the file system tells them now.
ExtentsFound findExtents(int in, Extents& extents) {
    extents.clear();
    for (off_t at = 0;;) {
        const off_t data = ::lseek(in, at, SEEK_DATA);
        if (data < 0) {
            if (errno == ENXIO) // no data past at
                return ExtentsFound::Found;
            return at == 0 && (errno == EINVAL || errno == EOPNOTSUPP) ? ExtentsFound::Unsupported
                                                                       : ExtentsFound::Failed;
        }
        const off_t hole = ::lseek(in, data, SEEK_HOLE);
        if (hole < 0)
            return ExtentsFound::Failed;
        extents.emplace_back(data, hole);
        at = hole;
    }
}

enum class SparseCopy { Done, Changed, Unsupported, Failed };

// Copies the data extents of in and gives out the size of in. The extents are looked up
// again at the end: data that appeared where the copy saw a hole means the file was
// written meanwhile, and the copy is not whole.
SparseCopy copySparse(int in, int out, bool& kernelCopy, CopyPace& pace) {
    Extents extents;
    switch (findExtents(in, extents)) {
    case ExtentsFound::Found:
        break;
    case ExtentsFound::Unsupported:
        return SparseCopy::Unsupported;
    case ExtentsFound::Failed:
        return SparseCopy::Failed;
    }
    pace.begin();
    for (const auto& [from, to] : extents) {
        if (!copyExtent(in, out, from, to, kernelCopy, pace))
            return SparseCopy::Failed;
    }
    Extents after;
    struct stat now;
    if (findExtents(in, after) != ExtentsFound::Found || ::fstat(in, &now) != 0)
        return SparseCopy::Failed;
    // Both lists are in the order of the file: each extent now must lie within the last
    // extent seen that starts at or before it.
    for (const auto& [from, to] : after) {
        const auto next = std::upper_bound(
            extents.cbegin(), extents.cend(), from,
            [](off_t start, const std::pair<off_t, off_t>& seen) { return start < seen.first; });
        if (next == extents.cbegin() || std::prev(next)->second < to)
            return SparseCopy::Changed;
    }
    return extendTo(out, now.st_size) ? SparseCopy::Done : SparseCopy::Failed;
}

// Whether the file's blocks hold fewer bytes than its size: then it has holes (or its
// data is inline in its inode, which the extents copy handles as well).
bool hasHoles(const struct stat& source) {
    return source.st_size > 0 && source.st_blocks * 512 < source.st_size;
}

} // namespace

bool copyData(int in, int out, const struct stat& source, bool& kernelCopy, CopyPace& pace) {
    if (hasHoles(source)) {
        switch (copySparse(in, out, kernelCopy, pace)) {
        case SparseCopy::Done:
            return true;
        case SparseCopy::Failed:
            return false;
        case SparseCopy::Changed:
            if (::ftruncate(out, 0) != 0 || ::lseek(out, 0, SEEK_SET) != 0)
                return false;
            break;
        case SparseCopy::Unsupported:
            break;
        }
        if (::lseek(in, 0, SEEK_SET) != 0)
            return false;
    }
    return copyWhole(in, out, source.st_size, kernelCopy, pace);
}

} // namespace tarnwick
