#pragma once

#include "core/saved_job.h"
#include "files/drives/drive_table.h"

#include <QString>

#include <variant>

namespace tarnwick {

// Where the job dialogs open: the folder "tarnwick/jobs" of the user's configuration
// ($XDG_CONFIG_HOME, ~/.config by default).
QString jobFolder();

// Writes the job to path whole, with the volumes its pivots lie on now over the drives
// (withPivotVolumes): a failed save leaves the file as it was and no part of the new text.
// Empty when saved, else the message for the user, naming the file and why.
QString saveJobFile(const QString& path, const SavedJob& job, const DriveTable& drives);

// The job that the file at path holds, its pivots found on their volumes where they are
// mounted now (resolvePivotVolumes); or the message for the user, naming the file, the
// line and what is wrong there, or the drive that is not plugged in.
std::variant<SavedJob, QString> openJobFile(const QString& path, const DriveTable& drives);

} // namespace tarnwick
