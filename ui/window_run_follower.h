#pragma once

#include "core/run_progress.h"
#include "held_input.h"
#include "run_figures.h"

#include <QElapsedTimer>

#include <deque>
#include <functional>
#include <optional>

class QWidget;

namespace tarnwick {

class RunStatus;

// Follows a run in the windows. A few times a second, and whenever the run waits, it
// brings the windows up to date (refresh), shows the figures in the status bar and lets
// the program's events through: the windows repaint and answer the accessibility bus,
// while the user's input waits (HeldInput) until the run is over, except Stop and Esc.
class WindowRunFollower : public RunProgress {
public:
    // status may be null (a main window without its frame): the run is then followed
    // without figures, and stopped by Esc alone.
    WindowRunFollower(QWidget& window, RunStatus* status, std::function<void()> refresh,
                      RunKind kind = RunKind::Backup);
    ~WindowRunFollower() override;

    // Once every entry is done, what is copied is being written to the drive, and there
    // is nothing left to stop, unless the copies are being read back: a copy not read back
    // to its end is not taken.
    void requestStop() {
        const RunTally& tally = m_figures.tally;
        m_stopWanted = m_stopWanted || !tally.isWritingToDrive() || tally.isVerifying();
    }

    bool wantsBytes() const override { return true; }
    void runStarted(qsizetype entries, qint64 bytes) override;
    void fileStarted(const QString& source, qint64 bytes) override;
    void bytesWritten(qint64 bytes) override;
    void entryDone(qsizetype done) override;
    void writingToDrive() override;
    void stillWaiting() override;
    void verifying(qint64 bytes, qint64 total) override;
    bool stopRequested() override;

private:
    // Shows the figures and lets events through, where it is time to (or now).
    void answer(bool now = false);
    void measureRate();

    RunStatus* m_status;
    std::function<void()> m_refresh;
    HeldInput m_held;
    RunFigures m_figures;
    bool m_stopWanted = false;
    QElapsedTimer m_run;
    qint64 m_lastAnswerMs = 0;
    // Bytes done at moments of the last few seconds, for a rate that does not jump.
    std::deque<std::pair<qint64, qint64>> m_samples;
};

} // namespace tarnwick
