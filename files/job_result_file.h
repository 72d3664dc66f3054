#pragma once

#include "core/job_result.h"

#include <QString>

#include <optional>
#include <variant>

namespace tarnwick {

// Where the jobs' last results are kept: the folder "tarnwick" of the user's state
// ($XDG_STATE_HOME, ~/.local/state by default), a file NAME.result a job.
QString jobResultFolder();

// A job's name, which its result is kept by: its job file's base name ("Work" of
// ".../jobs/Work.job"). A text with no "/" that does not end in ".job" is taken as the
// name itself.
QString jobNameOf(const QString& nameOrJobFile);

// The host path of the result of the job of that name.
QString jobResultPath(const QString& jobName);

// No result is kept: the job never ran on its schedule.
struct NoJobResult {
    friend bool operator==(const NoJobResult&, const NoJobResult&) = default;
};

// A result's file that could not be read, in the system's words.
struct UnreadableJobResult {
    QString reason;

    friend bool operator==(const UnreadableJobResult&, const UnreadableJobResult&) = default;
};

using JobResultFileContent =
    std::variant<JobResult, NoJobResult, UnreadableJobResult, JobResultError>;

// The result kept at a host path, or why there is none.
JobResultFileContent readJobResultFile(const QString& path);

// The result kept at a host path where one reads; none otherwise (a result that is gone or
// spoilt only loses what it carried over: the last success).
std::optional<JobResult> keptJobResult(const QString& path);

// Writes the result to a host path whole (files/whole_file.h), making its folder where
// there is none. Empty when written, else why not in the system's words. Blocks for the
// syncs.
QString writeJobResultFile(const QString& path, const JobResult& result);

} // namespace tarnwick
