#pragma once

// A backup drive that gives back other bytes than it was given: a FUSE file system
// (bad_drive_fs.py beside this header, on fusepy) that passes every call through to a
// backing folder and, in its bad modes, reads a stick that claims more than it keeps (every
// byte past a limit reads as zero) or a bit that has gone bad. It counts the reads it serves,
// so a test sees whether a program read a file from the drive or from the page cache.

#include "tests/support/fuse_script.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QThread>

#include <memory>
#include <utility>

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

    BadDrive(const BadDrive&) = delete;
    BadDrive& operator=(const BadDrive&) = delete;

    // The drive mounted on the empty folder mountPoint over the folder backing, which holds
    // what is written to it; none, with the reason in *reason, where this machine has no FUSE
    // for this user, no python3 with fusepy, or the mount would not come up. The drive must
    // go before the folders do.
    static std::unique_ptr<BadDrive> mount(const QString& mountPoint, const QString& backing,
                                           const Options& options, QByteArray* reason) {
        std::unique_ptr<FuseScript> script = FuseScript::mount(
            QStringLiteral("bad_drive_fs.py"), "the bad drive", mountPoint,
            {QStringLiteral("--backing"), backing, QStringLiteral("--mode"), modeName(options.mode),
             QStringLiteral("--offset"), QString::number(options.offset)},
            reason);
        if (!script)
            return nullptr;
        return std::unique_ptr<BadDrive>(new BadDrive(std::move(script), backing));
    }

    QString path() const { return m_script->mountPoint(); }
    QString backing() const { return m_backing; }

    // What the drive served since it was mounted or since resetCounts(), per file: by its
    // path from the drive's root ("Bak/a.txt.bck"). A file's counts follow it when it is
    // renamed, so the reads of a copy made under a temporary name count for its target; a
    // removed file's stay under its last name.
    QMap<QString, Served> served() const {
        QFile file(m_script->control("counts.json"));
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
        QFile request(m_script->control("reset"));
        if (!request.open(QIODevice::WriteOnly))
            return false;
        request.close();
        const QDeadlineTimer deadline(10000);
        while (QFileInfo::exists(m_script->control("reset"))) {
            if (deadline.hasExpired() || !m_script->isRunning())
                return false;
            QThread::msleep(5);
        }
        return true;
    }

private:
    BadDrive(std::unique_ptr<FuseScript> script, QString backing)
        : m_script(std::move(script))
        , m_backing(std::move(backing)) {}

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

    std::unique_ptr<FuseScript> m_script;
    QString m_backing;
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
