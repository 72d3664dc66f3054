#pragma once

#include <QString>
#include <QtGlobal>

namespace tarnwick {

// What a backup run tells whoever follows it (the windows, tarnwick-batch), and the one
// thing it asks of them: whether to stop. Everything is called on the run's own thread,
// which in the windows is not the window thread: a follower there hands the figures over
// and keeps each call cheap. The follower is asked often (between entries and between the
// pieces of a big file) and told while the run waits for a drive. A wait for a drive is
// not stopped: what it waits for is the durability of copies already made.
class RunProgress {
public:
    virtual ~RunProgress() = default;

    // Whether the follower shows bytes: only then does the run count what its entries'
    // files hold before it starts, which costs a look at each file.
    virtual bool wantsBytes() const { return false; }
    // A run of this many entries starts; bytes is what their files held when counted, or
    // -1 where they were not.
    virtual void runStarted(qsizetype entries, qint64 bytes) = 0;
    // The run turns to the file of an entry; bytes is its size as counted, or -1.
    virtual void fileStarted(const QString& source, qint64 bytes) = 0;
    // More of the current file's bytes were written.
    virtual void bytesWritten(qint64 bytes) = 0;
    // An entry is done, whatever came of it; done entries of the run so far.
    virtual void entryDone(qsizetype done) = 0;
    // Every entry reached is done; the run waits until the backup drive holds its copies.
    virtual void writingToDrive() = 0;
    // While the run waits for a drive: called every tenth of a second or so.
    virtual void stillWaiting() = 0;
    // Copies (or, in a check, backups) are being read back from the backup drive and
    // compared with their files: bytes of total so far. Called while the run waits for that,
    // in place of stillWaiting, and between the pieces of a big file. The follower may stop
    // it: what was not read back to its end is not taken as a backup.
    virtual void verifying(qint64 bytes, qint64 total) = 0;
    // Whether the follower asks the run to stop. A run that is asked ends as if the
    // entries not yet done had not been reached: the copy being written is discarded, and
    // the copies already written are still made durable and named.
    virtual bool stopRequested() = 0;
};

} // namespace tarnwick
