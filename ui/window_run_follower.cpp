#include "window_run_follower.h"
#include "run_status.h"

#include <QCoreApplication>
#include <QPushButton>

namespace tarnwick {

namespace {

// How often the windows answer during a run: well within a quarter of a second.
constexpr qint64 AnswerIntervalMs = 100;
// The rate is shown once the run has gone on this long, over the last few seconds.
constexpr qint64 SteadyAfterMs = 2000;
constexpr qint64 RateWindowMs = 5000;

} // namespace

WindowRunFollower::WindowRunFollower(QWidget& window, RunStatus* status,
                                     std::function<void()> refresh, RunKind kind)
    : m_status(status)
    , m_refresh(std::move(refresh))
    , m_held(window, status ? status->stopButton() : nullptr, [this] { requestStop(); }) {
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
    QObject::disconnect(m_status, &RunStatus::stopWanted, m_status, nullptr);
    m_figures.tally.runEnded();
    m_figures.stopped = m_stopWanted;
    m_figures.bytesPerSecond.reset();
    m_status->show(m_figures);
    m_status->end();
}

void WindowRunFollower::runStarted(qsizetype entries, qint64 bytes) {
    m_figures.tally.runStarted(entries, bytes);
    answer(true);
}

void WindowRunFollower::fileStarted(const QString& source, qint64 bytes) {
    m_figures.tally.fileStarted(source, bytes);
}

void WindowRunFollower::bytesWritten(qint64 bytes) {
    m_figures.tally.bytesWritten(bytes);
    answer();
}

void WindowRunFollower::entryDone(qsizetype done) {
    m_figures.tally.entryDone(done);
    answer();
}

void WindowRunFollower::writingToDrive() {
    m_figures.tally.writingToDrive();
    answer(true);
}

void WindowRunFollower::stillWaiting() {
    answer();
}

void WindowRunFollower::verifying(qint64 bytes, qint64 total) {
    m_figures.tally.verifying(bytes, total);
    answer();
}

bool WindowRunFollower::stopRequested() {
    answer();
    return m_stopWanted;
}

void WindowRunFollower::measureRate() {
    const qint64 now = m_run.elapsed();
    m_samples.emplace_back(now, m_figures.tally.bytesDone());
    while (m_samples.size() > 2 && now - m_samples.front().first > RateWindowMs)
        m_samples.pop_front();
    const auto& [since, bytesThen] = m_samples.front();
    if (now < SteadyAfterMs || now - since < SteadyAfterMs / 2) {
        m_figures.bytesPerSecond.reset();
        return;
    }
    m_figures.bytesPerSecond =
        double(m_figures.tally.bytesDone() - bytesThen) * 1000.0 / double(now - since);
}

void WindowRunFollower::answer(bool now) {
    const qint64 at = m_run.elapsed();
    if (!now && at - m_lastAnswerMs < AnswerIntervalMs)
        return;
    measureRate();
    if (m_refresh)
        m_refresh();
    if (m_status)
        m_status->show(m_figures);
    QCoreApplication::processEvents();
    m_lastAnswerMs = m_run.elapsed();
}

} // namespace tarnwick
