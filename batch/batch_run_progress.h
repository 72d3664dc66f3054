#pragma once

#include "core/run_progress.h"
#include "core/run_tally.h"

#include <QString>

#include <chrono>

#include <signal.h>

class QTextStream;

namespace tarnwick {

// How tarnwick-batch follows its run: it stops the run on SIGINT or SIGTERM, and shows how
// far the run is where asked to.
//
// While it lives, the stop signals are blocked in the thread that made it and in every
// thread started meanwhile, which take its mask: a signal stays pending until the run asks
// whether to stop, and the run then ends as if the entries left had not been reached, with
// its copies made so far synced and named and the log ended. A look for a pending signal
// is a system call, so it is made at most every StopLookInterval. Once a stop signal was
// seen, they are unblocked, and the next one ends the program at once, which a kill at any
// moment leaves safe too. Only signals whose action is the default one, ending the program,
// and that the caller had not blocked, are taken: an ignored SIGINT stays ignored.
//
// Made and destroyed on the thread that runs the backup, before the run starts threads of
// its own; its end restores that thread's signal mask.
class BatchRunProgress : public RunProgress {
public:
    static constexpr std::chrono::milliseconds StopLookInterval{50};

    // showProgress: a line on err, rewritten while the run goes on; err must be a terminal.
    BatchRunProgress(QTextStream& err, bool showProgress);
    ~BatchRunProgress() override;
    BatchRunProgress(const BatchRunProgress&) = delete;
    BatchRunProgress& operator=(const BatchRunProgress&) = delete;

    bool wantsBytes() const override { return m_showProgress; }
    void runStarted(qsizetype entries, qint64 bytes) override;
    void fileStarted(const QString& source, qint64 bytes) override;
    void bytesWritten(qint64 bytes) override;
    void entryDone(qsizetype done) override;
    void writingToDrive() override;
    void stillWaiting() override;
    void verifying(qint64 bytes, qint64 total) override;
    bool stopRequested() override;

private:
    using Clock = std::chrono::steady_clock;

    // Takes a pending stop signal, if one came, where the last look is long enough ago.
    void lookForStop(Clock::time_point now);
    // Takes every pending stop signal; the first one taken, or 0.
    int takePendingStops();
    void showProgress(bool atOnce = false);
    void clearProgress();

    QTextStream& m_err;
    sigset_t m_stopSignals; // those blocked here
    sigset_t m_callerMask;
    bool m_stopped = false;
    Clock::time_point m_nextLook = Clock::time_point::min();

    bool m_showProgress;
    bool m_progressShown = false;
    int m_columns = 80;
    Clock::time_point m_nextShow = Clock::time_point::min();
    RunTally m_tally;
};

} // namespace tarnwick
