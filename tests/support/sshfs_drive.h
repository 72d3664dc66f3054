#pragma once

// A network drive for one test: an ssh server of the test's own, listening on the loopback
// only, whose folder sshfs mounts on a folder of the test. The server's folder is a
// temporary folder of this machine, so a test can look at what the server holds without
// going through the mount (and its caches).

#include "tests/support/mount_point.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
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

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnwick {

class SshfsDrive {
public:
    ~SshfsDrive() {
        unmount();
        stopServer();
    }
    SshfsDrive(const SshfsDrive&) = delete;
    SshfsDrive& operator=(const SshfsDrive&) = delete;

    // The drive mounted on the empty folder mountPoint; none, with the reason in *reason,
    // where this machine has no FUSE for this user, no ssh server or sshfs, or the server
    // or the mount would not come up.
    static std::unique_ptr<SshfsDrive> mount(const QString& mountPoint, QByteArray* reason) {
        if (!available(reason))
            return nullptr;
        std::unique_ptr<SshfsDrive> drive(new SshfsDrive(mountPoint));
        if (!drive->m_folder.isValid()) {
            *reason = "cannot make a temporary folder for the ssh server";
            return nullptr;
        }
        if (!QDir().mkpath(drive->serverPath())) {
            *reason = "cannot make the folder that the ssh server serves";
            return nullptr;
        }
        if (!drive->makeKeys(reason) || !drive->startServer(reason) || !drive->mountDrive(reason))
            return nullptr;
        return drive;
    }

    // The mount point: the drive as the program sees it.
    QString path() const { return m_mountPoint; }
    // The folder that the server serves: the same files, as the server holds them.
    QString serverPath() const { return m_folder.filePath(QStringLiteral("served")); }

private:
    explicit SshfsDrive(QString mountPoint)
        : m_mountPoint(std::move(mountPoint)) {}

    static constexpr const char* Sshd = "/usr/sbin/sshd";

    // Whether a drive may be had here; the reason where not.
    static bool available(QByteArray* reason) {
        if (::access("/dev/fuse", F_OK) != 0)
            *reason = "FUSE is not available here (no /dev/fuse)";
        else if (::access("/dev/fuse", R_OK | W_OK) != 0)
            *reason =
                "FUSE is not open to this user (/dev/fuse: " + QByteArray(std::strerror(errno)) +
                ")";
        else if (::access(Sshd, X_OK) != 0)
            *reason = QByteArray(Sshd) + " is not installed (openssh-server)";
        else if (tool(QStringLiteral("sshfs")).isEmpty())
            *reason = "sshfs is not installed";
        else if (tool(QStringLiteral("ssh-keygen")).isEmpty())
            *reason = "ssh-keygen is not installed (openssh-client)";
        else if (::geteuid() != 0 && tool(QStringLiteral("fusermount3")).isEmpty())
            *reason = "fusermount3 is not installed (fuse3)";
        return reason->isEmpty();
    }

    static QString tool(const QString& name) {
        return QStandardPaths::findExecutable(name,
                                              {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"),
                                               QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
    }

    // Runs a tool to its end with its errors into errorFile (a daemon it leaves behind
    // keeps writing there, never into a pipe that nobody reads any more); false, with what
    // it said, where it failed.
    static bool runTool(const QString& name, const QStringList& arguments, const QString& errorFile,
                        QByteArray* reason) {
        QProcess process;
        process.setStandardInputFile(QProcess::nullDevice());
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(errorFile);
        process.start(tool(name), arguments);
        const bool ran = process.waitForFinished(60000) &&
                         process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
        if (!ran)
            *reason = name.toUtf8() + " failed: " + fileText(errorFile);
        return ran;
    }

    // What a tool wrote into its log, on one line (sshd ends its lines with CR LF).
    static QByteArray fileText(const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return file.readAll().replace('\r', "").trimmed().replace('\n', "; ").right(2000);
    }

    QString own(const char* name) const { return m_folder.filePath(QLatin1String(name)); }

    bool makeKeys(QByteArray* reason) {
        for (const char* key : {"host_key", "user_key"}) {
            if (!runTool(QStringLiteral("ssh-keygen"),
                         {"-q", "-N", "", "-t", "ed25519", "-C", "tarnwick-test", "-f", own(key)},
                         own("ssh-keygen.log"), reason))
                return false;
        }
        if (!QFile::copy(own("user_key.pub"), own("authorized_keys"))) {
            *reason = "cannot write the authorized keys";
            return false;
        }
        return true;
    }

    // A port of the loopback that nothing listens on now; 0 where none could be had.
    static quint16 freePort() {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        quint16 port = 0;
        if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port = ntohs(address.sin_port);
        if (fd >= 0)
            ::close(fd);
        return port;
    }

    QByteArray serverConfig(quint16 port) const {
        const auto line = [](const char* key, const QString& value) {
            return QByteArray(key) + " \"" + QFile::encodeName(value) + "\"\n";
        };
        // Only the user of the test may log in, with the key made for this run. StrictModes
        // is off since the keys lie in a temporary folder that the server does not own when
        // a user runs it; PAM would need root. The sftp server runs inside sshd, so a user
        // whose shell is nologin is served too.
        return "ListenAddress 127.0.0.1:" + QByteArray::number(port) + "\n" +
               line("HostKey", own("host_key")) + line("PidFile", own("sshd.pid")) +
               line("AuthorizedKeysFile", own("authorized_keys")) + "AllowUsers " + m_user +
               "\n"
               "StrictModes no\n"
               "UsePAM no\n"
               "PermitRootLogin prohibit-password\n"
               "PubkeyAuthentication yes\n"
               "PasswordAuthentication no\n"
               "KbdInteractiveAuthentication no\n"
               "X11Forwarding no\n"
               "AllowTcpForwarding no\n"
               "Subsystem sftp internal-sftp\n";
    }

    bool startServer(QByteArray* reason) {
        const passwd* user = ::getpwuid(::geteuid());
        if (!user) {
            *reason = "the user of this test has no name in the user database";
            return false;
        }
        m_user = user->pw_name;
        // Run as root, sshd wants the folder it confines its unprivileged part to, which
        // the system's own start of the ssh service would have made.
        if (::geteuid() == 0 && ::mkdir("/run/sshd", 0755) != 0 && errno != EEXIST) {
            *reason =
                "cannot make /run/sshd for the ssh server: " + QByteArray(std::strerror(errno));
            return false;
        }
        // Another program may take the free port before the server does: a few tries.
        for (int attempt = 0; attempt < 5; ++attempt) {
            m_port = freePort();
            QFile config(own("sshd_config"));
            if (m_port == 0 || !config.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
                config.write(serverConfig(m_port)) < 0) {
                *reason = "cannot pick a port or write the ssh server's configuration";
                return false;
            }
            config.close();
            m_server = std::make_unique<QProcess>();
            m_server->setStandardInputFile(QProcess::nullDevice());
            m_server->setProcessChannelMode(QProcess::MergedChannels);
            m_server->setStandardOutputFile(own("sshd.log"));
            m_server->start(QLatin1String(Sshd), {"-D", "-e", "-f", own("sshd_config")});
            if (!m_server->waitForStarted()) {
                *reason = "sshd did not start: " + m_server->errorString().toUtf8();
                return false;
            }
            // sshd tells once it listens; a probe connection would only add to its log.
            for (int wait = 0; wait < 200; ++wait) {
                if (fileText(own("sshd.log")).contains("Server listening on"))
                    return true;
                if (m_server->waitForFinished(50))
                    break;
            }
            const QByteArray said = fileText(own("sshd.log"));
            stopServer();
            if (!said.contains("Address already in use")) {
                *reason = "sshd did not start: " + said;
                return false;
            }
        }
        *reason = "sshd found no free port on 127.0.0.1";
        return false;
    }

    void stopServer() {
        if (!m_server)
            return;
        m_server->terminate();
        if (!m_server->waitForFinished(10000)) {
            m_server->kill();
            m_server->waitForFinished();
        }
        m_server.reset();
    }

    // The option text of sshfs takes commas as separators and backslashes as escapes.
    static QString optionValue(const QString& path) {
        return QString(path)
            .replace(u'\\', QStringLiteral("\\\\"))
            .replace(u',', QStringLiteral("\\,"));
    }

    bool mountDrive(QByteArray* reason) {
        const QString options =
            QStringLiteral("IdentityFile=") + optionValue(own("user_key")) +
            QStringLiteral(",IdentitiesOnly=yes,StrictHostKeyChecking=no,"
                           "UserKnownHostsFile=/dev/null,BatchMode=yes,LogLevel=ERROR,"
                           "ConnectTimeout=20");
        // -F /dev/null: the ssh configuration of the user who runs the test plays no part.
        const QStringList arguments{"-F",
                                    "/dev/null",
                                    "-p",
                                    QString::number(m_port),
                                    "-o",
                                    options,
                                    QString::fromUtf8(m_user) + "@127.0.0.1:" + serverPath(),
                                    m_mountPoint};
        if (!runTool(QStringLiteral("sshfs"), arguments, own("sshfs.log"), reason)) {
            // The server may log why it refused the login just after the client gave up.
            QThread::msleep(500);
            *reason += "; the ssh server said: " + fileText(own("sshd.log"));
            return false;
        }
        m_mounted = true;
        if (waitUntilMounted(m_mountPoint))
            return true;
        *reason = "sshfs did not mount the drive on " + QFile::encodeName(m_mountPoint);
        return false;
    }

    // Unmounts; where a program still holds a file there, the mount goes once it lets go.
    void unmount() {
        if (!std::exchange(m_mounted, false))
            return;
        QByteArray ignored;
        const QString log = own("unmount.log");
        if (::geteuid() == 0) {
            if (!runTool(QStringLiteral("umount"), {m_mountPoint}, log, &ignored))
                runTool(QStringLiteral("umount"), {QStringLiteral("-l"), m_mountPoint}, log,
                        &ignored);
        } else if (!runTool(QStringLiteral("fusermount3"), {QStringLiteral("-u"), m_mountPoint},
                            log, &ignored)) {
            runTool(QStringLiteral("fusermount3"),
                    {QStringLiteral("-u"), QStringLiteral("-z"), m_mountPoint}, log, &ignored);
        }
    }

    QTemporaryDir m_folder;
    QString m_mountPoint;
    QByteArray m_user;
    quint16 m_port = 0;
    std::unique_ptr<QProcess> m_server;
    bool m_mounted = false;
};

} // namespace tarnwick

// Mounts a network drive on mountPoint into a local variable, or skips the test with the
// reason.
#define TARNWICK_SSHFS_OR_SKIP(variable, mountPoint)                                               \
    QByteArray variable##Reason;                                                                   \
    const std::unique_ptr<tarnwick::SshfsDrive> variable =                                         \
        tarnwick::SshfsDrive::mount(mountPoint, &variable##Reason);                                \
    if (!variable)                                                                                 \
        QSKIP(variable##Reason.constData());
