/*
 * Schedules a backup job through the user's systemd manager, with a daily or weekly timer and
 * optionally a unit tied to the job's mount point. read and apply each queue asynchronous steps
 * and hand the queue to run. run starts one step at a time and passes each outcome on, until the
 * queue empties or an outcome fails, then calls the request's done with the gathered
 * ScheduleState. m_busy lets only one request run at a time. Unit files are written or removed on
 * a worker thread whose result comes back on the scheduler's thread.
 */
#include "job_schedule.h"

#include "files/whole_file.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <deque>
#include <memory>

namespace tarnwick {

namespace {

const QString Replace = QStringLiteral("replace");
const QString NoSuchUnit = QStringLiteral("org.freedesktop.systemd1.NoSuchUnit");

// A unit that is not there is already as stopped, disabled or removed as asked.
ManagerOutcome absentIsDone(const ManagerOutcome& outcome) {
    return outcome.errorName == NoSuchUnit ? ManagerOutcome::done() : outcome;
}

// On the writer's thread: the file written whole (or removed); empty when done, else the
// file and why.
QString putUnitFile(const QString& folder, const QString& name, const QString& text) {
    // Empty text means the unit file is to go, and a file already absent counts as removed.
    // Otherwise the folder is made first, since it may not exist yet, and the whole text is
    // written as UTF-8.
    const QString path = folder + QLatin1Char('/') + name;
    if (text.isEmpty()) {
        QFile file(path);
        if (!file.exists() || file.remove())
            return QString();
        return QStringLiteral("%1 could not be removed: %2").arg(path, file.errorString());
    }
    if (!QDir().mkpath(folder))
        return QStringLiteral("the folder %1 could not be made").arg(folder);
    if (const QString error = writeFileWhole(path, text.toUtf8()); !error.isEmpty())
        return QStringLiteral("%1 could not be written: %2").arg(path, error);
    return QString();
}

} // namespace

QString ScheduleOutcome::text() const {
    // The manager's failure is reported before a unit-file error; with neither, the text is empty.
    if (!manager.ok())
        return manager.text();
    if (!unitFileError.isEmpty())
        return QStringLiteral("The job's unit file %1.").arg(unitFileError);
    return QString();
}

QString userUnitFolder() {
    // The systemd user unit folder under the user's generic configuration location.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/systemd/user");
}

// A request's steps, each taking the outcome's continuation; the first that fails ends it.
struct JobScheduler::Steps {
    using Next = std::function<void(const ScheduleOutcome&)>;
    std::deque<std::function<void(Next)>> list;
    ScheduleState state;
    Done done;
};

JobScheduler::JobScheduler(UserManager& manager, QObject* parent)
    : QObject(parent)
    , m_manager(manager) {}

JobScheduler::~JobScheduler() {
    // Waits for a unit-file write still under way, so the scheduler is not destroyed while its
    // worker thread runs.
    if (m_writer)
        m_writer->wait();
}

// A request made while another runs is answered at once through its own done with a failed
// outcome. The running request is left untouched.
bool JobScheduler::refusedWhileBusy(const Done& done) {
    if (!m_busy)
        return false;
    ScheduleState busy;
    busy.outcome.manager = {ManagerOutcome::End::Failed, QString(),
                            QStringLiteral("a change of the schedule is still under way")};
    done(busy);
    return true;
}

// The first failed outcome skips all later steps. m_busy is cleared before done is called, which
// lets done start another request, as apply's done does with read. Each continuation holds the
// shared Steps, keeping the state that steps reference alive. If the scheduler is gone when a step
// answers, the chain stops and done is never called.
void JobScheduler::run(std::shared_ptr<Steps> steps) {
    if (steps->list.empty() || !steps->state.outcome.ok()) {
        m_busy = false;
        steps->done(steps->state);
        return;
    }
    auto step = std::move(steps->list.front());
    steps->list.pop_front();
    QPointer<JobScheduler> self(this);
    step([self, steps](const ScheduleOutcome& outcome) {
        if (!self)
            return;
        steps->state.outcome = outcome;
        self->run(steps);
    });
}

void JobScheduler::writeUnitFile(const QString& folder, const QString& name, const QString& text,
                                 std::function<void(const QString&)> done) {
    // The worker fills the shared error string and the finished handler reads it after the thread
    // ends. Because this is the connection's context, the handler runs on the scheduler's thread.
    auto error = std::make_shared<QString>();
    QThread* writer =
        QThread::create([folder, name, text, error] { *error = putUnitFile(folder, name, text); });
    m_writer = writer;
    connect(writer, &QThread::finished, this, [writer, error, done = std::move(done)] {
        writer->deleteLater();
        done(*error);
    });
    writer->start();
}

void JobScheduler::read(const ScheduledJob& job, Done done) {
    if (refusedWhileBusy(done))
        return;
    m_busy = true;
    auto steps = std::make_shared<Steps>();
    steps->done = std::move(done);
    UserManager& manager = m_manager;
    ScheduleState& state = steps->state;
    const auto managerStep = [](const ManagerOutcome& outcome) {
        return ScheduleOutcome{outcome, QString()};
    };
    steps->list.push_back([&manager, managerStep](Steps::Next next) {
        manager.findManager([next, managerStep](const ManagerOutcome& o) { next(managerStep(o)); });
    });
    // Weekly is checked before daily, and only the first enabled timer sets the period, so with
    // both enabled weekly is reported. A missing timer reads as not enabled instead of failing the
    // request.
    for (const SchedulePeriod period : {SchedulePeriod::Weekly, SchedulePeriod::Daily})
        steps->list.push_back([&manager, &state, managerStep, period,
                               timer = timerName(job.name, period)](Steps::Next next) {
            manager.unitFileState(timer, [&state, next, managerStep,
                                          period](const ManagerOutcome& o, const QString& s) {
                if (o.ok() && unitFileEnabled(s) && !state.choice.period)
                    state.choice.period = period;
                next(managerStep(absentIsDone(o)));
            });
        });
    steps->list.push_back(
        [&manager, &state, managerStep, unit = pluggedUnitName(job.name)](Steps::Next next) {
            manager.unitFileState(
                unit, [&state, next, managerStep](const ManagerOutcome& o, const QString& s) {
                    state.choice.whenPlugged = o.ok() && unitFileEnabled(s);
                    next(managerStep(absentIsDone(o)));
                });
        });
    steps->list.push_back([&manager, &state, managerStep, name = job.name](Steps::Next next) {
        // With no enabled timer, the plugged unit is reported off whatever its state, and no timer
        // times are asked for.
        if (!state.choice.period) {
            state.choice.whenPlugged = false;
            next({});
            return;
        }
        manager.timerTimes(
            timerName(name, *state.choice.period),
            [&state, next, managerStep](const ManagerOutcome& o, const TimerTimes& times) {
                state.nextRun = times.nextElapse;
                next(managerStep(o));
            });
    });
    run(steps);
}

void JobScheduler::apply(const ScheduledJob& job, JobScheduleChoice choice, Done done) {
    if (refusedWhileBusy(done))
        return;
    // A plugged run is kept only with a period and a mount point to tie it to; otherwise it is
    // switched off with the rest.
    if (!choice.period || job.mountPoint.isEmpty())
        choice.whenPlugged = false;
    m_busy = true;
    auto steps = std::make_shared<Steps>();
    // Once changed, the schedule is read back: what shows is what the manager holds.
    QPointer<JobScheduler> self(this);
    steps->done = [self, job, done = std::move(done)](const ScheduleState& changed) {
        if (!self)
            return;
        if (!changed.outcome.ok()) {
            done(changed);
            return;
        }
        self->read(job, done);
    };
    UserManager& manager = m_manager;
    const auto managerStep = [](const ManagerOutcome& outcome) {
        return ScheduleOutcome{outcome, QString()};
    };
    // Builds a step's continuation. absentIsFine lets a missing unit count as done, for disabling
    // or stopping units that may never have been made.
    const auto plain = [managerStep](Steps::Next next, bool absentIsFine) {
        return [next, managerStep, absentIsFine](const ManagerOutcome& o) {
            next(managerStep(absentIsFine ? absentIsDone(o) : o));
        };
    };
    steps->list.push_back(
        [&manager, plain](Steps::Next next) { manager.findManager(plain(next, false)); });

    // The timers not chosen stop now and stay off at the next login.
    QStringList offTimers;
    // For example, choosing Daily leaves only the weekly timer here, and choosing no period leaves
    // both.
    for (const SchedulePeriod period : {SchedulePeriod::Daily, SchedulePeriod::Weekly})
        if (period != choice.period)
            offTimers.append(timerName(job.name, period));
    steps->list.push_back([&manager, plain, offTimers](Steps::Next next) {
        manager.disableUnitFiles(offTimers, false, plain(next, true));
    });
    for (const QString& timer : offTimers)
        steps->list.push_back([&manager, plain, timer](Steps::Next next) {
            manager.stopUnit(timer, Replace, plain(next, true));
        });

    const QString plugged = pluggedUnitName(job.name);
    // The mount point is escaped into its mount unit's name, and the plugged unit's text is
    // written to the job's unit folder. A write error travels on as the outcome's unitFileError.
    if (choice.whenPlugged) {
        const std::optional<QString> mount = escapeUnitPath(job.mountPoint);
        const QString text = pluggedUnitText(mount.value_or(QString()) + QStringLiteral(".mount"),
                                             job.batchProgram, *choice.period);
        steps->list.push_back([this, job, plugged, text](Steps::Next next) {
            writeUnitFile(job.unitFolder, plugged, text, [next](const QString& error) {
                next({ManagerOutcome::done(), error});
            });
        });
    } else {
        // Turning the plugged unit off disables it first and then removes its file. Both steps
        // treat an absent unit or file as done.
        steps->list.push_back([&manager, plain, plugged](Steps::Next next) {
            manager.disableUnitFiles({plugged}, false, plain(next, true));
        });
        steps->list.push_back([this, job, plugged](Steps::Next next) {
            writeUnitFile(job.unitFolder, plugged, QString(), [next](const QString& error) {
                next({ManagerOutcome::done(), error});
            });
        });
    }
    // The reload comes after the unit file changes, so the manager sees the written or removed
    // file before anything is enabled.
    steps->list.push_back(
        [&manager, plain](Steps::Next next) { manager.reload(plain(next, false)); });

    if (choice.period) {
        const QString timer = timerName(job.name, *choice.period);
        QStringList on{timer};
        if (choice.whenPlugged)
            on.append(plugged);
        // The chosen timer, and the plugged unit when wanted, are enabled together. After the
        // reload the timer is started, so it is active now and not only from the next login.
        steps->list.push_back([&manager, plain, on](Steps::Next next) {
            manager.enableUnitFiles(on, false, false, plain(next, false));
        });
        // As systemctl enable does: the manager takes the new links at once.
        steps->list.push_back(
            [&manager, plain](Steps::Next next) { manager.reload(plain(next, false)); });
        steps->list.push_back([&manager, plain, timer](Steps::Next next) {
            manager.startUnit(timer, Replace, plain(next, false));
        });
    }
    run(steps);
}

} // namespace tarnwick
