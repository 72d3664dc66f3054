#pragma once

#include "child_window.h"
#include "desktop/job_schedule.h"

#include <QDBusConnection>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace tarnwick {

class HostDrives;
class JobResultsReader;
class OptionButton;
class SpokenNotice;
class UserManager;

// The job at hand: the job file last saved or opened in the main window, and the backup
// pivot it holds.
struct JobAtHand {
    QString path;
    QString backupPivot;
};

// ScheduleForm, "Schedule Job": runs the job at hand without the person, through the
// systemd user manager: Off, Daily or Weekly, and also when its backup drive is plugged in
// (where the backup pivot is on a removable volume). Every request to the manager is
// asynchronous: the window shows what the manager holds once it has answered, and keeps
// its choices off meanwhile, and for good where there is no manager, with the reason.
class ScheduleForm : public ChildWindow {
    Q_OBJECT
public:
    ScheduleForm(const HostDrives& drives, SpokenNotice& notice, const TwipsScale& twips,
                 QWidget* parent = nullptr);
    ~ScheduleForm() override;

    // The bus the user's manager is asked on, taken at the first opening: the session bus
    // unless set before.
    void setBus(std::function<QDBusConnection()> bus);
    // The tarnwick-batch that the job's own unit runs: beside this program by default.
    void setBatchProgram(const QString& program) { m_batchProgram = program; }

    // Shows the window for the job at hand (none: the window asks to save one first) and
    // reads its schedule from the manager.
    void open(const std::optional<JobAtHand>& job);

    // The handlers of the controls.
    void ScheduleApply_Click();
    void mnuScheduleClose_Click();

    // What the window would ask for now.
    JobScheduleChoice choice() const;

    QLabel* ScheduleJobLbl() const { return m_jobLabel; }
    OptionButton* ScheduleOff() const { return m_off; }
    OptionButton* ScheduleDaily() const { return m_daily; }
    OptionButton* ScheduleWeekly() const { return m_weekly; }
    QCheckBox* SchedulePlugged() const { return m_plugged; }
    QLabel* ScheduleNextRun() const { return m_nextRun; }
    QLabel* ScheduleLastRun() const { return m_lastRun; }
    QLabel* ScheduleStatus() const { return m_status; }
    QPushButton* ScheduleApply() const { return m_apply; }
    QPushButton* ScheduleClose() const { return m_close; }

private:
    void buildControls();
    // Off, or the schedule the manager holds, to the controls.
    void showState(const ScheduleState& state);
    // The reason shown where nothing can be scheduled; the choices stay off.
    void showUnavailable(const QString& reason);
    void setStatus(const QString& text);
    // A line of words, which Tab reaches while it says something.
    static void showLine(QLabel& line, const QString& text);
    // Reads the job's kept result off the window thread, and shows it once read.
    void showLastRun();
    void updateControls();
    // The job as the manager runs it, or why it cannot be scheduled.
    std::optional<ScheduledJob> scheduledJob(QString* refusal) const;

    const HostDrives& m_drives;
    SpokenNotice& m_notice;
    std::function<QDBusConnection()> m_bus;
    QString m_batchProgram;
    std::unique_ptr<UserManager> m_manager;
    std::unique_ptr<JobScheduler> m_scheduler;
    JobResultsReader* m_results;
    std::optional<JobAtHand> m_job;
    std::optional<ScheduledJob> m_scheduled;
    bool m_ready = false; // the manager answered, and the choices show what it holds
    // Each opening and change gets a new number; answers to an older one are dropped.
    int m_request = 0;
    int m_lastRunRequest = 0; // the same for the reads of the last result

    QLabel* m_jobLabel;
    QGroupBox* m_frame;
    OptionButton* m_off;
    OptionButton* m_daily;
    OptionButton* m_weekly;
    QCheckBox* m_plugged;
    QLabel* m_nextRun;
    QLabel* m_lastRun;
    QLabel* m_status;
    QPushButton* m_apply;
    QPushButton* m_close;
};

} // namespace tarnwick
