#pragma once

#include "job_notice.h"
#include "job_result.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace tarnwick {

// A saved job as the reminder at start sees it: the period of its timer that the user's
// manager has enabled (none where neither is), and its kept result (none where none is).
struct WatchedJob {
    QString name;
    std::optional<SchedulePeriod> period;
    std::optional<JobResult> result;

    friend bool operator==(const WatchedJob&, const WatchedJob&) = default;
};

// Which scheduled jobs have gone too long without a backup that succeeded, and what the
// window says of them once at start. Fed each job's timer state and kept result as they come
// in; decides nothing from a job that lacks either (a job with no kept result never ran on
// its schedule: how long it has been scheduled is not known, so it is not counted against
// it). Pure: no file, no bus, no clock; any thread.
class JobReminder {
public:
    // now: when the reminder is counted from; zone: the person's, for the times shown.
    JobReminder(QDateTime now, QTimeZone zone);

    void take(const WatchedJob& job);

    // The jobs taken that are due, in the order taken: a timer enabled, a result kept, and
    // its last success more than twice the period before now (reminderIsDue).
    const QList<WatchedJob>& due() const { return m_due; }

    // The reminder's words, naming each job due, when it last succeeded, and what to do; none
    // where no job is due. Names and labels are shown by ShownName.
    std::optional<QString> text() const;

private:
    QDateTime m_now;
    QTimeZone m_zone;
    QList<WatchedJob> m_due;
};

} // namespace tarnwick
