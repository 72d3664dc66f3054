#pragma once

#include <QtGlobal>

#include <functional>

namespace tarnwick {

// What reading a copy back from its drive found, against its source.
struct ReadBack {
    enum class Found {
        Same,             // byte for byte, to the same end
        Differs,          // other bytes from at on
        Shorter,          // the copy ends at at, before the source does
        Longer,           // the copy goes on at at, past the source's end
        CopyUnreadable,   // reading the copy failed: error
        SourceUnreadable, // reading the source failed: error
        Stopped,          // the caller asked to stop
    };
    Found found = Found::Same;
    qint64 at = -1;
    int error = 0;
};

// Reads copy back from its drive, from its start, and compares it with source, read from its
// start. The copy's pages are dropped from the page cache first, so that what is compared
// is what the drive gives back: its writes must be on the drive (synced), since the kernel
// keeps pages that are not. A file system that has no other place for a file's bytes than
// memory (tmpfs) gives back the same pages. expected is the size both should have (the
// source's when it was copied): files that end there are read to their end with one read
// each, and a file of another size is still found out, at the cost of a read more. piece is
// told the bytes compared so far after each piece, and says whether to go on.
ReadBack readBackAndCompare(int copy, int source, qint64 expected,
                            const std::function<bool(qint64)>& piece);

} // namespace tarnwick
