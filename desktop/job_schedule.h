#pragma once

#include "unit_names.h"
#include "user_manager.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QThread;

namespace tarnwick {

// A saved job as the user's manager runs it.
struct ScheduledJob {
    QString name;         // its file's base name: $XDG_CONFIG_HOME/tarnwick/jobs/NAME.job
    QString mountPoint;   // where the volume of its backup pivot is mounted now; empty where
                          // the backup pivot is on no removable volume
    QString batchProgram; // tarnwick-batch's absolute path, for the job's own unit
    QString unitFolder;   // the user's unit folder (userUnitFolder())
};

// How often the job runs, and whether also when its backup drive is plugged in (only with a
// period: the run then waits until the last one is older than it).
struct JobScheduleChoice {
    std::optional<SchedulePeriod> period; // none: not scheduled
    bool whenPlugged = false;

    friend bool operator==(const JobScheduleChoice&, const JobScheduleChoice&) = default;
};

// What became of reading or changing a job's schedule.
struct ScheduleOutcome {
    ManagerOutcome manager;
    // Where the job's own unit file could not be written or removed: the file and why.
    QString unitFileError;

    bool ok() const { return manager.ok() && unitFileError.isEmpty(); }
    // One sentence for a person; empty where all went well.
    QString text() const;
};

// A job's schedule as the manager has it now.
struct ScheduleState {
    ScheduleOutcome outcome;
    JobScheduleChoice choice;
    // When the chosen timer runs the job next; none without a period, or where the manager
    // knows no time yet.
    std::optional<QDateTime> nextRun;
};

// The user's unit folder, $XDG_CONFIG_HOME/systemd/user (~/.config/systemd/user): where the
// job's "when plugged in" unit is written, and where the manager's links are made.
QString userUnitFolder();

// Reads and changes the schedules of saved jobs through the user's manager. Asynchronous as
// the manager is: each request returns at once and its state comes to `done` later on this
// object's thread (the window thread). The one file it writes, the job's own unit, is
// written on a thread of its own, so that the caller never waits for the disk either. One
// request at a time: a request made while one goes on is refused with a Failed outcome.
class JobScheduler : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(const ScheduleState&)>;

    explicit JobScheduler(UserManager& manager, QObject* parent = nullptr);
    // Waits for a unit file that is being written (a few bytes of a local folder).
    ~JobScheduler() override;

    bool isBusy() const { return m_busy; }

    // The job's schedule: its timers' and its own unit's file states, and the next run.
    void read(const ScheduledJob& job, Done done);
    // Makes the manager run the job as chosen: the timer of the period enabled and started,
    // the other one stopped and disabled; with whenPlugged (and a mount point), the job's own
    // unit written and enabled, else disabled and removed. Then reads the schedule back.
    void apply(const ScheduledJob& job, JobScheduleChoice choice, Done done);

private:
    struct Steps;
    // One request at a time: done is told of the refusal while one goes on.
    bool refusedWhileBusy(const Done& done);
    void run(std::shared_ptr<Steps> steps);
    // Writes the job's own unit file (or removes it, for an empty text) on a thread.
    void writeUnitFile(const QString& folder, const QString& name, const QString& text,
                       std::function<void(const QString& error)> done);

    UserManager& m_manager;
    QPointer<QThread> m_writer;
    bool m_busy = false;
};

} // namespace tarnwick
