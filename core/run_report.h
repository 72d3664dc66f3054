#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

namespace tarnwick {

// What came of one entry of a run.
enum class EntryOutcome {
    NotReached,   // the run was stopped before the entry was done
    Copied,       // its backup is on the drive
    Kept,         // a backup existed and overwriting was off
    Current,      // its backup matched it, and only changed files were copied
    OutsidePivot, // it lies outside the source pivot, or its backup would leave the backup pivot
    Failed,       // no backup was made (in a check: its backup is not its file's copy); the cause
                  // says why
    Same,         // a check read its backup back from the drive, and it is its file's copy
};

struct EntryReport {
    EntryOutcome outcome = EntryOutcome::NotReached;
    QString cause; // for Failed: why, in plain words, without a closing full stop
    // For Kept: the backup kept is the one this run made for the same file, listed before
    // (a file listed twice), so the file is backed up although this entry copied nothing.
    bool keptThisRunsBackup = false;

    // Whether a backup of the file's contents now stands on the drive: copied, current, or
    // kept as this run made it.
    bool backedUp() const {
        return outcome == EntryOutcome::Copied || outcome == EntryOutcome::Current ||
               (outcome == EntryOutcome::Kept && keptThisRunsBackup);
    }
};

// What a run did, entry by entry, in the order of the selection when the run started (the
// run then removes the entries it copied).
struct RunReport {
    QList<EntryReport> entries;
    bool stopped = false;

    qsizetype count(EntryOutcome outcome) const {
        qsizetype n = 0;
        for (const EntryReport& entry : entries)
            n += entry.outcome == outcome;
        return n;
    }
};

} // namespace tarnwick
