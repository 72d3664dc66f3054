#include "files/whole_file.h"

#include "files/drives/syncs.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstring>

namespace tarnwick {

QString writeFileWhole(const QString& path, const QByteArray& bytes) {
    // QSaveFile writes a temporary file beside the target, syncs it and renames it.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return file.errorString();
    // The rename lives in the folder: until the folder is synced, a power cut may bring
    // back the old name.
    if (const int error = syncFolder(QFile::encodeName(QFileInfo(path).absolutePath())))
        return QString::fromLocal8Bit(std::strerror(error));
    return QString();
}

} // namespace tarnwick
