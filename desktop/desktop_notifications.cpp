/*
 * Sends a job notice to the desktop as one D-Bus Notify call on the session bus, and turns any
 * failure into text for the caller.
 */
#include "desktop/desktop_notifications.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

namespace tarnwick {

namespace {

const QString NotificationService = QStringLiteral("org.freedesktop.Notifications");
const QString NotificationPath = QStringLiteral("/org/freedesktop/Notifications");

// The icon's name as the package installs it (packaging/tarnwick.desktop).
const QString IconName = QStringLiteral("tarnwick");

} // namespace

QString showDesktopNotification(const JobNotice& notice, std::chrono::milliseconds timeout) {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return QStringLiteral("no session bus: %1").arg(bus.lastError().message());
    QDBusMessage call = QDBusMessage::createMethodCall(
        NotificationService, NotificationPath, NotificationService, QStringLiteral("Notify"));
    // The desktop entry tells the desktop which program speaks, for its settings.
    const QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("tarnwick")}};
    // In the specification's order: application name, 0 for a new notification rather than a
    // replacement, icon, summary, body, no actions, hints, and -1 to let the server choose how
    // long it shows.
    call << QStringLiteral("Tarnwick") << quint32(0) << IconName << notice.summary << notice.body
         << QStringList() << hints << qint32(-1);
    const QDBusMessage reply = bus.call(call, QDBus::Block, int(timeout.count()));
    // An error reply's message is preferred; its name stands in when the message is empty.
    if (reply.type() == QDBusMessage::ErrorMessage)
        return reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
    return QString();
}

} // namespace tarnwick
