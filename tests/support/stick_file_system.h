#pragma once

#include "tests/support/mount_point.h"
#include "tests/support/sizes.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace tarnwick {

// The file systems of USB sticks and memory cards.
enum class StickFormat { ExFat, Fat32 };
inline constexpr StickFormat StickFormats[] = {StickFormat::ExFat, StickFormat::Fat32};

inline const char* formatName(StickFormat format) {
    return format == StickFormat::ExFat ? "exFAT" : "FAT32";
}

// A small image of a stick's file system, made for one test and mounted through FUSE on a
// folder of the test: exFAT by exfat-fuse on a loop device (it needs a block device), FAT32
// by fusefat on the image file. Going out of scope unmounts it and removes the image, also
// when the test failed; pull() unmounts it at once, as a stick pulled out of its socket.
class StickFileSystem {
public:
    ~StickFileSystem() { pull(); }
    StickFileSystem(const StickFileSystem&) = delete;
    StickFileSystem& operator=(const StickFileSystem&) = delete;

    // A fresh file system of the given size mounted on the empty folder mountPoint; none,
    // with the reason in *reason, where the machine lacks root, FUSE, loop devices or the
    // tools.
    static std::unique_ptr<StickFileSystem> mount(StickFormat format, const QString& mountPoint,
                                                  int mebibytes, QByteArray* reason) {
        if (::geteuid() != 0) {
            *reason = "mounting a stick image needs root";
            return nullptr;
        }
        if (::access("/dev/fuse", R_OK | W_OK) != 0) {
            *reason = "FUSE is not available here (/dev/fuse)";
            return nullptr;
        }
        std::unique_ptr<StickFileSystem> stick(new StickFileSystem(mountPoint));
        if (!stick->m_imageFolder.isValid()) {
            *reason = "cannot make a folder for the image";
            return nullptr;
        }
        const QString image = stick->m_imageFolder.filePath(QStringLiteral("stick.img"));
        QFile file(image);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(mebibytes * MiB)) {
            *reason = "cannot make the image file";
            return nullptr;
        }
        file.close();
        if (!stick->makeFileSystem(format, image, reason) || !stick->attach(reason))
            return nullptr;
        return stick;
    }

    QString path() const { return m_mountPoint; }

    // Unmounts at once, even while files are open on it (those go on to fail), and removes
    // the mount point's folder, as the desktop does when a stick is pulled out.
    void pull() {
        if (!m_mounted)
            return;
        m_mounted = false;
        runTool(QStringLiteral("fusermount"),
                {QStringLiteral("-u"), QStringLiteral("-z"), m_mountPoint});
        QDir().rmdir(m_mountPoint);
    }

    // Mounts the same image again after pull(), to look at what it holds.
    bool remount(QByteArray* reason) {
        if (!QDir().mkpath(m_mountPoint)) {
            *reason = "cannot make the mount point again";
            return false;
        }
        return attach(reason);
    }

private:
    explicit StickFileSystem(QString mountPoint)
        : m_mountPoint(std::move(mountPoint)) {}

    bool makeFileSystem(StickFormat format, const QString& image, QByteArray* reason) {
        m_format = format;
        m_image = image;
        return format == StickFormat::ExFat
                   ? runTool(QStringLiteral("mkfs.exfat"), {image}, reason)
                   : runTool(QStringLiteral("mkfs.fat"),
                             {QStringLiteral("-F"), QStringLiteral("32"), image}, reason);
    }

    bool attach(QByteArray* reason) {
        return m_format == StickFormat::ExFat
                   ? attachExFat(reason)
                   : mountWith(QStringLiteral("fusefat"),
                               {QStringLiteral("-o"), QStringLiteral("rw+"), m_image, m_mountPoint},
                               reason);
    }

    bool attachExFat(QByteArray* reason) {
        QByteArray device;
        if (!runTool(QStringLiteral("losetup"),
                     {QStringLiteral("--find"), QStringLiteral("--show"), m_image}, &device)) {
            *reason = "no loop device: " + device;
            return false;
        }
        device = device.trimmed();
        const bool mounted = mountWith(QStringLiteral("mount.exfat-fuse"),
                                       {QFile::decodeName(device), m_mountPoint}, reason);
        // Detached while in use, the loop device goes by itself once the driver lets go.
        runTool(QStringLiteral("losetup"), {QStringLiteral("-d"), QFile::decodeName(device)});
        return mounted;
    }

    // Runs a driver that mounts the file system and then leaves its daemon running; done
    // once the mount point is another file system than its parent.
    bool mountWith(const QString& driver, const QStringList& arguments, QByteArray* reason) {
        if (!runTool(driver, arguments, reason))
            return false;
        m_mounted = true;
        if (waitUntilMounted(m_mountPoint))
            return true;
        *reason = driver.toUtf8() + " did not mount the image";
        return false;
    }

    // Runs a tool to its end; its output (or why it could not run) in *output.
    static bool runTool(const QString& name, const QStringList& arguments,
                        QByteArray* output = nullptr) {
        const QString program = QStandardPaths::findExecutable(
            name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"), QStringLiteral("/usr/bin"),
                   QStringLiteral("/bin")});
        QByteArray said;
        bool ran = false;
        if (program.isEmpty()) {
            said = name.toUtf8() + " is not installed";
        } else {
            QProcess process;
            process.setProcessChannelMode(QProcess::MergedChannels);
            process.start(program, arguments);
            ran = process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
                  process.exitCode() == 0;
            said = process.readAll();
            if (!ran)
                said = name.toUtf8() + " failed: " + said.trimmed();
        }
        if (output)
            *output = said;
        return ran;
    }

    QTemporaryDir m_imageFolder;
    QString m_image;
    StickFormat m_format = StickFormat::ExFat;
    QString m_mountPoint;
    bool m_mounted = false;
};

} // namespace tarnwick

// Mounts a fresh stick of the format on mountPoint into a local variable, or skips the test
// with the reason.
#define TARNWICK_STICK_OR_SKIP(variable, format, mountPoint, mebibytes)                            \
    QByteArray variable##Reason;                                                                   \
    const std::unique_ptr<tarnwick::StickFileSystem> variable =                                    \
        tarnwick::StickFileSystem::mount(format, mountPoint, mebibytes, &variable##Reason);        \
    if (!variable)                                                                                 \
        QSKIP(variable##Reason.constData());
