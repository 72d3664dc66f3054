#pragma once

#include "job_result.h"

#include <QDateTime>
#include <QString>

#include <chrono>
#include <optional>

namespace tarnwick {

// How often a job is scheduled to run.
enum class SchedulePeriod { Daily, Weekly };

std::chrono::seconds periodLength(SchedulePeriod period);

// Whole days from a time to now.
qint64 daysBetween(const QDateTime& from, const QDateTime& now);

// The word of a period in tarnwick-batch's --scheduled: "daily" or "weekly".
QString periodWord(SchedulePeriod period);
// The period of such a word; none for any other text.
std::optional<SchedulePeriod> periodOfWord(QStringView word);

// Whether a run "when its drive comes" is due: the job never succeeded, or its last
// success is a period or more before now.
bool runIsDue(const std::optional<JobResult>& last, SchedulePeriod period, const QDateTime& now);

// Whether the person should be reminded that the job has gone unbacked too long: its last
// success is more than twice the period before now, or it never succeeded (then nothing
// of it is known to be backed up at all, however new the schedule is).
bool reminderIsDue(const JobResult& result, SchedulePeriod period, const QDateTime& now);

// A desktop notification's words: a summary naming the job and what happened, and a body
// saying what to do.
struct JobNotice {
    QString summary;
    QString body;

    friend bool operator==(const JobNotice&, const JobNotice&) = default;
};

// What to tell the person of a scheduled run of the job named jobName that ended as result
// says (with its last success carried over): none where it succeeded, which is kept quiet.
// Names and labels are shown by ShownName; now is when the reminder is counted from.
std::optional<JobNotice> noticeOfRun(const QString& jobName, const JobResult& result,
                                     SchedulePeriod period, const QDateTime& now);

} // namespace tarnwick
