#pragma once

#include "files/drives/file_descriptor.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;

namespace tarnwick {

// Tells when the system's mount table changes: the kernel marks its file (/proc/self/mounts)
// as having urgent data when a file system is mounted or unmounted, which the event loop
// watches without polling. Each change comes with the table's text as it is then.
class MountWatcher : public QObject {
    Q_OBJECT
public:
    explicit MountWatcher(const QString& mountTable = QStringLiteral("/proc/self/mounts"),
                          QObject* parent = nullptr);

    // Whether the table could be opened; without it no change is ever told.
    bool isWatching() const { return m_notifier != nullptr; }
    // The table's text as it is now.
    QByteArray read() const;

signals:
    void mountsChanged(const QByteArray& mounts);

private:
    FileDescriptor m_table;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace tarnwick
