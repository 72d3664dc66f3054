#pragma once

#include "core/job_notice.h"
#include "core/job_result.h"
#include "files/drives/drive_table.h"

#include <QDateTime>
#include <QString>

#include <optional>

class QTextStream;

namespace tarnwick {

// Now, UTC, to the second: as a result keeps its times.
QDateTime resultTimeNow();

// The label of the backup volume where the backup pivot's drive is not there (its folder
// gone, as a stick's mount point is while it is away): the name of the drive's folder,
// which is the volume's label where the desktop mounts it (/media/ann/STICK), or the
// drive ("d:") where that names nothing. None where the drive is ready.
std::optional<QString> missingVolumeLabel(const DriveTable& table, const QString& backupPivot);

// Keeps the result of a scheduled run of the job named jobName (with the last success
// carried over from the result before it) and, where the run did not succeed, tells the
// person in one desktop notification; where the desktop does not take it, or the result
// cannot be kept, says so on err, which a scheduled run's journal keeps. Blocks for the
// result's syncs and for at most the notification's timeout.
void keepAndTell(const QString& jobName, JobResult result, const std::optional<JobResult>& before,
                 SchedulePeriod period, QTextStream& err);

// Prints the last result kept of a job, named or given by its job file, as its text on
// out; the exit status: 0 where that run succeeded, 1 where it did not or none is kept
// (said on err), 2 where the result cannot be read.
int printLastResult(const QString& nameOrJobFile, QTextStream& out, QTextStream& err);

} // namespace tarnwick
