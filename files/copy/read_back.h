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

// Starts reading copy back: drops its pages from the page cache, so that what is compared
// is what the drive gives back, and asks the drive for its first bytes (up to bytes) at once
// with POSIX_FADV_WILLNEED, which starts the reads and returns. The copies of a group asked
// for one after the other are then read from the drive together while the first is compared.
// Its writes must be on the drive (synced), since the kernel keeps pages that are not. A file
// system that has no other place for a file's bytes than memory (tmpfs) keeps the same pages.
void askForReadBack(int copy, qint64 bytes);

// Reads copy back from its drive, from its start, and compares it with source, read from its
// start. Its pages must have been dropped (askForReadBack), or what is compared is the
// page cache. expected is the size both should have (the source's when it was copied): files
// that end there are read to their end with one read each, and a file of another size is
// still found out, at the cost of a read more. piece is told the bytes compared so far after
// each piece, and says whether to go on.
ReadBack compareReadBack(int copy, int source, qint64 expected,
                         const std::function<bool(qint64)>& piece);

// Both of the above, for one copy on its own: its pages dropped, nothing asked for ahead.
ReadBack readBackAndCompare(int copy, int source, qint64 expected,
                            const std::function<bool(qint64)>& piece);

} // namespace tarnwick
