#pragma once

#include "files/drives/drive_table.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace tarnwick {

// The drives that the file services reach on this machine: the table the windows show, the
// mount table's changes it takes, and where a path text lands among the host's files.
class HostDrives {
public:
    virtual ~HostDrives() = default;

    virtual const DriveTable& driveTable() const = 0;
    // The mount table's text as it is now, for a drive table that follows it (see
    // DriveTable::takeMounts): whether a drive came or went.
    virtual bool takeMounts(const QByteArray& mounts) = 0;
    // The host path that a path text names (existing or not); no path when the drive is
    // unknown or not ready, or the text cannot name a host entry.
    virtual std::optional<QByteArray> HostPath(const QString& path) const = 0;
};

} // namespace tarnwick
