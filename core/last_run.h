#pragma once

#include "job_result.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace tarnwick {

// What a person reads of a job's last run. Pure text: no file, no clock; any thread. The
// zone is the one a person lives in (the system's, in the windows), given so that the
// words do not depend on where they are tested.

// A time as a person reads it, in English as the rest of the program's words, in that
// zone, to the minute: "Monday 14 December 2026 02:00".
QString shownRunTime(const QDateTime& time, const QTimeZone& zone);

// The Schedule window's line of a job's last result (none: none is kept):
//   "Last run: none yet"
//   "Last run: Monday 14 December 2026 02:00 — 12 copied, 30 current, 0 not copied"
//   "Last run: … — 12 copied, 30 current, 2 not copied: the file may not be read"
//   "Last run: … — stopped: 3 copied, 0 current, 5 not copied: …"
//   "Last run: … — could not start: STICK is not plugged in"
// and, where that run did not succeed, when the last one did:
//   "…; last success: Sunday 13 December 2026 02:00" or "…; no run has succeeded yet".
// Labels are shown by ShownName.
QString lastRunText(const std::optional<JobResult>& result, const QTimeZone& zone);

} // namespace tarnwick
