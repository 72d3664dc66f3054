#pragma once

// A backup drive that gives back other bytes than it was given: a FUSE file system
// (bad_drive_fs.py beside this header, on fusepy) that passes every call through to a
// backing folder and, in its bad modes, reads a stick that claims more than it keeps (every
// byte past a limit reads as zero) or a bit that has gone bad. It counts the reads it serves,
// so a test sees whether a program read a file from the drive or from the page cache.

#include "tests/support/fuse_script.h"
#include "tests/support/mount_point.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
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

#include <unistd.h>

namespace tarnwick {

class BadDrive {
public:
    enum class Mode {
        Honest,       // every byte as written
        FakeCapacity, // every byte at or past offset reads as zero
        FlipBit,      // the byte at offset reads with its lowest bit flipped
    };
    struct Options {
        Mode mode = Mode::Honest;
        qint64 offset = 65536;
    };
    // The read calls that the drive served for one file, and their bytes.
    struct Served {
        qint64 calls = 0;
        qint64 bytes = 0;
    };

    ~BadDrive() { stop(); }
    BadDrive(const BadDrive&) = delete;
    BadDrive& operator=(const BadDrive&) = delete;

    // The drive mounted on the empty folder mountPoint over the folder backing, which holds
    // what is written to it; none, with the reason in *reason, where this machine has no FUSE
    // for this user, no python3 with fusepy, or the mount would not come up. The drive must
    // go before the folders do.
    static std::unique_ptr<BadDrive> mount(const QString& mountPoint, const QString& backing,
                                           const Options& options, QByteArray* reason) {
        QString python;
        if (!available(&python, reason))
            return nullptr;
        std::unique_ptr<BadDrive> drive(new BadDrive(mountPoint, backing));
        if (!drive->m_control.isValid()) {
            *reason = "cannot make a control folder for the bad drive";
            return nullptr;
        }
        if (!drive->start(python, options, reason))
            return nullptr;
        return drive;
    }

    QString path() const { return m_mountPoint; }
    QString backing() const { return m_backing; }

    // What the drive served since it was mounted or since resetCounts(), per file: by its
    // path from the drive's root ("Bak/a.txt.bck"). A file's counts follow it when it is
    // renamed, so the reads of a copy made under a temporary name count for its target; a
    // removed file's stay under its last name.
    QMap<QString, Served> served() const {
        QFile file(control("counts.json"));
        QMap<QString, Served> counts;
        if (!file.open(QIODevice::ReadOnly))
            return counts;
        const QJsonObject all = QJsonDocument::fromJson(file.readAll()).object();
        for (auto entry = all.constBegin(); entry != all.constEnd(); ++entry) {
            const QJsonObject one = entry->toObject();
            counts.insert(entry.key(), {one.value(QLatin1String("calls")).toInteger(),
                                        one.value(QLatin1String("bytes")).toInteger()});
        }
        return counts;
    }
    Served served(const QString& name) const { return served().value(name); }

    // Sets every count to nothing; false where the drive did not answer in time.
    bool resetCounts() const {
        QFile request(control("reset"));
        if (!request.open(QIODevice::WriteOnly))
            return false;
        request.close();
        const QDeadlineTimer deadline(10000);
        while (QFileInfo::exists(control("reset"))) {
            if (deadline.hasExpired() || m_daemon->state() == QProcess::NotRunning)
                return false;
            QThread::msleep(5);
        }
        return true;
    }

    // What the file system said, on one line.
    QByteArray log() const {
        QFile file(control("daemon.log"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return file.readAll().trimmed().replace('\n', "; ").right(2000);
    }

private:
    BadDrive(QString mountPoint, QString backing)
        : m_mountPoint(std::move(mountPoint))
        , m_backing(std::move(backing)) {}

    static QString script() { return supportScript(QStringLiteral("bad_drive_fs.py")); }
    // Whether a drive may be had here, and the python that runs it; the reason where not.
    static bool available(QString* python, QByteArray* reason) {
        return fuseScriptRuns(script(), python, reason);
    }

    static QString modeName(Mode mode) {
        switch (mode) {
        case Mode::FakeCapacity:
            return QStringLiteral("fake-capacity");
        case Mode::FlipBit:
            return QStringLiteral("flip-bit");
        case Mode::Honest:
            break;
        }
        return QStringLiteral("honest");
    }

    QString control(const char* name) const { return m_control.filePath(QLatin1String(name)); }

    bool start(const QString& python, const Options& options, QByteArray* reason) {
        m_daemon = std::make_unique<QProcess>();
        m_daemon->setStandardInputFile(QProcess::nullDevice());
        m_daemon->setProcessChannelMode(QProcess::MergedChannels);
        m_daemon->setStandardOutputFile(control("daemon.log"));
        m_daemon->start(python, {script(), m_mountPoint, QStringLiteral("--backing"), m_backing,
                                 QStringLiteral("--mode"), modeName(options.mode),
                                 QStringLiteral("--offset"), QString::number(options.offset),
                                 QStringLiteral("--control"), m_control.path()});
        if (!m_daemon->waitForStarted()) {
            *reason =
                "the bad drive's file system did not start: " + m_daemon->errorString().toUtf8();
            return false;
        }
        if (waitUntilMounted(*m_daemon, m_mountPoint))
            return true;
        *reason = "the bad drive's file system did not mount on " +
                  QFile::encodeName(m_mountPoint) + ": " + log();
        return false;
    }

    // Unmounts; where a program still holds a file of the drive, the mount goes once it
    // lets go, or once the file system is ended.
    void stop() {
        if (!m_daemon)
            return;
        unmountAndEnd(*m_daemon, m_mountPoint);
        m_daemon.reset();
    }

    QTemporaryDir m_control;
    QString m_mountPoint;
    QString m_backing;
    std::unique_ptr<QProcess> m_daemon;
};

} // namespace tarnwick

// Mounts a bad drive on mountPoint over backing into a local variable, or skips the test with
// the reason; the options follow as designated initializers, as in .mode = ....
#define TARNWICK_BAD_DRIVE_OR_SKIP(variable, mountPoint, backing, ...)                             \
    QByteArray variable##Reason;                                                                   \
    const std::unique_ptr<tarnwick::BadDrive> variable = tarnwick::BadDrive::mount(                \
        mountPoint, backing, tarnwick::BadDrive::Options{__VA_ARGS__}, &variable##Reason);         \
    if (!variable)                                                                                 \
        QSKIP(variable##Reason.constData());
