#include "files/drives/name_limits.h"

#include "files/drives/host_names.h"

#include <QFile>
#include <QList>
#include <QString>

#include <climits>
#include <cstring>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace tarnwick {

namespace {

#ifndef EXFAT_SUPER_MAGIC
#define EXFAT_SUPER_MAGIC 0x2011BAB0
#endif
#ifndef FUSE_SUPER_MAGIC
#define FUSE_SUPER_MAGIC 0x65735546
#endif

// FAT and exFAT hold names of up to 255 UTF-16 characters.
constexpr qint64 FatNameLimit = 255;

// Whether the boot sector of a device or image says FAT or exFAT.
bool bootSectorIsFat(const QByteArray& device) {
    QFile file(QFile::decodeName(device));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray sector = file.read(90);
    return sector.mid(3, 8) == "EXFAT   " || sector.mid(82, 5) == "FAT32" ||
           sector.mid(54, 3) == "FAT";
}

// Whether the FUSE drive that holds folder keeps FAT or exFAT: its type in the mount table
// ("fuse.fusefat", "fuse.exfat"), or for a block device ("fuseblk") its boot sector.
bool fuseDriveIsFat(const QByteArray& folder) {
    struct stat info;
    if (::stat(folder.constData(), &info) != 0)
        return false;
    const QByteArray device =
        QByteArray::number(major(info.st_dev)) + ':' + QByteArray::number(minor(info.st_dev));
    QFile mounts(QStringLiteral("/proc/self/mountinfo"));
    if (!mounts.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : mounts.readAll().split('\n')) {
        // ID PARENT MAJOR:MINOR ROOT POINT OPTIONS [TAGS...] - TYPE SOURCE SUPER-OPTIONS
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype dash = fields.indexOf("-");
        if (fields.size() < 3 || fields[2] != device || dash < 0 || dash + 2 >= fields.size())
            continue;
        const QByteArray& type = fields[dash + 1];
        if (type.endsWith("fat"))
            return true;
        return type == "fuseblk" && bootSectorIsFat(fields[dash + 2]);
    }
    return false;
}

} // namespace

std::optional<LengthBreach> lengthBreachOf(const QByteArray& hostPath) {
    if (hostPath.size() >= PATH_MAX)
        return LengthBreach{LengthBreach::Part::Path, hostPath.size(), PATH_MAX - 1, false};
    QByteArray folder = parentFolder(hostPath);
    struct statfs system;
    while (::statfs(folder.constData(), &system) != 0) {
        if (folder == "/")
            return std::nullopt;
        folder = parentFolder(folder);
    }
    const QByteArray name = hostPath.mid(hostPath.lastIndexOf('/') + 1);
    const bool fat = system.f_type == MSDOS_SUPER_MAGIC || system.f_type == EXFAT_SUPER_MAGIC ||
                     (system.f_type == FUSE_SUPER_MAGIC && fuseDriveIsFat(folder));
    const qint64 length = fat ? QString::fromUtf8(name).size() : name.size();
    const qint64 limit = fat ? FatNameLimit : qint64(system.f_namelen);
    if (limit <= 0 || length <= limit)
        return std::nullopt;
    return LengthBreach{LengthBreach::Part::Name, length, limit, fat};
}

} // namespace tarnwick
