#pragma once

#include "core/run_progress.h"
#include "core/run_tally.h"
#include "run_figures.h"

#include <QElapsedTimer>

#include <atomic>
#include <deque>
#include <mutex>

namespace tarnwick {

class RunStatus;

// Follows a run in the windows. The run tells it how far it is and asks it whether to stop
// on the run's own thread; the status bar shows those figures on the window thread, where
// show() is called a few times a second, and Stop is asked for there. Each side keeps to
// its own methods below; the tally between them is guarded, and the run's calls cost a
// lock and no more.
class WindowRunFollower : public RunProgress {
public:
    // Window thread. status may be null (a main window without its frame): the run is then
    // followed without figures. Its Stop button asks for a stop (requestStop).
    WindowRunFollower(RunStatus* status, RunKind kind);
    // Window thread, once the run's thread has ended: the status bar shows the run's end.
    ~WindowRunFollower() override;

    // Window thread. Once every entry is done, what is copied is being written to the
    // drive, and there is nothing left to stop, unless the copies are being read back: a
    // copy not read back to its end is not taken. The status bar says at once that the run
    // is stopping.
    void requestStop();
    // Window thread: the windows go; the run stops whatever it is at.
    void abandon() { m_stopWanted = true; }
    // Window thread: the figures as they stand, in the status bar.
    void show();

    // The run's thread.
    bool wantsBytes() const override { return true; }
    void runStarted(qsizetype entries, qint64 bytes) override;
    void fileStarted(const QString& source, qint64 bytes) override;
    void bytesWritten(qint64 bytes) override;
    void entryDone(qsizetype done) override;
    void writingToDrive() override;
    void stillWaiting() override {}
    void verifying(qint64 bytes, qint64 total) override;
    bool stopRequested() override { return m_stopWanted.load(std::memory_order_relaxed); }

private:
    RunTally tally() const;
    void measureRate();

    RunStatus* m_status;
    mutable std::mutex m_mutex;
    RunTally m_tally; // guarded by m_mutex
    std::atomic<bool> m_stopWanted = false;

    // The window thread's own.
    RunFigures m_figures;
    QElapsedTimer m_run;
    // Bytes done at moments of the last few seconds, for a rate that does not jump.
    std::deque<std::pair<qint64, qint64>> m_samples;
};

} // namespace tarnwick
