#pragma once

#include "core/run_tally.h"

#include <QString>

#include <optional>

namespace tarnwick {

// What a run does: copies files to their backups, or backups back to their files, or
// checks the backups against their files without copying.
enum class RunKind { Backup, Restore, Check };

// How far a run is, as the status bar shows it.
struct RunFigures {
    RunKind kind = RunKind::Backup;
    RunTally tally;
    std::optional<double> bytesPerSecond; // once the rate is steady
    bool stopping = false;                // Stop was asked for; the run is ending
    bool stopped = false;                 // the run ended at the user's Stop

    // The status bar's text: files, bytes, rate and time left where known, and the file; or
    // what of the copies being read back has been compared.
    QString text() const;
};

} // namespace tarnwick
