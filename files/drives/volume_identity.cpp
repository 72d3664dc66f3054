#include "files/drives/volume_identity.h"

#include <QDir>
#include <QFile>

#include <blkid.h>

#include <cstdlib>
#include <memory>

#include <dirent.h>

namespace tarnwick {

namespace {

bool isOctal(char c) {
    return c >= '0' && c <= '7';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The name of a link of /dev/disk/by-label, where udev writes each byte that would not be
// safe in a file name (a blank, a slash) as "\x" and two hex digits.
QByteArray decodeUdevName(const QByteArray& name) {
    QByteArray bytes;
    bytes.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' &&
            hexValue(name[i + 2]) >= 0 && hexValue(name[i + 3]) >= 0) {
            bytes.append(char(hexValue(name[i + 2]) << 4 | hexValue(name[i + 3])));
            i += 3;
        } else {
            bytes.append(name[i]);
        }
    }
    return bytes;
}

// The path a device's name leads to, links followed; empty where there is none.
QByteArray realDevice(const QByteArray& path) {
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.constData(), nullptr),
                                                           &std::free);
    return real ? QByteArray(real.get()) : QByteArray();
}

// The name of the link in a folder of /dev/disk that leads to the device, decoded.
QString linkNameFor(const char* folder, const QByteArray& device) {
    DIR* dir = ::opendir(folder);
    if (!dir)
        return {};
    QString found;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name.startsWith('.'))
            continue;
        if (realDevice(QByteArray(folder) + '/' + name) == device) {
            found = QString::fromUtf8(decodeUdevName(name));
            break;
        }
    }
    ::closedir(dir);
    return found;
}

// What the file system's superblock says, read by libblkid.
VolumeIdentity probeDevice(const QByteArray& device) {
    VolumeIdentity identity;
    const std::unique_ptr<blkid_struct_probe, decltype(&blkid_free_probe)> probe(
        blkid_new_probe_from_filename(device.constData()), &blkid_free_probe);
    if (!probe)
        return identity;
    blkid_probe_enable_superblocks(probe.get(), 1);
    blkid_probe_set_superblocks_flags(probe.get(), BLKID_SUBLKS_UUID | BLKID_SUBLKS_LABEL);
    if (blkid_do_safeprobe(probe.get()) != 0)
        return identity;
    const char* value = nullptr;
    if (blkid_probe_lookup_value(probe.get(), "UUID", &value, nullptr) == 0 && value)
        identity.uuid = QString::fromUtf8(value);
    if (blkid_probe_lookup_value(probe.get(), "LABEL", &value, nullptr) == 0 && value)
        identity.label = QString::fromUtf8(value);
    return identity;
}

// Whether a mount point is path or a folder above it.
bool holds(const QByteArray& mountPoint, const QByteArray& path) {
    return mountPoint == "/" || path == mountPoint ||
           (path.startsWith(mountPoint) && path.at(mountPoint.size()) == '/');
}

// A folder and a part below it: "/" and "Bak" give "/Bak", "/sub" and "" give "/sub".
QByteArray below(const QByteArray& folder, const QByteArray& rest) {
    if (rest.isEmpty())
        return folder;
    return folder.endsWith('/') ? folder + rest : folder + '/' + rest;
}

// The part of path below one of its folders, without the slash between: "" for the folder
// itself.
QByteArray partBelow(const QByteArray& folder, const QByteArray& path) {
    if (folder == "/")
        return path.mid(1);
    return path.mid(folder.size() + 1);
}

} // namespace

QByteArray decodeMountField(const QByteArray& field) {
    QByteArray bytes;
    bytes.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && isOctal(field[i + 1]) &&
            isOctal(field[i + 2]) && isOctal(field[i + 3])) {
            bytes.append(char(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) |
                              (field[i + 3] - '0')));
            i += 3;
        } else {
            bytes.append(field[i]);
        }
    }
    return bytes;
}

