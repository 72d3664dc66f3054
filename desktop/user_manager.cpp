/*
 * Talks to the systemd user manager over D-Bus without ever blocking. Every request passes through
 * send, which either queues the bus's own error reply or starts an asynchronous call whose watcher
 * hands the reply to a callback on the next turn of the event loop. The callers then turn each
 * reply into a ManagerOutcome with ManagerOutcome::of, which maps D-Bus errors to NoBus,
 * NoManager, TimedOut or Failed. findManager asks the bus daemon about the manager's name.
 * timerTimes chains two calls, loading the timer unit and then reading its Timer properties.
 * ManagerOutcome::text turns an outcome into one sentence for a person.
 */
#include "user_manager.h"

#include <QDBusArgument>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QTimer>
#include <QVariantMap>

#include <limits>

namespace tarnwick {

namespace {

const QString ManagerService = QStringLiteral("org.freedesktop.systemd1");
const QString ManagerPath = QStringLiteral("/org/freedesktop/systemd1");
const QString ManagerInterface = QStringLiteral("org.freedesktop.systemd1.Manager");
const QString TimerInterface = QStringLiteral("org.freedesktop.systemd1.Timer");
const QString PropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// A time in microseconds since the epoch, as the manager keeps it; 0 and the largest number
// both say "never".
std::optional<QDateTime> managerTime(const QVariant& value) {
    bool ok = false;
    // A property that is missing gives an invalid QVariant, so ok is false and the time is none.
    const qulonglong microseconds = value.toULongLong(&ok);
    if (!ok || microseconds == 0 || microseconds == std::numeric_limits<qulonglong>::max())
        return std::nullopt;
    // Microseconds are cut to whole milliseconds, so 1500 µs becomes 1 ms.
    return QDateTime::fromMSecsSinceEpoch(qint64(microseconds / 1000));
}

} // namespace

ManagerOutcome ManagerOutcome::of(const QDBusMessage& reply) {
    // Any reply that is not an error counts as Done, whatever it carries.
    if (reply.type() != QDBusMessage::ErrorMessage)
        return done();
    // Failed is the default. The switch below only narrows it to a more specific end and keeps the
    // name and message.
    ManagerOutcome outcome{End::Failed, reply.errorName(), reply.errorMessage()};
    switch (QDBusError(reply).type()) {
    case QDBusError::NoReply:
    case QDBusError::Timeout:
    case QDBusError::TimedOut:
        outcome.end = End::TimedOut;
        break;
    case QDBusError::ServiceUnknown:
        outcome.end = End::NoManager;
        break;
    case QDBusError::Disconnected:
        outcome.end = End::NoBus;
        break;
    default:
        // The bus may try to start the manager where it is not running, and fail.
        if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") ||
            reply.errorName().startsWith(QLatin1String("org.freedesktop.DBus.Error.Spawn.")))
            outcome.end = End::NoManager;
        break;
    }
    return outcome;
}

QString ManagerOutcome::text() const {
    QString sentence;
    switch (end) {
    case End::Done:
        return QString();
    case End::NoBus:
        sentence = QStringLiteral("There is no session bus to reach the systemd user manager "
                                  "on, so nothing can be scheduled here");
        break;
    case End::NoManager:
        sentence = QStringLiteral("The systemd user manager is not running in this session, so "
                                  "nothing can be scheduled here");
        break;
    case End::Failed:
        sentence = QStringLiteral("The systemd user manager refused");
        break;
    case End::TimedOut:
        sentence = QStringLiteral("The systemd user manager did not answer in time");
        break;
    }
    // The message is preferred over the error name. Failed with only
    // "org.freedesktop.systemd1.NoSuchUnit" reads "The systemd user manager refused
    // (org.freedesktop.systemd1.NoSuchUnit)."
    if (!message.isEmpty())
        sentence += QStringLiteral(": ") + message;
    else if (!errorName.isEmpty())
        sentence += QStringLiteral(" (") + errorName + QLatin1Char(')');
    return sentence + QLatin1Char('.');
}

