#pragma once

#include "batch_command.h"
#include "batch_options.h"
#include "core/backup_state.h"
#include "core/job_result.h"
#include "files/drives/drive_table.h"
#include "files/job_volumes.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

class QIODevice;
class QTextStream;

namespace tarnwick {

// What the command line asks for: its options over those of the saved job it names, the
// files it names and lists, or else the job's, and its pivots as path texts.
struct BatchRequest {
    DriveTable table;
    QStringList files;
    QString sourcePivot;
    QString backupPivot;
    QString extension;
    OverwriteChoice overwrite = OverwriteChoice::No;
    bool verify = false;
};

// Why the command line gives no run, said on err already: a usage error (a job or a list
// that cannot be read, a pivot on no drive), or a job whose pivot's volume is not plugged
// in (kept as the value it is, for whoever tells the person) or cannot be reached, which
// is no usage error: the run fails as one that copied nothing. A scheduled run keeps how it
// ended (end: JobMissing, JobUnreadable, also for a job's text that holds no job,
// VolumeMissing or StartFailed) and the cause in plain words.
struct RefusedRequest {
    BatchExitStatus status = UsageError;
    RunEnd end = RunEnd::StartFailed;
    QString cause;
    std::optional<VolumeMissing> missingVolume;
};

// The request of the options, over the drive table that TARNWICK_DRIVES gives, the job's
// pivots found on their volumes where they are mounted now (resolvePivotVolumes; a pivot
// given on the command line takes the place of the job's and of its volume); or why there
// is none. Standard input is read only for "--list -".
std::variant<BatchRequest, RefusedRequest> readRequest(const BatchOptions& options,
                                                       QIODevice& standardInput, QTextStream& err);

// A path text already names its drive; anything else is a host path, relative ones taken
// from the working directory. None where it lies on no drive.
std::optional<QString> toPathText(const DriveTable& table, const QString& argument);

} // namespace tarnwick
