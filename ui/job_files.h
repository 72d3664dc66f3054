#pragma once

#include "core/saved_job.h"

#include <QString>

#include <variant>

namespace tarnwick {

// Where the job dialogs open: the folder "tarnwick/jobs" of the user's configuration
// ($XDG_CONFIG_HOME, ~/.config by default).
QString jobFolder();

// Writes the job to path whole: a failed save leaves the file as it was and no part of the
// new text. Empty when saved, else the message for the user, naming the file and why.
QString saveJobFile(const QString& path, const SavedJob& job);

// The job that the file at path holds, or the message for the user, naming the file, the
// line and what is wrong there.
std::variant<SavedJob, QString> openJobFile(const QString& path);

} // namespace tarnwick
