#pragma once

#include <QByteArray>
#include <QString>

namespace tarnwick {

// Writes bytes to the file at a host path whole: into a temporary file in the same folder,
// synced, then renamed over the file, and the folder synced, so that after a crash or a
// power cut the file holds either its old text or the new one, never a part. Empty when
// written, else why not in the system's words. Blocks for the syncs.
QString writeFileWhole(const QString& path, const QByteArray& bytes);

} // namespace tarnwick
