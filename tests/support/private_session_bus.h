#pragma once

// A D-Bus session bus of the test's own (dbus-daemon on a socket in a temporary folder),
// and desktop services on it as python3-dbusmock mocks them: a notification service
// whose calls are logged to a file. Every process started here dies with the test and is
// ended when the bus is destroyed.

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <list>

#include <signal.h>
#include <sys/prctl.h>

namespace tarnwick {

// One call of org.freedesktop.Notifications.Notify, as the mock logged it.
struct LoggedNotification {
    QString appName;
    QString icon;
    QString summary;
    QString body;
};

class PrivateSessionBus {
public:
    // Debian's interpreter, which has the dbus module that dbusmock needs.
    static constexpr auto Python = QLatin1StringView("/usr/bin/python3");

    // What this machine lacks for the bus and its mocks; empty where nothing.
    static QString missingTools() {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            return QStringLiteral("dbus-daemon");
        QProcess probe;
        probe.start(Python, {QStringLiteral("-c"), QStringLiteral("import dbusmock")});
        if (!probe.waitForFinished(20000) || probe.exitStatus() != QProcess::NormalExit ||
            probe.exitCode() != 0)
            return QStringLiteral("python3-dbusmock for /usr/bin/python3");
        return QString();
    }

    PrivateSessionBus() = default;
    ~PrivateSessionBus() { stop(); }
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    // Starts the bus; empty when it runs, else why not.
    QString start() {
        if (!m_root.isValid())
            return m_root.errorString();
        QProcess& bus = launch(
            QStringLiteral("dbus-daemon"),
            {QStringLiteral("--session"), QStringLiteral("--nofork"),
             QStringLiteral("--print-address"),
             QStringLiteral("--address=unix:path=") + m_root.path() + QStringLiteral("/bus")});
        QElapsedTimer clock;
        clock.start();
        while (!bus.canReadLine() && clock.elapsed() < 20000 && bus.state() != QProcess::NotRunning)
            bus.waitForReadyRead(200);
        m_address = QString::fromLocal8Bit(bus.readLine()).trimmed();
        if (m_address.isEmpty())
            return QStringLiteral("dbus-daemon gave no address: ") +
                   QString::fromLocal8Bit(bus.readAllStandardError());
        return QString();
    }

    QString address() const { return m_address; }

    // The environment of a program on this bus, with no other desktop to reach.
    QProcessEnvironment environment(QProcessEnvironment base) const {
        base.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
        base.remove(QStringLiteral("DISPLAY"));
        base.remove(QStringLiteral("WAYLAND_DISPLAY"));
        return base;
    }

    // Starts dbusmock's notification service, logging its calls, and waits until it owns
    // its name; empty when it does, else why not.
    QString startNotificationService() {
        launch(Python, {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("-t"),
                        QStringLiteral("notification_daemon"), QStringLiteral("-l"), logPath()});
        return waitForName(QStringLiteral("org.freedesktop.Notifications"));
    }

    // Starts a service that takes the notification service's name and never answers a
    // call; empty when it owns the name, else why not.
    QString startSilentNotificationService() {
        launch(Python, {QStringLiteral("-c"),
                        QStringLiteral("import dbus, time\n"
                                       "bus = dbus.SessionBus()\n"
                                       "bus.request_name('org.freedesktop.Notifications')\n"
                                       "time.sleep(600)\n")});
        return waitForName(QStringLiteral("org.freedesktop.Notifications"));
    }

    // The notifications asked for so far, in order.
    QList<LoggedNotification> notifications() const {
        QFile log(logPath());
        QList<LoggedNotification> found;
        if (!log.open(QIODevice::ReadOnly))
            return found;
        const QRegularExpression call(
            QStringLiteral(R"re(^\S+ Notify "(.*)" \d+ "(.*)" "(.*)" "(.*)" \[.*$)re"),
            QRegularExpression::InvertedGreedinessOption);
        for (const QString& line : QString::fromUtf8(log.readAll()).split(u'\n')) {
            const QRegularExpressionMatch match = call.match(line);
            if (match.hasMatch())
                found.append(
                    {match.captured(1), match.captured(2), match.captured(3), match.captured(4)});
        }
        return found;
    }

    void stop() {
        for (auto it = m_processes.rbegin(); it != m_processes.rend(); ++it) {
            if (it->state() == QProcess::NotRunning)
                continue;
            it->terminate();
            if (!it->waitForFinished(3000)) {
                it->kill();
                it->waitForFinished(3000);
            }
        }
        m_processes.clear();
        if (!m_connectionName.isEmpty())
            QDBusConnection::disconnectFromBus(m_connectionName);
        m_connectionName.clear();
    }

private:
    QString logPath() const { return m_root.path() + QStringLiteral("/notifications.log"); }

    QProcess& launch(const QString& program, const QStringList& arguments) {
        QProcess& process = m_processes.emplace_back();
        process.setProcessEnvironment(environment(QProcessEnvironment::systemEnvironment()));
        process.setWorkingDirectory(m_root.path());
        // Should the test itself be killed, its children go with it.
        process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        process.start(program, arguments);
        process.waitForStarted(10000);
        return process;
    }

    QString waitForName(const QString& name) {
        if (m_connectionName.isEmpty()) {
            m_connectionName = QStringLiteral("tarnwick-test-bus-") + m_root.path();
            QDBusConnection::connectToBus(m_address, m_connectionName);
        }
        QDBusConnection bus(m_connectionName);
        if (!bus.isConnected())
            return QStringLiteral("cannot connect to the bus: ") + bus.lastError().message();
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 20000) {
            if (bus.interface()->isServiceRegistered(name))
                return QString();
            const QProcess& last = m_processes.back();
            if (last.state() == QProcess::NotRunning)
                return name + QStringLiteral(": its service ended");
            QThread::msleep(100);
        }
        return name + QStringLiteral(": not on the bus within 20 s");
    }

    QTemporaryDir m_root;
    QString m_address;
    QString m_connectionName;
    std::list<QProcess> m_processes;
};

} // namespace tarnwick
