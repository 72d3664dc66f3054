#pragma once

#include <QByteArray>

namespace tarnwick {

// The syncs that make what is written durable, each retried while a signal interrupts it;
// 0, or the system's error. Each blocks until its drive has the data: from a few
// milliseconds to seconds on a slow stick.

// The whole file system that fd lies on (syncfs).
int syncFileSystem(int fd);
// One file (fsync).
int syncFile(int fd);
// The entries of the folder at a host path, so that a name given in it stays; a file
// system that has nothing to sync for folders says so in several ways, which count as
// done.
int syncFolder(const QByteArray& folder);

} // namespace tarnwick
