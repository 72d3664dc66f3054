/*
 * Opens the mount table once and, on each change the notifier reports, reads it whole and passes
 * its text on.
 */
#include "files/drives/mount_watcher.h"

#include <QFile>
#include <QSocketNotifier>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace tarnwick {

MountWatcher::MountWatcher(const QString& mountTable, QObject* parent)
    : QObject(parent)
    , m_table(::open(QFile::encodeName(mountTable).constData(), O_RDONLY | O_CLOEXEC)) {
    if (m_table.get() < 0)
        return;
    // Exception is how QSocketNotifier watches POLLPRI, which is what the kernel raises on the
    // table.
    m_notifier = new QSocketNotifier(m_table.get(), QSocketNotifier::Exception, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { emit mountsChanged(read()); });
}

QByteArray MountWatcher::read() const {
    QByteArray text;
    if (m_table.get() < 0)
        return text;
    char buffer[16384];
    for (off_t at = 0;;) {
        // pread from an offset needs no seek, so every read starts at the top; it stops at 0 or an
        // error.
        const ssize_t count = ::pread(m_table.get(), buffer, sizeof buffer, at);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return text;
        text.append(buffer, count);
        at += count;
    }
}

} // namespace tarnwick
