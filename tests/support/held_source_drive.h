#pragma once

// A source drive whose one big file a test can read to a given offset and no further until
// it lets go, or read slowly: a FUSE file system (held_source_fs.py beside this header, on
// fusepy) that serves one read-only file of a fixed byte pattern. A test uses it to look at
// the program while a copy is still inside the file: to press Stop there, or to see the
// window go on.

#include "tests/support/fuse_script.h"
#include "tests/support/mount_point.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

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

    ~HeldSourceDrive() { stop(); }
    HeldSourceDrive(const HeldSourceDrive&) = delete;
    HeldSourceDrive& operator=(const HeldSourceDrive&) = delete;

    // The drive mounted on the empty folder mountPoint, holding the file fileName of size
    // bytes; none, with the reason in *reason, where this machine has no FUSE for this user,
    // no python3 with fusepy, or the mount would not come up. The drive must go before the
    // folder that holds mountPoint does.
    static std::unique_ptr<HeldSourceDrive> mount(const QString& mountPoint,
                                                  const QString& fileName, qint64 size,
                                                  const Options& options, QByteArray* reason) {
        QString python;
        if (!available(&python, reason))
            return nullptr;
        std::unique_ptr<HeldSourceDrive> drive(new HeldSourceDrive(mountPoint, fileName));
        if (!drive->m_control.isValid()) {
            *reason = "cannot make a control folder for the held source";
            return nullptr;
        }
        if (!drive->start(python, size, options, reason))
            return nullptr;
        return drive;
    }

    // The mount point, and the one file in it.
    QString path() const { return m_mountPoint; }
    QString filePath() const { return m_mountPoint + u'/' + m_fileName; }

    // Whether a read has come to the hold; it stays so after release(). The kernel reads
    // ahead of a reader, so the hold may be met a little before the reader gets to it.
    bool isHeld() const { return QFileInfo::exists(control("held")); }

    // Waits, without handling events, until a read comes to the hold; false where none did
    // in time or the file system is gone.
    bool waitUntilHeld(int timeoutMs) const {
        const QDeadlineTimer deadline(timeoutMs);
        while (!isHeld()) {
            if (deadline.hasExpired() || m_daemon->state() == QProcess::NotRunning)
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
    HeldSourceDrive(QString mountPoint, QString fileName)
        : m_mountPoint(std::move(mountPoint))
        , m_fileName(std::move(fileName)) {}

    static QString script() { return supportScript(QStringLiteral("held_source_fs.py")); }
    // Whether a drive may be had here, and the python that runs it; the reason where not.
    static bool available(QString* python, QByteArray* reason) {
        return fuseScriptRuns(script(), python, reason);
    }

    QString control(const char* name) const { return m_control.filePath(QLatin1String(name)); }

    void touch(const char* name) const {
        QFile file(control(name));
        file.open(QIODevice::WriteOnly);
    }

    // What the file system said, on one line.
    QByteArray log() const {
        QFile file(control("daemon.log"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return file.readAll().trimmed().replace('\n', "; ").right(2000);
    }

    bool start(const QString& python, qint64 size, const Options& options, QByteArray* reason) {
        m_daemon = std::make_unique<QProcess>();
        m_daemon->setStandardInputFile(QProcess::nullDevice());
        m_daemon->setProcessChannelMode(QProcess::MergedChannels);
        m_daemon->setStandardOutputFile(control("daemon.log"));
        m_daemon->start(
            python, {script(), m_mountPoint, QStringLiteral("--name"), m_fileName,
                     QStringLiteral("--size"), QString::number(size), QStringLiteral("--hold-from"),
                     QString::number(options.holdFrom), QStringLiteral("--hold-timeout"),
                     QString::number(options.holdTimeoutSeconds), QStringLiteral("--rate"),
                     QString::number(options.rate), QStringLiteral("--control"), m_control.path()});
        if (!m_daemon->waitForStarted()) {
            *reason =
                "the held source's file system did not start: " + m_daemon->errorString().toUtf8();
            return false;
        }
        if (waitUntilMounted(*m_daemon, m_mountPoint))
            return true;
        *reason = "the held source's file system did not mount on " +
                  QFile::encodeName(m_mountPoint) + ": " + log();
        return false;
    }

    // Ends every wait in the file system first, so that no read keeps it from ending; then
    // unmounts. Where a program still holds the file, the mount goes once it lets go, or
    // once the file system is killed.
    void stop() {
        if (!m_daemon)
            return;
        touch("release");
        touch("stop");
        unmountAndEnd(*m_daemon, m_mountPoint);
        m_daemon.reset();
    }

    QTemporaryDir m_control;
    QString m_mountPoint;
    QString m_fileName;
    std::unique_ptr<QProcess> m_daemon;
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
