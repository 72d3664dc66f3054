#pragma once

#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <cstddef>

namespace tarnwick {

class RunProgress;

// How the copies of a run keep the run's follower answered. A big file moves in pieces,
// each small enough to take a moment; between them the follower is told how far the copy
// is and asked whether to stop. A piece grows while pieces go fast and shrinks when one is
// slow, so that a fast drive takes few calls and a slow stick or network source still
// lets the window answer a few times a second. A file that fits one piece costs nothing.
// Without a follower a file moves in one piece and is never stopped.
class CopyPace {
public:
    CopyPace() = default;
    explicit CopyPace(RunProgress& progress)
        : m_progress(&progress)
        , m_pieceStarted(Clock::now()) {}
    // For copies written away from the run's thread, which may not call its follower: a big
    // file still moves in pieces, and stops between them once stop is set.
    explicit CopyPace(const std::atomic<bool>& stop)
        : m_stop(&stop)
        , m_pieceStarted(Clock::now()) {}

    // What the next piece may ask for.
    std::size_t piece() const { return paced() ? m_piece : NoFollowerPiece; }
    // A file of more than one piece begins.
    void begin() { m_pieceStarted = Clock::now(); }
    // count more bytes were written; whether to go on (false: the follower asks to stop).
    bool advance(qint64 count);
    // Calls wait(timeout) until it says done, telling the follower meanwhile that the run
    // still waits.
    template <class Wait> void waitUntil(Wait wait) {
        while (!wait(paced() ? WaitSlice : std::chrono::milliseconds(std::chrono::hours(24))))
            stillWaiting();
    }

    // As waitUntil, while copies are read back from their drive: tells the follower of the
    // bytes compared so far, and sets stop where the follower asks to stop.
    template <class Wait>
    void waitWhileReadingBack(Wait wait, const std::atomic<qint64>& bytes, qint64 total,
                              std::atomic<bool>& stop) {
        while (!wait(paced() ? WaitSlice : std::chrono::milliseconds(std::chrono::hours(24)))) {
            if (!readingBack(bytes.load(std::memory_order_relaxed), total))
                stop.store(true);
        }
    }

private:
    bool paced() const { return m_progress || m_stop; }
    // Tells the follower of the bytes read back; whether to go on.
    bool readingBack(qint64 bytes, qint64 total);

    using Clock = std::chrono::steady_clock;
    static constexpr std::size_t FirstPiece = std::size_t(1) << 20;
    static constexpr std::size_t NoFollowerPiece = std::size_t(1) << 30;
    static constexpr std::chrono::milliseconds WaitSlice{100};

    void stillWaiting();

    RunProgress* m_progress = nullptr;
    const std::atomic<bool>* m_stop = nullptr;
    std::size_t m_piece = FirstPiece;
    Clock::time_point m_pieceStarted;
};

} // namespace tarnwick
