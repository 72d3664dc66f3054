#pragma once

// A backup drive whose power can be cut: a file system in an image file on a loop device.
// What the loop device has written into its image file is what reached the medium; what
// the kernel still holds in its caches is not. A copy of the image file taken while the
// device is idle is the drive as a power cut at that moment would leave it, and it is
// looked at as the machine would after the cut: repaired by the file system's check, then
// mounted read-only.

#include "tests/support/mount_point.h"
#include "tests/support/sizes.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnwick {

enum class DriveFileSystem {
    Ext4,      // the kernel's own driver, journalled; mounted with a commit every second
    ExFatFuse, // a USB stick's file system through exfat-fuse
};

inline const char* fileSystemName(DriveFileSystem fileSystem) {
    return fileSystem == DriveFileSystem::Ext4 ? "ext4" : "exFAT";
}

struct ToolRun {
    bool ran = false; // started and ended by itself
    int exitCode = -1;
    QByteArray output; // standard output and error
};

inline QString systemTool(const QString& name) {
    return QStandardPaths::findExecutable(name,
                                          {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"),
                                           QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
}

inline ToolRun runTool(const QString& name, const QStringList& arguments) {
    ToolRun result;
    const QString program = systemTool(name);
    if (program.isEmpty()) {
        result.output = name.toUtf8() + " is not installed";
        return result;
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    result.ran = process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit;
    result.exitCode = process.exitCode();
    result.output = process.readAll().trimmed();
    return result;
}

// Runs a tool that must succeed; false with what it said otherwise.
inline bool runToolOk(const QString& name, const QStringList& arguments, QByteArray* reason) {
    const ToolRun run = runTool(name, arguments);
    if (run.ran && run.exitCode == 0)
        return true;
    *reason = name.toUtf8() + ' ' + arguments.join(u' ').toUtf8() + " failed: " + run.output;
    return false;
}

// Why this machine cannot make such a drive, or nothing.
inline QByteArray powerCutDriveUnavailable(DriveFileSystem fileSystem) {
    if (::geteuid() != 0)
        return "mounting a drive image needs root";
    if (::access("/dev/loop-control", R_OK | W_OK) != 0)
        return "no loop devices here (/dev/loop-control)";
    QStringList tools{"losetup", "mount", "umount"};
    if (fileSystem == DriveFileSystem::Ext4) {
        tools << "mkfs.ext4"
              << "e2fsck"
              << "dumpe2fs";
    } else {
        if (::access("/dev/fuse", R_OK | W_OK) != 0)
            return "FUSE is not available here (/dev/fuse)";
        tools << "mkfs.exfat"
              << "fsck.exfat"
              << "mount.exfat-fuse";
    }
    for (const QString& tool : std::as_const(tools)) {
        if (systemTool(tool).isEmpty())
            return tool.toUtf8() + " is not installed";
    }
    return {};
}

// A loop device over an image file, detached when it goes out of scope (at once when
// unused, else by the kernel once the file system on it lets go).
class LoopDevice {
public:
    ~LoopDevice() { runTool(QStringLiteral("losetup"), {QStringLiteral("-d"), m_path}); }
    LoopDevice(const LoopDevice&) = delete;
    LoopDevice& operator=(const LoopDevice&) = delete;

    static std::unique_ptr<LoopDevice> attach(const QString& image, bool readOnly,
                                              QByteArray* reason) {
        QStringList arguments{QStringLiteral("--find"), QStringLiteral("--show")};
        if (readOnly)
            arguments << QStringLiteral("--read-only");
        const ToolRun run = runTool(QStringLiteral("losetup"), arguments << image);
        if (!run.ran || run.exitCode != 0 || !run.output.startsWith("/dev/loop")) {
            *reason = "no loop device: " + run.output;
            return nullptr;
        }
        return std::unique_ptr<LoopDevice>(new LoopDevice(QString::fromUtf8(run.output)));
    }

    QString path() const { return m_path; }

    // The device's counts of finished writes, discards and flushes and of writes in
    // flight: while they stay the same, nothing reaches its image file.
    QByteArray activity() const {
        const QString block = QStringLiteral("/sys/block/") + QFileInfo(m_path).fileName();
        QFile stat(block + QStringLiteral("/stat"));
        QFile inflight(block + QStringLiteral("/inflight"));
        if (!stat.open(QIODevice::ReadOnly) || !inflight.open(QIODevice::ReadOnly))
            return {};
        const QList<QByteArray> counts = stat.readAll().simplified().split(' ');
        const QList<QByteArray> flying = inflight.readAll().simplified().split(' ');
        if (counts.size() < 15 || flying.size() < 2)
            return {};
        // Fields 5 (writes), 12 (discards) and 16 (flushes, where the kernel counts them).
        return counts.at(4) + ' ' + counts.at(11) + ' ' + counts.value(15) + " in flight " +
               flying.at(1);
    }
    static bool writing(const QByteArray& activity) { return !activity.endsWith(" in flight 0"); }

private:
    explicit LoopDevice(QString path)
        : m_path(std::move(path)) {}
    QString m_path;
};

inline bool makeFileSystem(DriveFileSystem fileSystem, const QString& image, qint64 bytes,
                           QByteArray* reason) {
    QFile file(image);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || !file.resize(bytes)) {
        *reason = "cannot make the image file " + QFile::encodeName(image);
        return false;
    }
    file.close();
    if (fileSystem == DriveFileSystem::ExFatFuse)
        return runToolOk(QStringLiteral("mkfs.exfat"), {image}, reason);
    // Blocks of 4 KiB as on a real drive (a small image would get 1 KiB), and the inode
    // tables written now: a lazy initialisation would write to the drive in the background
    // and keep it from ever being idle.
    return runToolOk(
        QStringLiteral("mkfs.ext4"),
        {"-q", "-F", "-b", "4096", "-E", "lazy_itable_init=0,lazy_journal_init=0", image}, reason);
}

// A file system in an image file, mounted on a folder through a loop device of its own;
// unmounted and detached when it goes out of scope, also when a test failed.
class MountedImage {
public:
    ~MountedImage() {
        if (m_mounted)
            runTool(QStringLiteral("umount"), {QStringLiteral("-l"), m_mountPoint});
    }
    MountedImage(const MountedImage&) = delete;
    MountedImage& operator=(const MountedImage&) = delete;

    // Mounts the image on the empty folder mountPoint: ext4 with a journal commit every
    // second, so that names and sizes reach the medium long before data that only waits
    // in the page cache; read-only where asked, for a look at a repaired copy.
    static std::unique_ptr<MountedImage> mount(DriveFileSystem fileSystem, const QString& image,
                                               const QString& mountPoint, bool readOnly,
                                               QByteArray* reason) {
        if (!QDir().mkpath(mountPoint)) {
            *reason = "cannot make the mount point " + QFile::encodeName(mountPoint);
            return nullptr;
        }
        std::unique_ptr<MountedImage> mounted(new MountedImage(mountPoint));
        mounted->m_device = LoopDevice::attach(image, readOnly, reason);
        if (!mounted->m_device)
            return nullptr;
        const QString device = mounted->m_device->path();
        const bool done =
            fileSystem == DriveFileSystem::Ext4
                ? runToolOk(QStringLiteral("mount"),
                            {"-t", "ext4", "-o", readOnly ? "ro" : "commit=1", device, mountPoint},
                            reason)
                : runToolOk(QStringLiteral("mount.exfat-fuse"),
                            readOnly ? QStringList{"-o", "ro", device, mountPoint}
                                     : QStringList{device, mountPoint},
                            reason);
        if (!done)
            return nullptr;
        mounted->m_mounted = true;
        if (!waitUntilMounted(mountPoint)) {
            *reason = "the image did not appear on " + QFile::encodeName(mountPoint);
            return nullptr;
        }
        return mounted;
    }

    QString path() const { return m_mountPoint; }
    const LoopDevice& device() const { return *m_device; }

    // Unmounts cleanly, everything written; false, with what umount said, where it failed.
    bool unmount(QByteArray* reason) {
        if (!runToolOk(QStringLiteral("umount"), {m_mountPoint}, reason))
            return false;
        m_mounted = false;
        return true;
    }

private:
    explicit MountedImage(QString mountPoint)
        : m_mountPoint(std::move(mountPoint)) {}

    QString m_mountPoint;
    std::unique_ptr<LoopDevice> m_device;
    bool m_mounted = false;
};

// Copies an image file, keeping its holes, which are most of it.
inline bool copyImageFile(const QString& from, const QString& to, QByteArray* reason) {
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    const int out =
        ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    struct stat info;
    bool done =
        in >= 0 && out >= 0 && ::fstat(in, &info) == 0 && ::ftruncate(out, info.st_size) == 0;
    static constexpr off_t Chunk = MiB;
    std::unique_ptr<char[]> buffer(new char[Chunk]);
    for (off_t data = 0; done;) {
        data = ::lseek(in, data, SEEK_DATA);
        if (data < 0) {
            done = errno == ENXIO; // no data after this point
            break;
        }
        const off_t hole = ::lseek(in, data, SEEK_HOLE);
        for (off_t at = data; done && at < hole;) {
            const ssize_t count =
                ::pread(in, buffer.get(), std::size_t(std::min(Chunk, hole - at)), at);
            done = count > 0 && ::pwrite(out, buffer.get(), std::size_t(count), at) == count;
            at += count;
        }
        data = hole;
    }
    if (!done)
        *reason = "cannot copy the image " + QFile::encodeName(from) + ": " + std::strerror(errno);
    if (in >= 0)
        ::close(in);
    if (out >= 0)
        ::close(out);
    return done;
}

// Copies what has reached the medium of a mounted image: the image file, read while its
// loop device neither has a write in flight nor finishes one, so that the copy is the
// medium at one instant, as a power cut would leave it. Retries while the device works.
inline bool copyMedium(const QString& image, const LoopDevice& device, const QString& copy,
                       QByteArray* reason) {
    for (int attempt = 0; attempt < 500; ++attempt) {
        const QByteArray before = device.activity();
        if (before.isEmpty()) {
            *reason = "cannot read the activity of " + device.path().toUtf8();
            return false;
        }
        if (!LoopDevice::writing(before)) {
            if (!copyImageFile(image, copy, reason))
                return false;
            if (device.activity() == before)
                return true;
        }
        QThread::msleep(10);
    }
    *reason = "the drive never stopped writing long enough for a snapshot";
    return false;
}

// Makes every block that the ext4 file system in an image uses take space in the image
// file (mkfs leaves even the journal and the inode tables as holes). On a file system that
// fills up, writes to those blocks then always land, and only the writes to blocks that
// were free fail: the drive fails at writing data back, not at its journal.
inline bool allocateUsedBlocks(const QString& image, QByteArray* reason) {
    const ToolRun run = runTool(QStringLiteral("dumpe2fs"), {image});
    if (!run.ran || run.exitCode != 0) {
        *reason = "dumpe2fs failed: " + run.output;
        return false;
    }
    qint64 blockSize = 0;
    qint64 blocks = 0;
    QList<std::pair<qint64, qint64>> free; // first and last block of each free range
    for (const QByteArray& line : run.output.split('\n')) {
        if (line.startsWith("Block size:"))
            blockSize = line.mid(11).trimmed().toLongLong();
        else if (line.startsWith("Block count:"))
            blocks = line.mid(12).trimmed().toLongLong();
        else if (line.startsWith("  Free blocks: ")) { // a group's ranges, not the total
            for (const QByteArray& range : line.mid(15).split(',')) {
                const QList<QByteArray> ends = range.trimmed().split('-');
                if (!ends.first().isEmpty())
                    free.append({ends.first().toLongLong(), ends.last().toLongLong()});
            }
        }
    }
    if (blockSize <= 0 || blocks <= 0) {
        *reason = "dumpe2fs told no block size or count";
        return false;
    }
    const int fd = ::open(QFile::encodeName(image).constData(), O_RDWR | O_CLOEXEC);
    bool done = fd >= 0;
    qint64 next = 0; // the first block not yet allocated or known free
    free.append({blocks, blocks});
    for (const auto& [first, last] : std::as_const(free)) {
        if (done && first > next)
            done = ::fallocate(fd, 0, next * blockSize, (first - next) * blockSize) == 0;
        next = std::max(next, last + 1);
    }
    if (!done)
        *reason = "cannot allocate the used blocks: " + QByteArray(std::strerror(errno));
    if (fd >= 0)
        ::close(fd);
    return done;
}

// A copy of a drive's image, repaired as the machine would after a power cut (e2fsck
// replays the journal; fsck.exfat mends what a cut tore) and mounted read-only.
inline std::unique_ptr<MountedImage> mountAfterRepair(DriveFileSystem fileSystem,
                                                      const QString& copy,
                                                      const QString& mountPoint,
                                                      QByteArray* reason) {
    const ToolRun check = fileSystem == DriveFileSystem::Ext4
                              ? runTool(QStringLiteral("e2fsck"), {QStringLiteral("-fy"), copy})
                              : runTool(QStringLiteral("fsck.exfat"), {QStringLiteral("-y"), copy});
    // 1: errors were corrected, 2: the same, for a mounted system; above that the file
    // system is beyond repair.
    if (!check.ran || check.exitCode > 2) {
        *reason = "the file system check could not repair the drive (exit " +
                  QByteArray::number(check.exitCode) + "): " + check.output.right(2000);
        return nullptr;
    }
    return MountedImage::mount(fileSystem, copy, mountPoint, true, reason);
}

} // namespace tarnwick
