#pragma once

#include "core/run_report.h"
#include "run_figures.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>
#include <thread>

class QWidget;

namespace tarnwick {

class BackupCore;
class HeldInput;
class RunProgress;
class RunStatus;
class WindowHandOff;
class WindowRunFollower;

// Runs the backup core's operations for the windows, one at a time: the main window's and
// the restore window's handlers alike.
//
// Who owns the core, and when: between runs, the window thread does; it calls the core
// directly (whenIdle). start() hands the core, its state and the file services it calls to
// a run's thread of their own, for as long as the run lasts. Meanwhile the window thread
// only paints, answers and takes input: it reads nothing of the core's state, the core's
// window steps reach it through the hand-off (WindowHandOff), and how far the run is
// through the follower (WindowRunFollower), both drained a few times a second. The user's
// input to the window waits (HeldInput), except Stop and Esc; operations asked for meanwhile
// (by the accessibility bus, which acts on the controls directly) wait in order. Once the
// run's thread has ended, the core is the window thread's again: what the run queued is
// carried out, then afterRun, then what waited.
class RunScheduler : public QObject {
    Q_OBJECT
public:
    // window is the top-level window whose input waits during a run.
    RunScheduler(BackupCore& core, WindowHandOff& handOff, QWidget& window,
                 QObject* parent = nullptr);
    // A run still going on is stopped and waited for; what it queued is not carried out.
    ~RunScheduler() override;

    // Where a run shows how far it is and takes Stop: the frame's status bar.
    void setRunStatus(RunStatus* status) { m_status = status; }

    // From start() until the window thread has the core back.
    bool isRunning() const { return m_running; }
    // A run goes on or operations wait for it.
    bool isBusy() const { return isRunning() || !m_waiting.empty(); }

    // Runs an operation on the core now, or in order once the run going on is over.
    void whenIdle(std::function<void()> operation);
    // What a run does on its thread, and what it reports.
    using Run = std::function<RunReport(BackupCore&, RunProgress&)>;
    // Runs run on a thread of its own, followed in the status bar; afterRun, where given,
    // follows on the window thread with the run's report once the status bar shows the run's
    // end, before anything asked for during the run; then the status bar tells what the run
    // did. Waits, as any operation, for a run going on.
    void start(RunKind kind, Run run, std::function<void(const RunReport&)> afterRun = {});

signals:
    // Window thread: the core is about to be handed to a run's thread.
    void runStarting();
    // Window thread: the core is back, with what the run queued carried out.
    void runEnded();
    // Window thread: an operation (or a run and its afterRun) is over, and the core is the
    // window thread's.
    void operationDone();

private:
    void begin(RunKind kind, Run run, std::function<void(const RunReport&)> afterRun);
    void go(Run run);
    // Posted by name from other threads: the event then carries no object of theirs.
    Q_INVOKABLE void finish();
    Q_INVOKABLE void tick();
    void runWaiting();

    BackupCore& m_core;
    WindowHandOff& m_handOff;
    QPointer<QWidget> m_window;
    RunStatus* m_status = nullptr;
    QTimer m_ticks;
    std::deque<std::function<void()>> m_waiting;

    // The run going on.
    bool m_running = false;
    std::unique_ptr<WindowRunFollower> m_follower;
    std::unique_ptr<HeldInput> m_held;
    RunKind m_kind = RunKind::Backup;
    std::function<void(const RunReport&)> m_afterRun;
    RunReport m_report; // written by the run's thread, read once it has ended
    std::thread m_thread;
};

} // namespace tarnwick
