#pragma once

#include "batch_options.h"
#include "core/backup_state.h"
#include "core/job_result.h"
#include "files/drives/drive_table.h"

#include <QString>
#include <QStringList>

#include <optional>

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

// Why a request could not be read, as a scheduled run keeps it: JobMissing, JobUnreadable
// (also a job's text that holds no job) or StartFailed, and the cause in plain words.
struct RequestFault {
    RunEnd end = RunEnd::StartFailed;
    QString cause;
};

// The request of the options, over the drive table that TARNWICK_DRIVES gives; none after a
// fault (a job or a list that cannot be read, a pivot on no drive), which is said on err,
// and kept in *fault where one is given. Standard input is read only for "--list -".
std::optional<BatchRequest> readRequest(const BatchOptions& options, QIODevice& standardInput,
                                        QTextStream& err, RequestFault* fault = nullptr);

// A path text already names its drive; anything else is a host path, relative ones taken
// from the working directory. None where it lies on no drive.
std::optional<QString> toPathText(const DriveTable& table, const QString& argument);

} // namespace tarnwick
