/*
 * Collects the jobs whose reminder is due as take is fed them, keeping them in the order taken,
 * and text turns that list into one message. The message has a heading in the singular or plural
 * by count, a line per due job from jobLine, and closing advice. now and zone are fixed at
 * construction, so every line counts its days from the same moment and shows times in the same
 * zone.
 */
#include "job_reminder.h"

#include "last_run.h"
#include "shown_name.h"

namespace tarnwick {

namespace {

// One job's line: when it last succeeded, and the drive to plug in where that stopped its
// last run.
QString jobLine(const WatchedJob& job, const QDateTime& now, const QTimeZone& zone) {
    // Dereferenced unchecked: only jobs that passed take's test reach m_due, and that test needs
    // both a result and a period.
    const JobResult& result = *job.result;
    QString line = ShownName(job.name) + QStringLiteral(" (") + periodWord(*job.period) +
                   QStringLiteral("): ");
    if (result.lastSuccess) {
        const qint64 days = daysBetween(*result.lastSuccess, now);
        line += QStringLiteral("last succeeded on %1, %2 days ago")
                    .arg(shownRunTime(*result.lastSuccess, zone))
                    .arg(days);
    } else {
        line += QStringLiteral("no run has succeeded yet");
    }
    // The drive is named only where the last run could not start because its volume was missing;
    // other failures get no hint.
    if (result.end == RunEnd::VolumeMissing)
        line += QStringLiteral("; plug in %1").arg(ShownName(result.volumeLabel));
    return line;
}

} // namespace

JobReminder::JobReminder(QDateTime now, QTimeZone zone)
    : m_now(std::move(now))
    , m_zone(std::move(zone)) {}

void JobReminder::take(const WatchedJob& job) {
    // A job lacking a period or a kept result is dropped here without a word, so it never reaches
    // due() or text().
    if (job.period && job.result && reminderIsDue(*job.result, *job.period, m_now))
        m_due.append(job);
}

std::optional<QString> JobReminder::text() const {
    if (m_due.isEmpty())
        return std::nullopt;
    // One due job gives the singular heading; two or more give the plural one.
    QString text = m_due.size() == 1
                       ? QStringLiteral("A scheduled backup has not succeeded for more than "
                                        "twice its period:\n")
                       : QStringLiteral("Scheduled backups have not succeeded for more than "
                                        "twice their period:\n");
    for (const WatchedJob& job : m_due)
        text += QStringLiteral("\n") + jobLine(job, m_now, m_zone);
    text += QStringLiteral("\n\nPlug in the backup drive, or open the job (File, Open Job\u2026) "
                           "and start it; Schedule Job\u2026 shows how its last run ended.");
    return text;
}

} // namespace tarnwick
