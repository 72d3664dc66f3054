/*
 * Turns parsed batch options into either a BatchRequest or a RefusedRequest. readRequest builds
 * the drive table from the environment, reads the named saved job through readSavedJob and finds
 * its pivots' volumes, then appends each list read by readList to the files, converts both pivots
 * with toPathText and lays the command-line choices over the job's. Every refusal is written to
 * err before it is returned, so a caller only carries the RefusedRequest on. Without a job, a
 * default SavedJob supplies the values, with the first of BackupExtensions as its extension.
 */
#include "batch_request.h"

#include "core/backup_extensions.h"
#include "core/path_text.h"
#include "core/saved_job.h"
#include "core/shown_name.h"
#include "files/job_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace tarnwick {

namespace {

// Appends each non-blank line of the named list, or of standard input where the name is "-", to
// files. It returns false, with *error set, only where the file cannot be opened.
bool readList(const QString& name, QIODevice& standardInput, QStringList& files, QString* error) {
    QFile file;
    QIODevice* device = &standardInput;
    if (name != u"-") {
        file.setFileName(name);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            *error = QStringLiteral("cannot read the list %1: %2")
                         .arg(ShownName(name), file.errorString());
            return false;
        }
        device = &file;
    }
    const QByteArray text = device->readAll();
    // Counting newlines gives an upper bound on the lines, plus one for a last line without '\n'.
    files.reserve(files.size() + text.count('\n') + 1);
    for (qsizetype start = 0; start < text.size();) {
        qsizetype end = text.indexOf('\n', start);
        // A last line with no '\n' ends at the text's end; start then passes text.size() and the
        // loop stops.
        if (end < 0)
            end = text.size();
        // A line that is not UTF-8 keeps its bytes: it is shown so, and names no file.
        QString line = TextOfBytes(QByteArrayView(text).sliced(start, end - start));
        // Every '\r' is dropped, so CRLF lists give the same names.
        line.remove(u'\r');
        // Only the blank test uses the trimmed text: a kept line keeps its leading and trailing
        // spaces.
        if (!line.trimmed().isEmpty())
            files.append(line);
        start = end + 1;
    }
    return true;
}

// The job that --job names, or none after a fault, which is said on err as
// "FILE:LINE: what", or "FILE: what" where it is about the whole text.
std::optional<SavedJob> readSavedJob(const QString& name, QTextStream& err, RefusedRequest& fault) {
    JobFileContent content = readJobFile(name);
    if (const auto* unreadable = std::get_if<UnreadableJobFile>(&content)) {
        err << "tarnwick-batch: cannot read the job " << ShownName(name) << ": "
            << unreadable->reason << '\n';
        // A dangling symlink is not "existing" to QFileInfo but is still there, so it counts as
        // unreadable, not gone.
        const bool gone = !QFileInfo::exists(name) && !QFileInfo(name).isSymLink();
        fault = {UsageError, gone ? RunEnd::JobMissing : RunEnd::JobUnreadable,
                 gone ? QStringLiteral("its job file %1 is gone").arg(ShownName(name))
                      : QStringLiteral("its job file %1 cannot be read: %2")
                            .arg(ShownName(name), unreadable->reason),
                 std::nullopt};
        return std::nullopt;
    }
    if (const JobError* error = std::get_if<JobError>(&content)) {
        err << "tarnwick-batch: " << ShownName(name);
        if (error->line > 0)
            err << ':' << error->line;
        err << ": " << error->text << '\n';
        fault = {UsageError, RunEnd::JobUnreadable,
                 error->line > 0
                     ? QStringLiteral("its job file %1, line %2: %3")
                           .arg(ShownName(name), QString::number(error->line), error->text)
                     : QStringLiteral("its job file %1: %2").arg(ShownName(name), error->text),
                 std::nullopt};
        return std::nullopt;
    }
    return std::get<SavedJob>(std::move(content));
}

} // namespace

