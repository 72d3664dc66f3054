#pragma once

// The tests' own FUSE file systems (python scripts on fusepy beside this header): what they
// need to run here (FUSE open to this user, fusermount where the user is not root, and a
// python3 that has fusepy), and one of them started, mounted, unmounted and ended.

#include "tests/support/mount_point.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include <unistd.h>

// The folder of the tests' support sources, where the scripts lie; a target that does not
// define it finds them beside this header.
#ifndef TARNWICK_TEST_SUPPORT_DIR
#define TARNWICK_TEST_SUPPORT_DIR ""
#endif

namespace tarnwick {

// The path of the support script of that name.
inline QString supportScript(const QString& name) {
    const QString folder = QFile::decodeName(TARNWICK_TEST_SUPPORT_DIR);
    return (folder.isEmpty() ? QFileInfo(QFile::decodeName(__FILE__)).absolutePath() : folder) +
           u'/' + name;
}

// A system tool, looked for in the system's folders too, which a user's path may lack.
inline QString systemTool(const QString& name) {
    return QStandardPaths::findExecutable(name,
                                          {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"),
                                           QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
}

// Runs a system tool quietly; whether it ran and succeeded.
inline bool runSystemTool(const QString& name, const QStringList& arguments) {
    const QString program = systemTool(name);
    if (program.isEmpty())
        return false;
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// Whether the FUSE script can run here, and the python that runs it; the reason where not.
// The script answers --check with status 0 where it finds fusepy.
inline bool fuseScriptRuns(const QString& script, QString* python, QByteArray* reason) {
    if (::access("/dev/fuse", F_OK) != 0) {
        *reason = "FUSE is not available here (no /dev/fuse)";
        return false;
    }
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        *reason =
            "FUSE is not open to this user (/dev/fuse: " + QByteArray(std::strerror(errno)) + ")";
        return false;
    }
    // libfuse mounts through fusermount for a user other than root.
    if (::geteuid() != 0 && systemTool(QStringLiteral("fusermount")).isEmpty() &&
        systemTool(QStringLiteral("fusermount3")).isEmpty()) {
        *reason = "fusermount is not installed (fuse3)";
        return false;
    }
    if (!QFileInfo::exists(script)) {
        *reason = "the file system's script is missing: " + QFile::encodeName(script);
        return false;
    }
    // The system's python first: Debian's python3-fusepy is there, not in a python of the
    // user's own that may come first on the path.
    QStringList pythons;
    for (const QString& candidate : {QStringLiteral("/usr/bin/python3"),
                                     QStandardPaths::findExecutable(QStringLiteral("python3"))}) {
        if (!candidate.isEmpty() && QFileInfo(candidate).isExecutable() &&
            !pythons.contains(candidate))
            pythons << candidate;
    }
    if (pythons.isEmpty()) {
        *reason = "python3 is not installed";
        return false;
    }
    QByteArray said;
    for (const QString& candidate : std::as_const(pythons)) {
        QProcess check;
        check.setProcessChannelMode(QProcess::MergedChannels);
        check.start(candidate, {script, QStringLiteral("--check")});
        if (check.waitForFinished(60000) && check.exitStatus() == QProcess::NormalExit &&
            check.exitCode() == 0) {
            *python = candidate;
            return true;
        }
        said += QFile::encodeName(candidate) + ": " + check.readAll().trimmed() + "; ";
    }
    *reason = "python3-fusepy is not installed (" + said.chopped(2) + ")";
    return false;
}

// One of the scripts serving its file system on a mount point, told what to do and telling
// what it did through files in a control folder of its own ("--control"), its output in
// daemon.log there. Going out of scope unmounts it and ends it; where a program still holds
// one of its files, the mount goes once it lets go, or once the file system is ended.
class FuseScript {
public:
    ~FuseScript() { stop(); }
    FuseScript(const FuseScript&) = delete;
    FuseScript& operator=(const FuseScript&) = delete;

    // The script of that name mounted on the empty folder mountPoint, given arguments after
    // the mount point; none, with the reason in *reason, where this machine cannot run it or
    // the mount did not come up. what names the file system in the reasons ("the bad drive").
    static std::unique_ptr<FuseScript> mount(const QString& scriptName, const QByteArray& what,
                                             const QString& mountPoint,
                                             const QStringList& arguments, QByteArray* reason) {
        const QString script = supportScript(scriptName);
        QString python;
        if (!fuseScriptRuns(script, &python, reason))
            return nullptr;
        std::unique_ptr<FuseScript> daemon(new FuseScript(mountPoint));
        if (!daemon->m_control.isValid()) {
            *reason = "cannot make a control folder for " + what;
            return nullptr;
        }
        if (!daemon->start(python, script, arguments)) {
            *reason =
                what + "'s file system did not start: " + daemon->m_process.errorString().toUtf8();
            return nullptr;
        }
        if (!daemon->waitUntilMounted()) {
            *reason = what + "'s file system did not mount on " + QFile::encodeName(mountPoint) +
                      ": " + daemon->log();
            return nullptr;
        }
        return daemon;
    }

    QString mountPoint() const { return m_mountPoint; }
    // The file of that name in the control folder.
    QString control(const char* name) const { return m_control.filePath(QLatin1String(name)); }
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }

    // What the file system said, on one line.
    QByteArray log() const {
        QFile file(control("daemon.log"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return file.readAll().trimmed().replace('\n', "; ").right(2000);
    }

private:
    explicit FuseScript(QString mountPoint)
        : m_mountPoint(std::move(mountPoint)) {}

    bool start(const QString& python, const QString& script, const QStringList& arguments) {
        m_process.setStandardInputFile(QProcess::nullDevice());
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.setStandardOutputFile(control("daemon.log"));
        m_process.start(python, QStringList{script, m_mountPoint} + arguments +
                                    QStringList{QStringLiteral("--control"), m_control.path()});
        m_started = m_process.waitForStarted();
        return m_started;
    }

    // Waits up to ten seconds until the mount is in place; false where the script ended
    // first or the mount did not come.
    bool waitUntilMounted() {
        for (int wait = 0; wait < 200; ++wait) {
            if (isMountPoint(m_mountPoint))
                return true;
            if (m_process.waitForFinished(50))
                break;
        }
        return false;
    }

    void stop() {
        if (!m_started)
            return;
        m_started = false;
        if (::geteuid() == 0) {
            if (!runSystemTool(QStringLiteral("umount"), {m_mountPoint}))
                runSystemTool(QStringLiteral("umount"), {QStringLiteral("-l"), m_mountPoint});
        } else {
            const QString fusermount = systemTool(QStringLiteral("fusermount3")).isEmpty()
                                           ? QStringLiteral("fusermount")
                                           : QStringLiteral("fusermount3");
            if (!runSystemTool(fusermount, {QStringLiteral("-u"), m_mountPoint}))
                runSystemTool(fusermount,
                              {QStringLiteral("-u"), QStringLiteral("-z"), m_mountPoint});
        }
        if (!m_process.waitForFinished(10000)) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000)) {
                m_process.kill();
                m_process.waitForFinished();
            }
        }
    }

    QTemporaryDir m_control;
    QString m_mountPoint;
    QProcess m_process;
    bool m_started = false;
};

} // namespace tarnwick
