#pragma once

#include "core/job_notice.h"

#include <QString>

#include <optional>

namespace tarnwick {

// The names and texts of the systemd user units that run a saved job without the person.
// Pure text: no file, no bus; any thread.

// A text as systemd-escape prints it, fit to be a unit's instance: "/" becomes "-", and
// "-", "\", a leading "." and every byte of the UTF-8 text that is not a letter, a digit,
// ":", "_" or "." becomes "\xNN" (two lower-case hex digits). "Work files" is
// "Work\x20files". %I in a unit undoes it.
QString escapeUnitText(const QString& text);

// A path as `systemd-escape --path` prints it, the name of the mount unit of a mount
// point: slashes in a row count as one, "." components and the slashes at both ends go,
// "/" alone is "-", and the rest is escaped as escapeUnitText does ("/media/ann/STICK" is
// "media-ann-STICK"). None for a path with a ".." component, which systemd refuses too.
std::optional<QString> escapeUnitPath(const QString& path);

// The units of the saved job NAME ($XDG_CONFIG_HOME/tarnwick/jobs/NAME.job), instances of
// the installed templates, the name escaped as escapeUnitText does:
//   tarnwick-batch@NAME.timer          daily (tarnwick-batch@NAME.service runs it)
//   tarnwick-batch-weekly@NAME.timer   weekly (tarnwick-batch-weekly@NAME.service)
//   tarnwick-batch-plugged@NAME.service  a unit of the job's own, which the Schedule window
//                                      writes into the user's unit folder: the job's run
//                                      when its backup drive is mounted
QString dailyTimerName(const QString& jobName);
QString weeklyTimerName(const QString& jobName);
QString timerName(const QString& jobName, SchedulePeriod period);
QString pluggedUnitName(const QString& jobName);

// Whether a unit name is one systemd takes by its length (at most 255 bytes): a job name
// long enough, once escaped, to overflow it cannot be scheduled.
bool unitNameFits(const QString& unitName);

// What the job's "when plugged in" unit says: After= and WantedBy= the mount unit of the
// folder where the backup volume is mounted now (mountUnit, "media-ann-STICK.mount"), so
// that the manager starts it once the volume is mounted there; it runs batchProgram (an
// absolute path) with
//   --job "%E/tarnwick/jobs/%I.job" --scheduled PERIOD --if-older
// so that a drive plugged in soon after a run does not run the job again.
QString pluggedUnitText(const QString& mountUnit, const QString& batchProgram,
                        SchedulePeriod period);

} // namespace tarnwick