UserManager::UserManager(QDBusConnection bus, std::chrono::milliseconds timeout, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_timeout(timeout) {}

// Where the connection is not there, no request goes out: the answer is the bus's own error,
// on the next turn of the event loop as any answer.
void UserManager::send(const QDBusMessage& call, std::function<void(const QDBusMessage&)> reply) {
    if (!m_bus.isConnected()) {
        const QDBusError error = m_bus.lastError();
        // The error reply is built from the call itself so that it answers that call. With this as
        // the context, it is dropped if the manager object is deleted first.
        QTimer::singleShot(0, this,
                           [reply = std::move(reply),
                            answer = call.createErrorReply(
                                QDBusError::Disconnected,
                                error.isValid() ? error.message() : QString())] { reply(answer); });
        return;
    }
    // The watcher is a child of this object, so its answer dies with it. The timeout goes to Qt in
    // milliseconds.
    auto* watcher =
        new QDBusPendingCallWatcher(m_bus.asyncCall(call, int(m_timeout.count())), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [reply = std::move(reply)](QDBusPendingCallWatcher* finished) {
                // The watcher is still emitting, so it is only scheduled for deletion. reply runs
                // before the deletion, with a reply that stays valid.
                finished->deleteLater();
                reply(finished->reply());
            });
}

void UserManager::callManager(const QString& method, const QVariantList& arguments,
                              std::function<void(const QDBusMessage&)> reply) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(ManagerService, ManagerPath, ManagerInterface, method);
    call.setArguments(arguments);
    send(call, std::move(reply));
}

void UserManager::findManager(Done done) {
    // The bus daemon answers NameHasOwner itself, so asking it does not try to start the manager,
    // as a call to the manager might.
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    call.setArguments({ManagerService});
    send(call, [done = std::move(done)](const QDBusMessage& reply) {
        ManagerOutcome outcome = ManagerOutcome::of(reply);
        // A successful call can still say the name has no owner. This is also the case for a reply
        // with no argument, which reads as false.
        if (outcome.ok() && !reply.arguments().value(0).toBool())
            outcome = {ManagerOutcome::End::NoManager, QString(),
                       QStringLiteral("%1 is not on the session bus").arg(ManagerService)};
        done(outcome);
    });
}

// The requests whose answer says nothing but that it came.
void UserManager::plainRequest(const QString& method, const QVariantList& arguments, Done done) {
    callManager(method, arguments, [done = std::move(done)](const QDBusMessage& reply) {
        done(ManagerOutcome::of(reply));
    });
}

void UserManager::enableUnitFiles(const QStringList& files, bool runtime, bool force, Done done) {
    plainRequest(QStringLiteral("EnableUnitFiles"), {files, runtime, force}, std::move(done));
}

void UserManager::disableUnitFiles(const QStringList& files, bool runtime, Done done) {
    plainRequest(QStringLiteral("DisableUnitFiles"), {files, runtime}, std::move(done));
}

void UserManager::reload(Done done) {
    plainRequest(QStringLiteral("Reload"), {}, std::move(done));
}

void UserManager::startUnit(const QString& name, const QString& mode, Done done) {
    plainRequest(QStringLiteral("StartUnit"), {name, mode}, std::move(done));
}

void UserManager::stopUnit(const QString& name, const QString& mode, Done done) {
    plainRequest(QStringLiteral("StopUnit"), {name, mode}, std::move(done));
}

void UserManager::unitFileState(const QString& name,
                                std::function<void(const ManagerOutcome&, const QString&)> done) {
    callManager(QStringLiteral("GetUnitFileState"), {name},
                [done = std::move(done)](const QDBusMessage& reply) {
                    done(ManagerOutcome::of(reply), reply.arguments().value(0).toString());
                });
}

void UserManager::timerTimes(const QString& timer,
                             std::function<void(const ManagerOutcome&, const TimerTimes&)> done) {
    callManager(
        QStringLiteral("LoadUnit"), {timer},
        [this, done = std::move(done)](const QDBusMessage& loaded) {
            const ManagerOutcome outcome = ManagerOutcome::of(loaded);
            if (!outcome.ok()) {
                done(outcome, {});
                return;
            }
            const QString unitPath =
                qvariant_cast<QDBusObjectPath>(loaded.arguments().value(0)).path();
            QDBusMessage call = QDBusMessage::createMethodCall(
                ManagerService, unitPath, PropertiesInterface, QStringLiteral("GetAll"));
            call.setArguments({TimerInterface});
            // done is copied into the second callback, because this first one ends before the
            // answer comes.
            send(call, [done](const QDBusMessage& reply) {
                const ManagerOutcome outcome = ManagerOutcome::of(reply);
                if (!outcome.ok()) {
                    done(outcome, {});
                    return;
                }
                // GetAll answers a{sv}, which arrives as a QDBusArgument and has to be
                // demarshalled into a map.
                const QVariantMap properties =
                    qdbus_cast<QVariantMap>(reply.arguments().value(0).value<QDBusArgument>());
                done(outcome,
                     {managerTime(properties.value(QStringLiteral("NextElapseUSecRealtime"))),
                      managerTime(properties.value(QStringLiteral("LastTriggerUSec")))});
            });
        });
}

} // namespace tarnwick
