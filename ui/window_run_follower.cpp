/*
 * Gathers a run's progress into a mutex-guarded tally from the run's thread and turns it into
 * status-bar figures on the window thread. The constructor starts the run timer, ties the status
 * bar's stop signal to requestStop and begins the status. Each show copies the tally, marks
 * whether a stop is wanted and measures a rate from samples of bytes done. The destructor shows
 * the final figures without a rate and ends the status.
 */
#include "window_run_follower.h"
#include "run_status.h"

namespace tarnwick {

namespace {

// The rate is shown once the run has gone on this long, over the last few seconds.
constexpr qint64 SteadyAfterMs = 2000;
constexpr qint64 RateWindowMs = 5000;

} // namespace

WindowRunFollower::WindowRunFollower(RunStatus* status, RunKind kind)
    : m_status(status) {
    m_figures.kind = kind;
    m_run.start();
    if (m_status) {
        QObject::connect(m_status, &RunStatus::stopWanted, m_status, [this] { requestStop(); });
        m_status->begin();
    }
}

WindowRunFollower::~WindowRunFollower() {
    if (!m_status)
        return;
    // Disconnected because the lambda captures this, and the status bar outlives the follower.
    QObject::disconnect(m_status, &RunStatus::stopWanted, m_status, nullptr);
    m_figures.tally = tally();
    m_figures.tally.runEnded();
    m_figures.stopping = false;
    // Stopped whether the stop was asked for through requestStop or through abandon.
    m_figures.stopped = m_stopWanted;
    m_figures.bytesPerSecond.reset();
    m_status->show(m_figures);
    m_status->end();
}

RunTally WindowRunFollower::tally() const {
    const std::lock_guard lock(m_mutex);
    return m_tally;
}

void WindowRunFollower::requestStop() {
    const RunTally now = tally();
    // A second request is ignored, and so is one made while copies are being written but not read
    // back; Stop then does nothing until verifying starts.
    if (m_stopWanted || (now.isWritingToDrive() && !now.isVerifying()))
        return;
    m_stopWanted = true;
    show();
}

void WindowRunFollower::show() {
    m_figures.tally = tally();
    m_figures.stopping = m_stopWanted;
    measureRate();
    if (m_status)
        m_status->show(m_figures);
}

void WindowRunFollower::runStarted(qsizetype entries, qint64 bytes) {
    const std::lock_guard lock(m_mutex);
    m_tally.runStarted(entries, bytes);
}

void WindowRunFollower::fileStarted(const QString& source, qint64 bytes) {
    const std::lock_guard lock(m_mutex);
    m_tally.fileStarted(source, bytes);
}

void WindowRunFollower::bytesWritten(qint64 bytes) {
    const std::lock_guard lock(m_mutex);
    m_tally.bytesWritten(bytes);
}

void WindowRunFollower::entryDone(qsizetype done) {
    const std::lock_guard lock(m_mutex);
    m_tally.entryDone(done);
}

void WindowRunFollower::writingToDrive() {
    const std::lock_guard lock(m_mutex);
    m_tally.writingToDrive();
}

void WindowRunFollower::verifying(qint64 bytes, qint64 total) {
    const std::lock_guard lock(m_mutex);
    m_tally.verifying(bytes, total);
}

void WindowRunFollower::measureRate() {
    const qint64 now = m_run.elapsed();
    m_samples.emplace_back(now, m_figures.tally.bytesDone());
    // At least two samples always stay, so when show is called seldom the oldest can lie further
    // back than the window.
    while (m_samples.size() > 2 && now - m_samples.front().first > RateWindowMs)
        m_samples.pop_front();
    const auto& [since, bytesThen] = m_samples.front();
    // No rate in the first 2000 ms, or while the oldest sample is less than 1000 ms old: samples
    // at 2100 and 2600 give none.
    if (now < SteadyAfterMs || now - since < SteadyAfterMs / 2) {
        m_figures.bytesPerSecond.reset();
        return;
    }
    // 3,000,000 more bytes over 4000 ms gives 750,000 bytes a second.
    m_figures.bytesPerSecond =
        double(m_figures.tally.bytesDone() - bytesThen) * 1000.0 / double(now - since);
}

} // namespace tarnwick
