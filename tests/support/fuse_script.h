#pragma once

// What the tests' own FUSE file systems (python scripts on fusepy beside this header) need to
// run here: FUSE open to this user, fusermount where the user is not root, and a python3 that
// has fusepy.

#include "tests/support/mount_point.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <cstring>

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

// Waits up to ten seconds until the file system that daemon serves is mounted on
// mountPoint; false where it ended first or did not come.
inline bool waitUntilMounted(QProcess& daemon, const QString& mountPoint) {
    for (int wait = 0; wait < 200; ++wait) {
        if (isMountPoint(mountPoint))
            return true;
        if (daemon.waitForFinished(50))
            break;
    }
    return false;
}

// Unmounts the file system that daemon serves on mountPoint and waits for daemon to end;
// where a program still holds one of its files, the mount goes once it lets go, or once the
// file system is ended.
inline void unmountAndEnd(QProcess& daemon, const QString& mountPoint) {
    if (::geteuid() == 0) {
        if (!runSystemTool(QStringLiteral("umount"), {mountPoint}))
            runSystemTool(QStringLiteral("umount"), {QStringLiteral("-l"), mountPoint});
    } else {
        const QString fusermount = systemTool(QStringLiteral("fusermount3")).isEmpty()
                                       ? QStringLiteral("fusermount")
                                       : QStringLiteral("fusermount3");
        if (!runSystemTool(fusermount, {QStringLiteral("-u"), mountPoint}))
            runSystemTool(fusermount, {QStringLiteral("-u"), QStringLiteral("-z"), mountPoint});
    }
    if (!daemon.waitForFinished(10000)) {
        daemon.terminate();
        if (!daemon.waitForFinished(5000)) {
            daemon.kill();
            daemon.waitForFinished();
        }
    }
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

} // namespace tarnwick
