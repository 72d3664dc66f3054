#include "files/copy/copy_pace.h"

#include "core/run_progress.h"

#include <algorithm>

namespace tarnwick {

namespace {

// A piece should take about this long: short enough that the window answers at once,
// long enough that the calls between pieces cost nothing.
constexpr std::chrono::milliseconds PieceTime{50};
constexpr std::size_t SmallestPiece = std::size_t(256) << 10;
constexpr std::size_t LargestPiece = std::size_t(64) << 20;

} // namespace

bool CopyPace::advance(qint64 count) {
    if (!paced())
        return true;
    const Clock::time_point now = Clock::now();
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(now - m_pieceStarted);
    m_pieceStarted = now;
    // Twice as large after a quick piece, in proportion after a slow one.
    if (took < PieceTime / 2)
        m_piece = std::min(m_piece * 2, LargestPiece);
    else if (took > PieceTime)
        m_piece = std::max(
            std::size_t(double(m_piece) * double(PieceTime.count() * 1000) / double(took.count())),
            SmallestPiece);
    if (m_stop)
        return !m_stop->load();
    m_progress->bytesWritten(count);
    return !m_progress->stopRequested();
}

bool CopyPace::readingBack(qint64 bytes, qint64 total) {
    if (m_stop)
        return !m_stop->load();
    if (!m_progress)
        return true;
    m_progress->verifying(bytes, total);
    return !m_progress->stopRequested();
}

void CopyPace::stillWaiting() {
    if (m_progress)
        m_progress->stillWaiting();
}

} // namespace tarnwick