QList<MountEntry> parseMountInfo(const QByteArray& text) {
    QList<MountEntry> mounts;
    for (const QByteArray& line : text.split('\n')) {
        // "36 35 98:0 /mnt1 /mnt2 rw,noatime master:1 - ext3 /dev/root rw": the fields
        // before the "-" are six and optional ones, after it three.
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype dash = fields.indexOf("-", 6);
        if (fields.size() < 10 || dash < 0 || dash + 2 >= fields.size())
            continue;
        bool number = false;
        const int id = fields[0].toInt(&number);
        const QByteArray root = decodeMountField(fields[3]);
        const QByteArray mountPoint = decodeMountField(fields[4]);
        if (!number || !root.startsWith('/') || !mountPoint.startsWith('/'))
            continue;
        mounts.append({id, QFile::encodeName(QDir::cleanPath(QFile::decodeName(root))),
                       QFile::encodeName(QDir::cleanPath(QFile::decodeName(mountPoint))),
                       decodeMountField(fields[dash + 1]), decodeMountField(fields[dash + 2])});
    }
    return mounts;
}

const MountEntry* mountHolding(const QList<MountEntry>& mounts, const QByteArray& hostPath) {
    const MountEntry* best = nullptr;
    for (const MountEntry& mount : mounts) {
        if (holds(mount.mountPoint, hostPath) &&
            (!best || mount.mountPoint.size() >= best->mountPoint.size()))
            best = &mount;
    }
    return best;
}

bool VolumeIdentity::matches(const VolumeIdentity& wanted) const {
    if (!wanted.uuid.isEmpty())
        return uuid.compare(wanted.uuid, Qt::CaseInsensitive) == 0;
    return !wanted.label.isEmpty() && label == wanted.label;
}

VolumeIdentity identifyDevice(const QByteArray& device) {
    if (!device.startsWith("/dev/"))
        return {};
    const QByteArray real = realDevice(device);
    if (real.isEmpty())
        return {};
    VolumeIdentity identity{linkNameFor("/dev/disk/by-uuid", real),
                            linkNameFor("/dev/disk/by-label", real)};
    if (identity.uuid.isEmpty()) {
        // No udev here, or it has not made the links yet; a label without a UUID comes
        // from the same probe.
        const VolumeIdentity probed = probeDevice(real);
        if (probed.isKnown())
            identity = probed;
    }
    return identity;
}

MountedVolumes::MountedVolumes(QList<MountEntry> mounts,
                               QHash<QByteArray, VolumeIdentity> identities)
    : m_mounts(std::move(mounts))
    , m_identities(std::move(identities)) {}

MountedVolumes MountedVolumes::current() {
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly))
        return MountedVolumes({});
    return MountedVolumes(parseMountInfo(table.readAll()));
}

const MountEntry* MountedVolumes::mountHolding(const QByteArray& hostPath) const {
    return tarnwick::mountHolding(m_mounts, hostPath);
}

VolumeIdentity MountedVolumes::identityOf(const MountEntry& mount) const {
    const auto known = m_identities.constFind(mount.source);
    if (known != m_identities.cend())
        return *known;
    const VolumeIdentity identity = identifyDevice(mount.source);
    m_identities.insert(mount.source, identity);
    return identity;
}

std::optional<VolumePlace> MountedVolumes::placeOf(const QByteArray& hostPath) const {
    const MountEntry* mount = mountHolding(hostPath);
    if (!mount)
        return std::nullopt;
    VolumeIdentity identity = identityOf(*mount);
    if (!identity.isKnown())
        return std::nullopt;
    return VolumePlace{std::move(identity),
                       below(mount->root, partBelow(mount->mountPoint, hostPath))};
}

std::optional<QByteArray> MountedVolumes::hostPathOf(const VolumeIdentity& wanted,
                                                     const QByteArray& folder) const {
    for (const MountEntry& mount : m_mounts) {
        if (!holds(mount.root, folder) || !identityOf(mount).matches(wanted))
            continue;
        const QByteArray path = below(mount.mountPoint, partBelow(mount.root, folder));
        // A later mount on the folder or above it hides this one there.
        if (mountHolding(path) == &mount)
            return path;
    }
    return std::nullopt;
}

} // namespace tarnwick
