/*
 * Saves and opens job files and turns each failure into a two-line message that names the file. A
 * save records the volumes the pivots lie on, checks that the text parses back, and only then
 * writes the whole file. An open reads and parses the file, then finds the pivots on the volumes
 * mounted now.
 */
#include "job_files.h"

#include "files/job_file.h"
#include "files/job_volumes.h"
#include "files/whole_file.h"

#include <QDir>
#include <QStandardPaths>

namespace tarnwick {

namespace {

// The system's words end a sentence of the message.
QString sentence(const QString& text) {
    // "Permission denied" becomes "Permission denied.", a reason already ending in a full stop is
    // left unchanged, and an empty reason becomes ".".
    return text.endsWith(u'.') ? text : text + u'.';
}

QString notSaved(const QString& path, const QString& reason) {
    return QStringLiteral("The job could not be saved.\r\n") + QDir::toNativeSeparators(path) +
           QStringLiteral(": ") + sentence(reason);
}

QString notOpened(const QString& path, int line, const QString& reason) {
    QString where = QDir::toNativeSeparators(path);
    // A line of 0 means no line is known, as for an unreadable file or a volume problem, so only
    // the path is named.
    if (line > 0)
        where += QStringLiteral(", line %1").arg(line);
    return QStringLiteral("The job could not be opened.\r\n") + where + QStringLiteral(": ") +
           sentence(reason);
}

} // namespace

QString jobFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/tarnwick/jobs");
}

QString saveJobFile(const QString& path, const SavedJob& job, const DriveTable& drives) {
    // MountedVolumes::current() is read at save time, so the recorded volumes are those mounted
    // when the user saves.
    const QByteArray text = jobText(withPivotVolumes(job, drives, MountedVolumes::current()));
    // A name that no job text can carry (a control character in it) would come back as
    // another job or none: it is refused before anything is written.
    const std::variant<SavedJob, JobError> readBack = parseJob(text);
    if (const auto* error = std::get_if<JobError>(&readBack))
        return notSaved(path, error->text);
    if (const QString error = writeFileWhole(path, text); !error.isEmpty())
        return notSaved(path, error);
    return QString();
}

std::variant<SavedJob, QString> openJobFile(const QString& path, const DriveTable& drives) {
    JobFileContent content = readJobFile(path);
    if (const auto* unreadable = std::get_if<UnreadableJobFile>(&content))
        return notOpened(path, 0, unreadable->reason);
    if (const auto* error = std::get_if<JobError>(&content))
        return notOpened(path, error->line, error->text);
    ResolvedJob resolved =
        resolvePivotVolumes(std::get<SavedJob>(content), drives, MountedVolumes::current());
    if (const auto* missing = std::get_if<VolumeMissing>(&resolved))
        return notOpened(path, 0, volumeMissingText(*missing));
    if (const auto* unreachable = std::get_if<VolumeUnreachable>(&resolved))
        return notOpened(path, 0, unreachable->text);
    return std::get<SavedJob>(std::move(resolved));
}

} // namespace tarnwick
