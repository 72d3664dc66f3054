#pragma once

#include "core/saved_job.h"

#include <QString>

#include <variant>

namespace tarnwick {

// A job's file that could not be opened or read, in the system's words.
struct UnreadableJobFile {
    QString reason;

    friend bool operator==(const UnreadableJobFile&, const UnreadableJobFile&) = default;
};

// The job that the file at a host path holds; or why it gives none: the file could not be
// read, or its text holds no job (parseJob's error, with its line).
using JobFileContent = std::variant<SavedJob, UnreadableJobFile, JobError>;

JobFileContent readJobFile(const QString& path);

} // namespace tarnwick
