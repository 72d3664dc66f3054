#pragma once

#include "files/copy/slow_stretches.h"

#include <QtGlobal>

#include <chrono>

namespace tarnwick {

// Whether a run's files come slowly from their drive: read from a disk rather than from
// memory. A copy whose data took longer than a file in memory takes counts as slow: a copy
// of a small file from memory takes some 10 µs, one that waits for even a fast disk 40 and
// more. Where most copies of a stretch were slow, the run's files are; a few slow ones among
// many are the machine busy with something else. Once the run's files are found slow, the
// run reads its next files ahead (ReadAhead).
class SourcePace {
public:
    void noteCopy(qint64 bytes, std::chrono::nanoseconds took) {
        // 30 µs, and a nanosecond a byte: a GiB a second, slower than any copy in memory.
        m_stretches.note(took > std::chrono::microseconds(30) + std::chrono::nanoseconds(bytes));
    }
    bool isSlow() const { return m_stretches.isSlow(); }

private:
    SlowStretches<32> m_stretches;
};

} // namespace tarnwick
