#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QThread>

#include <sys/stat.h>

namespace tarnwick {

// Whether a folder is a file system of its own: a mount is in place on it. FUSE drivers
// return before their mount is, so the tests that mount wait for this.
inline bool isMountPoint(const QString& folder) {
    const QByteArray point = QFile::encodeName(folder);
    struct stat mounted, parent;
    return ::stat(point.constData(), &mounted) == 0 &&
           ::stat((point + "/..").constData(), &parent) == 0 && mounted.st_dev != parent.st_dev;
}

// Waits up to ten seconds for a mount to be in place on the folder.
inline bool waitUntilMounted(const QString& folder) {
    for (int wait = 0; wait < 200; ++wait) {
        if (isMountPoint(folder))
            return true;
        QThread::msleep(50);
    }
    return false;
}

} // namespace tarnwick
