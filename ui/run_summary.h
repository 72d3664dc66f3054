#pragma once

#include "core/run_report.h"
#include "run_figures.h"

#include <QString>

namespace tarnwick {

// The sentence that tells what a run did, as a screen reader says it at the run's end:
// "Backup finished: 2 of 2 files copied", or how many were not, with the first one's cause.
QString runSummary(RunKind kind, const RunReport& report);

// Why an entry that a run did not copy (or, in a check, found not the same) stands as it
// does, in a few words: "a backup stands there and overwriting is off".
QString entryCause(RunKind kind, const EntryReport& entry);

} // namespace tarnwick
