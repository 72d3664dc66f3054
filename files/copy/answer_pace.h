#pragma once

#include "files/copy/slow_stretches.h"

#include <chrono>

namespace tarnwick {

// Whether a run's copies wait on their backup drive's answers. Each call on a network volume
// or a FUSE drive waits for a round trip (to the server, to the driver), where a local disk
// answers from memory. A copy's calls on its backup drive other than moving its data
// (looking at its target, making its file, setting its times and bits) take a local disk
// some 20 to 100 µs in all; on sshfs over the loopback they take over a millisecond, and over a
// network ten round trips. Where most copies of a stretch waited longer than a local disk ever
// makes them, the run's drives answer slowly, and copies go in flight side by side
// (CopiesInFlight): the drive serves several at once while each waits for its answers.
// Only the calls are timed, not the data: a big file or a slow source is no sign of latency.
class AnswerPace {
public:
    // A local disk under load answers a copy's calls within a few hundred µs.
    void noteCopy(std::chrono::nanoseconds calls) {
        m_stretches.note(calls > std::chrono::microseconds(700));
    }
    bool isSlow() const { return m_stretches.isSlow(); }

private:
    // Few copies: on a slow drive each costs many round trips.
    SlowStretches<8> m_stretches;
};

} // namespace tarnwick
