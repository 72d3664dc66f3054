/*
 * Lists saved jobs that have a result, each with the period its timers give it. read first has
 * m_results read the job folder and keeps the entries with a result. askTimers then checks that
 * the manager is on the bus and asks for the file state of two timers per job. A shared
 * TimerAnswers collects those answers in whatever order they come, and the last one hands the
 * whole list to done.
 */
#include "watched_jobs.h"

#include "unit_names.h"

#include <QPointer>

#include <memory>

namespace tarnwick {

namespace {

// The timers' answers as they come in, in any order.
struct TimerAnswers {
    // One slot per job in each list, at the same index. The answer callbacks fill daily and weekly
    // by index.
    QList<WatchedJob> jobs;
    QList<bool> daily;
    QList<bool> weekly;
    // Answers still to come: two per job. The answer that brings this count to zero finishes the
    // list.
    qsizetype waiting = 0;
    WatchedJobs::Done done;
};

} // namespace

WatchedJobs::WatchedJobs(UserManager& manager, QObject* parent)
    : QObject(parent)
    , m_manager(manager)
    , m_results(this) {}

void WatchedJobs::read(const QString& jobFolder, Done done) {
    // The folder read and the bus answers can arrive after this object is gone. The QPointer makes
    // each callback return at once in that case.
    QPointer<WatchedJobs> self(this);
    m_results.readFolder(jobFolder, [self, done = std::move(done)](const QList<KeptResult>& all) {
        if (!self)
            return;
        QList<KeptResult> kept;
        for (const KeptResult& job : all)
            if (job.result)
                kept.append(job);
        if (kept.isEmpty()) {
            // Without a job that has a result, the manager is not asked at all.
            done({});
            return;
        }
        self->askTimers(kept, done);
    });
}

void WatchedJobs::askTimers(const QList<KeptResult>& kept, Done done) {
    QPointer<WatchedJobs> self(this);
    m_manager.findManager([self, kept, done = std::move(done)](const ManagerOutcome& found) {
        if (!self)
            return;
        if (!found.ok()) {
            // Without the manager no job is listed at all, rather than every job being listed as
            // unscheduled.
            done({});
            return;
        }
        auto answers = std::make_shared<TimerAnswers>();
        answers->done = done;
        for (const KeptResult& job : kept)
            answers->jobs.append({job.jobName, std::nullopt, job.result});
        answers->daily.fill(false, kept.size());
        answers->weekly.fill(false, kept.size());
        // With two jobs, four answers are awaited, and the fourth, from whichever timer, builds
        // the list.
        answers->waiting = 2 * kept.size();
        for (qsizetype i = 0; i < kept.size(); ++i) {
            for (const SchedulePeriod period : {SchedulePeriod::Daily, SchedulePeriod::Weekly}) {
                self->m_manager.unitFileState(
                    timerName(kept[i].jobName, period),
                    [self, answers, i, period](const ManagerOutcome& outcome,
                                               const QString& state) {
                        if (!self)
                            return;
                        // A timer the manager cannot tell of runs nothing.
                        const bool on = outcome.ok() && unitFileEnabled(state);
                        (period == SchedulePeriod::Daily ? answers->daily : answers->weekly)[i] =
                            on;
                        if (--answers->waiting > 0)
                            return;
                        for (qsizetype j = 0; j < answers->jobs.size(); ++j)
                            answers->jobs[j].period =
                                answers->weekly[j]  ? std::optional(SchedulePeriod::Weekly)
                                : answers->daily[j] ? std::optional(SchedulePeriod::Daily)
                                                    : std::nullopt;
                        answers->done(answers->jobs);
                    });
            }
        }
    });
}

} // namespace tarnwick
