#pragma once

#include "backup_state.h"
#include "backup_target.h"
#include "run_progress.h"

#include <QList>

#include <optional>

namespace tarnwick {

// What an entry of a run came to, as the walk through the entries needs to know it.
enum class EntryStep {
    Done,    // the entry is done, whatever became of it
    Stopped, // the follower stopped the run during the entry: it counts as not reached
};

// How far a walk through a run's entries got.
struct WalkEnd {
    qsizetype reached = 0; // the entries done, from the first on
    bool stopped = false;  // the follower stopped the run before the rest
};

// How every run (a backup, a restore, a check) goes through its entries, in their order:
// it asks the follower whether to stop before each entry, tells it of each entry's file
// (with its bytes, -1 where they are not counted) and of each entry done, and derives each
// entry's target by the rule. Entries of one folder follow each other, so the folder's
// texts are taken from the target of the entry before (thousands of entries, few folders).
//
// doEntry(i, target) does entry i; target is none where the rule takes no file of the
// entry's name or the entry lies outside the rule's source pivot.
template <typename DoEntry>
WalkEnd WalkEntries(const QList<SelectionEntry>& entries, const TargetRule& rule,
                    RunProgress& progress, const QList<qint64>& sizes, DoEntry doEntry) {
    WalkEnd end;
    std::optional<BackupTarget> target; // of the entry before, until the next is derived
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (progress.stopRequested()) {
            end.stopped = true;
            break;
        }
        const SelectionEntry& entry = entries[i];
        progress.fileStarted(entry.fullPath(), i < sizes.size() ? sizes[i] : -1);
        const bool sameFolder = target && i > 0 && entries[i - 1].FolderPath == entry.FolderPath;
        target = rule.takesName(entry.FileName)
                     ? rule.derive(entry, sameFolder ? &*target : nullptr)
                     : std::nullopt;
        if (doEntry(i, std::as_const(target)) == EntryStep::Stopped) {
            end.stopped = true;
            break;
        }
        progress.entryDone(i + 1);
        end.reached = i + 1;
    }
    return end;
}

} // namespace tarnwick
