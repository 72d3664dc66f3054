#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace tarnwick {

// Whether a run's files come slowly from their drive: read from a disk rather than from
// memory. A copy whose data took longer than a file in memory takes counts as slow: a copy
// of a small file from memory takes some 10 µs, one that waits for even a fast disk 40 and
// more. Where most copies of a stretch were slow, the run's files are; a few slow ones among many
// are the machine busy with something else.
class SourcePace {
public:
    void noteCopy(qint64 bytes, std::chrono::nanoseconds took) {
        // 30 µs, and a nanosecond a byte: a GiB a second, slower than any copy in memory.
        if (took > std::chrono::microseconds(30) + std::chrono::nanoseconds(bytes))
            ++m_slowInStretch;
        if (++m_inStretch < Stretch)
            return;
        m_slow = m_slow || m_slowInStretch * 2 > Stretch;
        m_inStretch = 0;
        m_slowInStretch = 0;
    }
    bool isSlow() const { return m_slow; }

private:
    static constexpr int Stretch = 32;
    int m_inStretch = 0;
    int m_slowInStretch = 0;
    bool m_slow = false;
};

// Asks the kernel for the next files of a run while the run copies the one before, so that a
// disk that could serve many reads at once is not given one at a time: each file ahead is
// opened, and its first bytes asked for with POSIX_FADV_WILLNEED, which starts the reading
// and returns; the file is closed again at once. That is one thread, one descriptor, and at
// most window files of at most bytesPerFile each in the page cache ahead of the copy.
// Files are known by their place in the run (entry); only regular files are opened, so no
// FIFO or device is ever touched.
class ReadAhead {
public:
    struct Limits {
        qsizetype window = 128;
        qint64 bytesPerFile = qint64(1) << 20;
    };
    explicit ReadAhead(Limits limits);
    ReadAhead()
        : ReadAhead(Limits{}) {}
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The host file of entry, which the run copies after those added before.
    void add(qsizetype entry, QByteArray path);
    // The run has turned to entry: the files up to window entries past it are read ahead,
    // and those before it no longer are.
    void reached(qsizetype entry);
    qsizetype window() const { return m_limits.window; }

private:
    void run();

    const Limits m_limits;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::pair<qsizetype, QByteArray>> m_files; // not read ahead yet, in order
    qsizetype m_reached = 0;
    bool m_ending = false;
    std::thread m_thread; // last: starts once the rest is made
};

} // namespace tarnwick
