#pragma once

// A source drive whose one big file a test can read to a given offset and no further until
// it lets go, or read slowly: a FUSE file system (held_source_fs.py beside this header, on
// fusepy) that serves one read-only file of a fixed byte pattern. A test uses it to look at
// the program while a copy is still inside the file: to press Stop there, or to see the
// window go on.

#include "tests/support/fuse_script.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QThread>

#include <memory>
#include <utility>

namespace tarnwick {

class HeldSourceDrive {
public:
    struct Options {
        // Reads that start at or past this offset wait for release(); -1: none wait. Reads
        // that start before it are served whole, so a reader gets at least this far.
        qint64 holdFrom = -1;
        // Bytes per second that all reads together are slowed to; 0: as fast as they come.
        qint64 rate = 0;
        // A held read goes on by itself after this, and the hold is lifted, so a test that
        // never releases does not hang.
        int holdTimeoutSeconds = 30;
    };

    // Ends every wait in the file system first, so that no read keeps it from ending; the
    // file system then unmounts and ends.
    ~HeldSourceDrive() {
        release();
        touch("stop");
    }
    HeldSourceDrive(const HeldSourceDrive&) = delete;
    HeldSourceDrive& operator=(const HeldSourceDrive&) = delete;

    // The drive mounted on the empty folder mountPoint, holding the file fileName of size
    // bytes; none, with the reason in *reason, where this machine has no FUSE for this user,
    // no python3 with fusepy, or the mount would not come up. The drive must go before the
    // folder that holds mountPoint does.
    static std::unique_ptr<HeldSourceDrive> mount(const QString& mountPoint,
                                                  const QString& fileName, qint64 size,
                                                  const Options& options, QByteArray* reason) {
        std::unique_ptr<FuseScript> script = FuseScript::mount(
            QStringLiteral("held_source_fs.py"), "the held source", mountPoint,
            {QStringLiteral("--name"), fileName, QStringLiteral("--size"), QString::number(size),
             QStringLiteral("--hold-from"), QString::number(options.holdFrom),
             QStringLiteral("--hold-timeout"), QString::number(options.holdTimeoutSeconds),
             QStringLiteral("--rate"), QString::number(options.rate)},
            reason);
        if (!script)
            return nullptr;
        return std::unique_ptr<HeldSourceDrive>(new HeldSourceDrive(std::move(script), fileName));
    }

    // The mount point, and the one file in it.
    QString path() const { return m_script->mountPoint(); }
    QString filePath() const { return path() + u'/' + m_fileName; }

    // Whether a read has come to the hold; it stays so after release(). The kernel reads
    // ahead of a reader, so the hold may be met a little before the reader gets to it.
    bool isHeld() const { return QFileInfo::exists(m_script->control("held")); }

    // Waits, without handling events, until a read comes to the hold; false where none did
    // in time or the file system is gone.
    bool waitUntilHeld(int timeoutMs) const {
        const QDeadlineTimer deadline(timeoutMs);
        while (!isHeld()) {
            if (deadline.hasExpired() || !m_script->isRunning())
                return false;
            QThread::msleep(10);
        }
        return true;
    }

    // Lets the held reads, and all later ones, go on.
    void release() { touch("release"); }

    // What the file holds: count bytes from the offset from on.
    static QByteArray expectedBytes(qint64 from, qint64 count) {
        QByteArray bytes(count, Qt::Uninitialized);
        for (qint64 i = 0; i < count; ++i)
            bytes[i] = char(expectedByte(from + i));
        return bytes;
    }
    static quint8 expectedByte(qint64 at) { return quint8((at * 7 + at / 4096) % 251); }

private:
    HeldSourceDrive(std::unique_ptr<FuseScript> script, QString fileName)
        : m_script(std::move(script))
        , m_fileName(std::move(fileName)) {}

    void touch(const char* name) const {
        QFile file(m_script->control(name));
        file.open(QIODevice::WriteOnly);
    }

    std::unique_ptr<FuseScript> m_script;
    QString m_fileName;
};

} // namespace tarnwick

// Mounts a held source on mountPoint into a local variable, or skips the test with the
// reason; the options follow as designated initializers, as in .holdFrom = MiB.
#define TARNWICK_HELD_SOURCE_OR_SKIP(variable, mountPoint, fileName, size, ...)                    \
    QByteArray variable##Reason;                                                                   \
    const std::unique_ptr<tarnwick::HeldSourceDrive> variable = tarnwick::HeldSourceDrive::mount(  \
        mountPoint, fileName, size, tarnwick::HeldSourceDrive::Options{__VA_ARGS__},               \
        &variable##Reason);                                                                        \
    if (!variable)                                                                                 \
        QSKIP(variable##Reason.constData());
