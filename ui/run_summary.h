#pragma once

#include "core/run_report.h"
#include "run_figures.h"

#include <QString>

namespace tarnwick {

// The sentence that tells what a run did, as a screen reader says it at the run's end:
// "Backup finished: 2 of 2 files copied", or how many were not, with the first one's cause.
QString runSummary(RunKind kind, const RunReport& report);

} // namespace tarnwick
