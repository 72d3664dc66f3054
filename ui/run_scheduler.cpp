#include "run_scheduler.h"
#include "held_input.h"
#include "run_status.h"
#include "window_hand_off.h"
#include "window_run_follower.h"

#include <QPushButton>
#include <QWidget>

#include <signal.h>

namespace tarnwick {

namespace {

// How often the windows take what a run has done: well within a quarter of a second.
constexpr int TickMs = 100;

// The run's thread, and the threads it starts (a group's sync, the reader ahead), which
// take its mask, leave the signals sent to the program to the window thread: the program
// ends there as it would without a run. The faults a thread causes itself stay its own.
void leaveProgramSignalsToTheWindowThread() {
    sigset_t mask;
    ::sigfillset(&mask);
    for (const int own :
         {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT, SIGSYS, SIGPIPE, SIGXFSZ})
        ::sigdelset(&mask, own);
    ::pthread_sigmask(SIG_BLOCK, &mask, nullptr);
}

} // namespace

RunScheduler::RunScheduler(BackupCore& core, WindowHandOff& handOff, QWidget& window,
                           QObject* parent)
    : QObject(parent)
    , m_core(core)
    , m_handOff(handOff)
    , m_window(&window) {
    m_ticks.setInterval(TickMs);
    connect(&m_ticks, &QTimer::timeout, this, &RunScheduler::tick);
}

RunScheduler::~RunScheduler() {
    if (!m_thread.joinable())
        return;
    m_follower->abandon();
    m_handOff.close();
    m_thread.join();
}

void RunScheduler::whenIdle(std::function<void()> operation) {
    if (isRunning()) {
        m_waiting.push_back(std::move(operation));
        return;
    }
    operation();
    // An operation that started a run has handed the core over: the run's end tells.
    if (!isRunning())
        emit operationDone();
}

void RunScheduler::start(RunKind kind, Run run, std::function<void(const RunReport&)> afterRun) {
    whenIdle([this, kind, run = std::move(run), afterRun = std::move(afterRun)]() mutable {
        begin(kind, std::move(run), std::move(afterRun));
    });
}

void RunScheduler::begin(RunKind kind, Run run, std::function<void(const RunReport&)> afterRun) {
    m_running = true;
    emit runStarting();
    m_kind = kind;
    m_afterRun = std::move(afterRun);
    m_report = {};
    m_follower = std::make_unique<WindowRunFollower>(m_status, kind);
    QWidget* stop = m_status ? m_status->stopButton() : nullptr;
    if (m_window)
        m_held =
            std::make_unique<HeldInput>(*m_window, stop, [this] { m_follower->requestStop(); });
    m_handOff.beginRun();
    m_ticks.start();
    // The run's thread starts once the window has shown the run's beginning and taken what
    // the user did before it: a Stop pressed at once is seen before the first entry.
    QMetaObject::invokeMethod(
        this, [this, run = std::move(run)]() mutable { go(std::move(run)); }, Qt::QueuedConnection);
}

void RunScheduler::go(Run run) {
    m_thread = std::thread([this, run = std::move(run)] {
        leaveProgramSignalsToTheWindowThread();
        m_report = run(m_core, *m_follower);
        // Dropped unseen where the scheduler is gone by then: its end joins this thread.
        QMetaObject::invokeMethod(this, "finish", Qt::QueuedConnection);
    });
}

void RunScheduler::tick() {
    m_handOff.drain();
    if (m_follower)
        m_follower->show();
}

void RunScheduler::finish() {
    m_thread.join();
    m_ticks.stop();
    m_handOff.endRun();
    m_follower.reset();
    // What waited of the user's input reaches the window from here on.
    m_held.reset();
    m_running = false;
    emit runEnded();
    const RunReport report = std::exchange(m_report, {});
    if (m_afterRun)
        std::exchange(m_afterRun, {})(report);
    // Told last, once what the run's end shows (a message, the rows) is there.
    if (m_status)
        m_status->tellEnd(m_kind, report);
    emit operationDone();
    runWaiting();
}

void RunScheduler::runWaiting() {
    while (!isRunning() && !m_waiting.empty()) {
        std::function<void()> operation = std::move(m_waiting.front());
        m_waiting.pop_front();
        whenIdle(std::move(operation));
    }
}

} // namespace tarnwick
