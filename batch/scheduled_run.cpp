/*
 * Helpers for scheduled runs and for reading their kept results back. resultTimeNow gives the
 * whole-second UTC time that results keep, missingVolumeLabel names an absent backup volume,
 * keepAndTell writes the result file and shows a desktop notice where noticeOfRun gives one, and
 * printLastResult reads the file back and turns it into an exit status.
 */
#include "scheduled_run.h"

#include "batch_command.h"
#include "core/shown_name.h"
#include "desktop/desktop_notifications.h"
#include "files/job_result_file.h"

#include <QFileInfo>
#include <QTextStream>

namespace tarnwick {

QDateTime resultTimeNow() {
    // Going through whole seconds drops the milliseconds, so the time equals one read back from a
    // kept result.
    return QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);
}

std::optional<QString> missingVolumeLabel(const DriveTable& table, const QString& backupPivot) {
    if (backupPivot.isEmpty())
        return std::nullopt;
    // The pivot's first character is its drive letter, lower-cased before the table is asked about
    // it.
    const QChar letter = backupPivot.front().toLower();
    if (table.isReady(letter))
        return std::nullopt;
    const std::optional<QString> folder = table.hostFolder(letter);
    const QString name = folder ? QFileInfo(*folder).fileName() : QString();
    // For example, a host folder ending in STICK gives "STICK"; with no folder, or an empty name,
    // drive d gives "d:".
    return name.isEmpty() ? QString(letter) + u':' : name;
}

void keepAndTell(const QString& jobName, JobResult result, const std::optional<JobResult>& before,
                 SchedulePeriod period, QTextStream& err) {
    // The last success is carried over before writing, so the kept file and the notice see the
    // same result.
    result = followingResult(std::move(result), before);
    const QString path = jobResultPath(jobName);
    // A failed write is only reported; the notice is still raised.
    if (const QString error = writeJobResultFile(path, result); !error.isEmpty())
        err << "tarnwick-batch: the result could not be kept in " << ShownName(path) << ": "
            << error << '\n';
    const std::optional<JobNotice> notice = noticeOfRun(jobName, result, period, result.ended);
    if (!notice)
        return;
    // Flushed first: a notification service that is slow to answer still leaves the log.
    err.flush();
    // Where the desktop does not take the notice, its summary and body go to err so the journal
    // still holds them.
    if (const QString error = showDesktopNotification(*notice); !error.isEmpty())
        err << "tarnwick-batch: " << notice->summary << ". " << notice->body
            << "\ntarnwick-batch: not shown on the desktop: " << error << '\n';
    err.flush();
}

int printLastResult(const QString& nameOrJobFile, QTextStream& out, QTextStream& err) {
    const QString name = jobNameOf(nameOrJobFile);
    const QString path = jobResultPath(name);
    JobResultFileContent content = readJobResultFile(path);
    if (std::holds_alternative<NoJobResult>(content)) {
        err << "tarnwick-batch: no result is kept of the job " << ShownName(name) << '\n';
        // A job with no kept result exits as SomeNotCopied, not as a usage error.
        return SomeNotCopied;
    }
    if (const auto* unreadable = std::get_if<UnreadableJobResult>(&content)) {
        err << "tarnwick-batch: cannot read " << ShownName(path) << ": " << unreadable->reason
            << '\n';
        return UsageError;
    }
    if (const auto* error = std::get_if<JobResultError>(&content)) {
        err << "tarnwick-batch: " << ShownName(path);
        if (error->line > 0)
            err << ':' << error->line;
        err << ": " << error->text << '\n';
        return UsageError;
    }
    const JobResult& result = std::get<JobResult>(content);
    out << QString::fromUtf8(jobResultText(result));
    out.flush();
    // The exit status follows the kept run: AllCopied only where it succeeded.
    return result.succeeded() ? AllCopied : SomeNotCopied;
}

} // namespace tarnwick
