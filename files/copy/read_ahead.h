#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace tarnwick {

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
        // Once the window is asked for, the reader waits until the run has moved on by this
        // many entries (at most window) before it asks for more: waking it costs the reader
        // and the run a switch of threads each, too much to pay for every file.
        qsizetype batch = 32;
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
    // Whether the reader has files to ask for: room for a batch of them in the window.
    bool hasWork() const;

    const Limits m_limits;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::pair<qsizetype, QByteArray>> m_files; // not read ahead yet, in order
    qsizetype m_reached = 0;
    bool m_ending = false;
    std::thread m_thread; // last: starts once the rest is made
};

} // namespace tarnwick
