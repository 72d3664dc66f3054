/*
 * Runs one reader thread that asks the kernel for the first bytes of files the run will copy soon.
 * add queues files in run order and reached moves the window on; each wakes the thread only once a
 * whole batch fits in the window. The thread then asks for every queued file inside the window,
 * and the destructor ends it, leaving files still queued unread.
 */
#include "files/copy/read_ahead.h"

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnwick {

namespace {

void askForFile(const QByteArray& path, qint64 bytes) {
    // Looked at before it is opened: opening a FIFO releases a writer waiting on it, and
    // opening a device can act on it.
    struct stat status;
    if (::stat(path.constData(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size == 0)
        return;
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return;
    ::posix_fadvise(fd, 0, off_t(std::min<qint64>(bytes, status.st_size)), POSIX_FADV_WILLNEED);
    ::close(fd);
}

} // namespace

ReadAhead::ReadAhead(Limits limits)
    : m_limits(limits)
    , m_thread([this] { run(); }) {}

ReadAhead::~ReadAhead() {
    {
        const std::lock_guard lock(m_mutex);
        m_ending = true;
    }
    m_wake.notify_one();
    // The reader finishes the file in hand, sees m_ending once it relocks, and returns.
    m_thread.join();
}

void ReadAhead::add(qsizetype entry, QByteArray path) {
    bool wake = false;
    {
        const std::lock_guard lock(m_mutex);
        m_files.emplace_back(entry, std::move(path));
        wake = hasWork();
    }
    if (wake)
        m_wake.notify_one();
}

void ReadAhead::reached(qsizetype entry) {
    bool wake = false;
    {
        const std::lock_guard lock(m_mutex);
        m_reached = entry;
        // The run reads those itself now.
        while (!m_files.empty() && m_files.front().first <= entry)
            m_files.pop_front();
        wake = hasWork();
    }
    if (wake)
        m_wake.notify_one();
}

bool ReadAhead::hasWork() const {
    // With window 128, batch 32 and m_reached 0, a front entry 97 gives 97+31=128, which is work;
    // 98 is not. Batch is kept between 1 and window.
    const qsizetype batch = std::max<qsizetype>(std::min(m_limits.batch, m_limits.window), 1);
    return !m_files.empty() && m_files.front().first + batch - 1 <= m_reached + m_limits.window;
}

void ReadAhead::run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        // The predicate also covers a notification sent before the wait began.
        m_wake.wait(lock, [this] { return m_ending || hasWork(); });
        // The whole room of the window, without waiting again in between.
        while (!m_ending && !m_files.empty() &&
               m_files.front().first <= m_reached + m_limits.window) {
            const QByteArray path = std::move(m_files.front().second);
            m_files.pop_front();
            // Unlocked while the file is opened, so add and reached never wait on the file system.
            lock.unlock();
            askForFile(path, m_limits.bytesPerFile);
            lock.lock();
        }
        if (m_ending)
            return;
    }
}

} // namespace tarnwick
