#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <optional>

#include <fcntl.h>
#include <sys/stat.h>

namespace tarnwick {

// Writes a file with access and change times derived from seed, so that two files never
// share them, whose nanoseconds are not zero and whose seconds are odd: no file system
// that keeps coarser times (FAT, exFAT) keeps them as they are. With mode, the file gets
// those permission bits too.
inline bool writeStampedFile(const QString& path, const QByteArray& bytes,
                             std::optional<mode_t> mode = std::nullopt, int seed = 1) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    const QByteArray host = QFile::encodeName(path);
    const timespec times[2] = {{1400000001 + seed * 1000, 987654321 - seed},
                               {1500000001 + seed * 1000, 123456789 + seed}};
    return (!mode || ::chmod(host.constData(), *mode) == 0) &&
           ::utimensat(AT_FDCWD, host.constData(), times, 0) == 0;
}

} // namespace tarnwick
