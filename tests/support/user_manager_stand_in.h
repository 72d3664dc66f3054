#pragma once

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QUuid>

#include <optional>

namespace tarnwick::testing {

// A private session bus of the test's own (dbus-daemon, ended with this object) and, on it,
// the stand-in for the systemd user manager (user_manager_stand_in.py, a python3-dbusmock
// template run by Debian's /usr/bin/python3), which keeps what it was asked.
class UserManagerStandIn {
public:
    static constexpr const char* Python = "/usr/bin/python3";

    // Why the stand-in cannot run here (for QSKIP); none where it can.
    static std::optional<QString> missing() {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            return QStringLiteral("dbus-daemon is not installed (package dbus-daemon)");
        QProcess probe;
        probe.start(QString::fromLatin1(Python),
                    {QStringLiteral("-c"), QStringLiteral("import dbusmock")});
        if (!probe.waitForFinished(20000) || probe.exitStatus() != QProcess::NormalExit ||
            probe.exitCode() != 0)
            return QStringLiteral("python3-dbusmock is not installed for /usr/bin/python3");
        return std::nullopt;
    }

    UserManagerStandIn() = default;
    ~UserManagerStandIn() {
        if (m_connected)
            QDBusConnection::disconnectFromBus(m_name);
        for (QProcess* process : {&m_manager, &m_bus}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(10000);
            }
        }
    }
    UserManagerStandIn(const UserManagerStandIn&) = delete;
    UserManagerStandIn& operator=(const UserManagerStandIn&) = delete;

    // Starts the bus alone: empty when it runs, else why not.
    QString startBus() {
        m_bus.start(QStringLiteral("dbus-daemon"),
                    {QStringLiteral("--session"), QStringLiteral("--nofork"),
                     QStringLiteral("--print-address")});
        QElapsedTimer clock;
        clock.start();
        while (!m_bus.canReadLine() && m_bus.state() != QProcess::NotRunning &&
               clock.elapsed() < 20000)
            m_bus.waitForReadyRead(200);
        m_address = QString::fromUtf8(m_bus.readLine()).trimmed();
        if (m_address.isEmpty())
            return QStringLiteral("dbus-daemon gave no address: ") +
                   QString::fromLocal8Bit(m_bus.readAllStandardError());
        m_name = QStringLiteral("tarnwick-test-") + QUuid::createUuid().toString(QUuid::Id128);
        m_connection = QDBusConnection::connectToBus(m_address, m_name);
        m_connected = true;
        return m_connection.isConnected() ? QString()
                                          : QStringLiteral("no connection to the private bus");
    }

    // Starts the bus and the stand-in on it; empty when the manager is on the bus, else why
    // not. unitFolder is the user's unit folder the manager knows files of; nextElapse the
    // time (microseconds since the epoch) a started timer tells as its next.
    QString start(const QString& unitFolder, quint64 nextElapse) {
        if (QString failure = startBus(); !failure.isEmpty())
            return failure;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
        m_manager.setProcessEnvironment(environment);
        m_manager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_manager.setStandardOutputFile(QProcess::nullDevice());
        m_manager.start(QString::fromLatin1(Python),
                        {QStringLiteral("-m"), QStringLiteral("dbusmock"),
                         QStringLiteral("--session"), QStringLiteral("--template"),
                         QStringLiteral(TARNWICK_TEST_SUPPORT_DIR "/user_manager_stand_in.py"),
                         QStringLiteral("-p"),
                         QStringLiteral(R"({"unit_folder": "%1", "next_elapse": %2})")
                             .arg(QString(unitFolder)
                                      .replace(u'\\', QStringLiteral("\\\\"))
                                      .replace(u'"', QStringLiteral("\\\"")))
                             .arg(nextElapse)});
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 30000 && m_manager.state() != QProcess::NotRunning) {
            const QDBusReply<bool> there = m_connection.interface()->call(
                QStringLiteral("NameHasOwner"), QStringLiteral("org.freedesktop.systemd1"));
            if (there.isValid() && there.value())
                return QString();
            QTest::qWait(100);
        }
        return QStringLiteral("the stand-in for the user manager did not come on the bus");
    }

    QString address() const { return m_address; }
    // The test's connection to the private bus.
    QDBusConnection bus() const { return m_connection; }

    // What the stand-in was asked, one line a call, in order; with a method name given, only
    // that method's calls.
    QStringList asked(const QString& method = QString()) const {
        const QDBusReply<QStringList> reply = m_connection.call(mockCall(QStringLiteral("Asked")));
        QStringList lines;
        for (const QString& line : reply.value())
            if (method.isEmpty() || line.section(u' ', 0, 0) == method)
                lines.append(line);
        return lines;
    }
    // From now on, method answers with the error name and message.
    void failWith(const QString& method, const QString& error, const QString& message) const {
        QDBusMessage call = mockCall(QStringLiteral("FailWith"));
        call.setArguments({method, error, message});
        m_connection.call(call);
    }
    // From now on, Reload never answers.
    void silence() const { m_connection.call(mockCall(QStringLiteral("Silence"))); }

private:
    static QDBusMessage mockCall(const QString& method) {
        return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.systemd1"),
                                              QStringLiteral("/org/freedesktop/systemd1"),
                                              QStringLiteral("org.freedesktop.DBus.Mock"), method);
    }

    QProcess m_bus;
    QProcess m_manager;
    QString m_address;
    QString m_name;
    QDBusConnection m_connection{QString()};
    bool m_connected = false;
};

// Checks user unit files as the user's manager loads them, in a manager of a folder of its
// own (`systemd-analyze verify --user`); empty when all is well, else what it said. Skipped
// (an empty optional) where systemd-analyze is not installed.
inline std::optional<QString> verifyUserUnits(const QString& scratch, const QStringList& units) {
    if (QStandardPaths::findExecutable(QStringLiteral("systemd-analyze")).isEmpty())
        return std::nullopt;
    QProcess verify;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("XDG_DATA_HOME"));
    environment.insert(QStringLiteral("HOME"), scratch + QStringLiteral("/home"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                       scratch + QStringLiteral("/home/.config"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), scratch + QStringLiteral("/run"));
    QDir().mkpath(scratch + QStringLiteral("/home"));
    QDir().mkpath(scratch + QStringLiteral("/run"));
    QFile::setPermissions(scratch + QStringLiteral("/run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    verify.setProcessEnvironment(environment);
    verify.setWorkingDirectory(scratch);
    verify.setProcessChannelMode(QProcess::MergedChannels);
    verify.start(QStringLiteral("systemd-analyze"),
                 QStringList{QStringLiteral("verify"), QStringLiteral("--user"),
                             QStringLiteral("--man=no")} +
                     units);
    if (!verify.waitForFinished(60000))
        return QStringLiteral("systemd-analyze verify did not end");
    // Most bad settings are reported as ignored with a status of 0: any message is a fault.
    const QString said = QString::fromLocal8Bit(verify.readAll()).trimmed();
    if (verify.exitCode() != 0 && said.isEmpty())
        return QStringLiteral("systemd-analyze verify ended with %1").arg(verify.exitCode());
    return said;
}

} // namespace tarnwick::testing
