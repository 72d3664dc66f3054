/*
 * Decides when a scheduled job is due and writes the notice for a run that did not succeed: a
 * summary line, plus a body that says what to do for each RunEnd. Causes from elsewhere are made
 * into sentences. When the last success is more than two periods old, or there never was one, a
 * reminder of the time since is appended.
 */
#include "job_notice.h"

#include "shown_name.h"

namespace tarnwick {

namespace {

// "1 file" for one and "%1 files" otherwise, so 0 gives "0 files".
QString filesText(qsizetype count) {
    return count == 1 ? QStringLiteral("1 file") : QStringLiteral("%1 files").arg(count);
}

// A cause ends the sentence it is put in.
QString causeSentence(const QString& text) {
    // A cause that already ends in a full stop is left as is, so the stop is never doubled.
    return text.endsWith(u'.') ? text : text + u'.';
}

// A cause that opens the body: its first letter in capitals, as a sentence starts.
QString openingSentence(const QString& text) {
    QString sentence = causeSentence(text);
    // Only a lowercase first letter changes: "the drive is full" becomes "The drive is full.".
    if (!sentence.isEmpty() && sentence.front().isLower())
        sentence.front() = sentence.front().toUpper();
    return sentence;
}

QString reminderText(const QString& job, const JobResult& result, const QDateTime& now) {
    if (!result.lastSuccess)
        return QStringLiteral("No run of %1 has succeeded yet.").arg(job);
    // Whole days only, cut down: 47 hours count as 1 day.
    const qint64 days = daysBetween(*result.lastSuccess, now);
    return QStringLiteral("The last backup of %1 that succeeded was %2 days ago.")
        .arg(job, QString::number(days));
}

} // namespace

std::chrono::seconds periodLength(SchedulePeriod period) {
    // Any period but Weekly counts as one day.
    return period == SchedulePeriod::Weekly ? std::chrono::days(7) : std::chrono::days(1);
}

qint64 daysBetween(const QDateTime& from, const QDateTime& now) {
    // Integer division drops the partial day, and toward zero for a negative span.
    return from.secsTo(now) / (24 * 60 * 60);
}

QString periodWord(SchedulePeriod period) {
    return period == SchedulePeriod::Weekly ? QStringLiteral("weekly") : QStringLiteral("daily");
}

// Only the exact words periodWord gives, "daily" and "weekly", are recognised; anything else gives
// none.
std::optional<SchedulePeriod> periodOfWord(QStringView word) {
    for (const SchedulePeriod period : {SchedulePeriod::Daily, SchedulePeriod::Weekly})
        if (word == periodWord(period))
            return period;
    return std::nullopt;
}

bool runIsDue(const std::optional<JobResult>& last, SchedulePeriod period, const QDateTime& now) {
    // With no result or no success yet, a run is always due.
    if (!last || !last->lastSuccess)
        return true;
    // The comparison is inclusive, so a weekly job is due from the moment 604800 seconds have
    // passed.
    return last->lastSuccess->secsTo(now) >= periodLength(period).count();
}

bool reminderIsDue(const JobResult& result, SchedulePeriod period, const QDateTime& now) {
    // Strictly more than two periods: a daily job reminds only once 172800 seconds are exceeded.
    return !result.lastSuccess ||
           result.lastSuccess->secsTo(now) > 2 * periodLength(period).count();
}

std::optional<JobNotice> noticeOfRun(const QString& jobName, const JobResult& result,
                                     SchedulePeriod period, const QDateTime& now) {
    if (result.succeeded())
        return std::nullopt;
    const QString job = ShownName(jobName);
    JobNotice notice;
    switch (result.end) {
    case RunEnd::Done:
        // Kept for completeness: a Done run gives no notice even if succeeded() let it through.
        return std::nullopt;
    case RunEnd::SomeNotCopied:
        notice.summary =
            QStringLiteral("%1: %2 not backed up").arg(job, filesText(result.notCopied));
        // With notCopied 2 this reads "2 files of job were not copied; the first: cause." The verb
        // follows the count.
        notice.body =
            QStringLiteral("%1 of %2 %3 not copied; the first: %4 Open the job %2 in "
                           "Tarnwick to see which and copy them.")
                .arg(filesText(result.notCopied), job,
                     result.notCopied == 1 ? QStringLiteral("was") : QStringLiteral("were"),
                     causeSentence(result.firstCause));
        break;
    case RunEnd::Stopped:
        notice.summary = QStringLiteral("%1: the backup was stopped").arg(job);
        // The count and its verb are joined into one argument, so %1 reads "1 file was" or "3
        // files were".
        notice.body = QStringLiteral("%1 not copied. Open the job %2 in Tarnwick to copy "
                                     "them, or wait for its next run.")
                          .arg(filesText(result.notCopied)
                                   .append(result.notCopied == 1 ? QStringLiteral(" was")
                                                                 : QStringLiteral(" were")),
                               job);
        break;
    case RunEnd::JobMissing:
        notice.summary = QStringLiteral("%1 cannot be backed up: its job file is gone").arg(job);
        // %1 appears twice, and a single arg fills both places with the job's name.
        notice.body = QStringLiteral("The file of the job %1 is gone. Turn off its schedule, or "
                                     "save the job again in Tarnwick as %1.")
                          .arg(job);
        break;
    case RunEnd::JobUnreadable:
        notice.summary =
            QStringLiteral("%1 cannot be backed up: its job file cannot be read").arg(job);
        // The cause opens this body, so openingSentence capitalises it.
        notice.body = QStringLiteral("%1 Open the job %2 in Tarnwick and save it again, or "
                                     "turn off its schedule.")
                          .arg(openingSentence(result.firstCause), job);
        break;
    case RunEnd::VolumeMissing: {
        const QString volume = ShownName(result.volumeLabel);
        notice.summary =
            QStringLiteral("%1 was not backed up: %2 is not plugged in").arg(job, volume);
        notice.body = QStringLiteral("Plug in %1 to back up %2.").arg(volume, job);
        break;
    }
    case RunEnd::StartFailed:
        notice.summary = QStringLiteral("%1 could not be backed up").arg(job);
        notice.body = QStringLiteral("%1 Open the job %2 in Tarnwick to set it right.")
                          .arg(openingSentence(result.firstCause), job);
        break;
    }
    // The reminder follows every kind of notice, joined by a space.
    if (reminderIsDue(result, period, now))
        notice.body += u' ' + reminderText(job, result, now);
    return notice;
}

} // namespace tarnwick