std::variant<BatchRequest, RefusedRequest> readRequest(const BatchOptions& options,
                                                       QIODevice& standardInput, QTextStream& err) {
    QString warning;
    BatchRequest request{
        DriveTable::fromEnvironment(&warning), options.files, {}, {}, {}, {}, false};
    if (!warning.isEmpty())
        err << "tarnwick-batch: " << warning << '\n';
    SavedJob saved;
    saved.extension = BackupExtensions.front().toString();
    if (options.savedJob) {
        RefusedRequest fault;
        std::optional<SavedJob> job = readSavedJob(*options.savedJob, err, fault);
        if (!job)
            return fault;
        // A pivot given on the command line is not the job's: neither is its volume.
        if (options.sourcePivot)
            job->sourceVolume.reset();
        if (options.backupPivot)
            job->backupVolume.reset();
        // Volumes are matched against what is mounted at this moment, so the same job can resolve
        // differently on another run.
        ResolvedJob resolved = resolvePivotVolumes(*job, request.table, MountedVolumes::current());
        if (const auto* missing = std::get_if<VolumeMissing>(&resolved)) {
            err << "tarnwick-batch: " << volumeMissingText(*missing) << '\n';
            // A missing or unreachable volume is no usage error: it exits as SomeNotCopied, and
            // the missing volume is kept for whoever tells the person.
            return RefusedRequest{SomeNotCopied, RunEnd::VolumeMissing, volumeMissingText(*missing),
                                  *missing};
        }
        if (const auto* unreachable = std::get_if<VolumeUnreachable>(&resolved)) {
            err << "tarnwick-batch: " << unreachable->text << '\n';
            return RefusedRequest{SomeNotCopied, RunEnd::StartFailed, unreachable->text,
                                  std::nullopt};
        }
        saved = std::get<SavedJob>(std::move(resolved));
    }
    // Files named or listed take the place of the job's.
    if (options.files.isEmpty() && options.listFiles.isEmpty())
        request.files = saved.files;
    QString error;
    for (const QString& list : options.listFiles) {
        if (!readList(list, standardInput, request.files, &error)) {
            err << "tarnwick-batch: " << error << '\n';
            return RefusedRequest{UsageError, RunEnd::StartFailed, error, std::nullopt};
        }
    }
    // Each pair points at the request field to fill and the text to convert, the command line's
    // value winning over the job's.
    for (const auto& [pivot, given] :
         {std::pair{&request.sourcePivot, options.sourcePivot.value_or(saved.sourcePivot)},
          std::pair{&request.backupPivot, options.backupPivot.value_or(saved.backupPivot)}}) {
        const std::optional<QString> text = toPathText(request.table, given);
        if (!text) {
            err << "tarnwick-batch: " << ShownName(given) << " lies on no drive\n";
            return RefusedRequest{UsageError, RunEnd::StartFailed,
                                  QStringLiteral("%1 lies on no drive").arg(ShownName(given)),
                                  std::nullopt};
        }
        *pivot = *text;
    }
    // Each choice left unset on the command line falls back to the job's, or to the default
    // SavedJob's without a job.
    request.extension = options.extension.value_or(saved.extension);
    request.overwrite = options.overwrite.value_or(saved.overwrite);
    request.verify = options.verify.value_or(saved.verify);
    return request;
}

// Checks run in order: non-UTF-8 text is refused, text that already names a drive is returned
// unchanged, empty text is refused, and anything else is taken as a host path. For example, with
// the working directory /home/x, "../y" becomes /home/y before the table maps it to a drive.
std::optional<QString> toPathText(const DriveTable& table, const QString& argument) {
    if (!IsWholeText(argument))
        return std::nullopt; // bytes that are not UTF-8, which no host name holds
    if (IsBareDrive(argument) || IsRooted(argument))
        return argument;
    // An empty pivot that passes the two tests above is refused here, which readRequest reports as
    // lying on no drive.
    if (argument.isEmpty())
        return std::nullopt;
    return table.pathTextForHostPath(QDir::cleanPath(QDir::current().absoluteFilePath(argument)));
}

} // namespace tarnwick
