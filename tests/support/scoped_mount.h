#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>
#include <memory>

#include <sys/mount.h>

namespace tarnwick {

// A file system mounted for one test: a small tmpfs that fills up, or a folder bound onto
// itself read-only. It is unmounted when it goes out of scope.
class ScopedMount {
public:
    ~ScopedMount() { ::umount2(m_target.constData(), MNT_DETACH); }
    ScopedMount(const ScopedMount&) = delete;
    ScopedMount& operator=(const ScopedMount&) = delete;

    // A tmpfs over folder with the given options ("size=1m", "nr_inodes=100"); none, and
    // the reason in *reason, when the machine does not allow it.
    static std::unique_ptr<ScopedMount> tmpfs(const QString& folder, const QByteArray& options,
                                              QByteArray* reason) {
        const QByteArray target = QFile::encodeName(folder);
        if (::mount("tmpfs", target.constData(), "tmpfs", 0, options.constData()) != 0) {
            *reason = "cannot mount a tmpfs (needs root): " + QByteArray(std::strerror(errno));
            return nullptr;
        }
        return std::unique_ptr<ScopedMount>(new ScopedMount(target));
    }

    // The folder, as it is, made read-only: a real read-only file system that even root
    // cannot write to.
    static std::unique_ptr<ScopedMount> readOnly(const QString& folder, QByteArray* reason) {
        const QByteArray target = QFile::encodeName(folder);
        if (::mount(target.constData(), target.constData(), nullptr, MS_BIND, nullptr) != 0) {
            *reason =
                "cannot bind-mount a folder (needs root): " + QByteArray(std::strerror(errno));
            return nullptr;
        }
        std::unique_ptr<ScopedMount> mounted(new ScopedMount(target));
        if (::mount(nullptr, target.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY,
                    nullptr) != 0) {
            *reason = "cannot make a bind mount read-only: " + QByteArray(std::strerror(errno));
            return nullptr;
        }
        return mounted;
    }

private:
    explicit ScopedMount(QByteArray target)
        : m_target(std::move(target)) {}
    QByteArray m_target;
};

// Mounts into a local variable (ScopedMount::kind with the arguments given and the reason),
// or skips the test with the reason.
#define TARNWICK_MOUNT_OR_SKIP(variable, kind, ...)                                                \
    QByteArray variable##Reason;                                                                   \
    const std::unique_ptr<ScopedMount> variable =                                                  \
        ScopedMount::kind(__VA_ARGS__, &variable##Reason);                                         \
    if (!variable)                                                                                 \
        QSKIP(variable##Reason.constData());

} // namespace tarnwick
