#pragma once

#include <QDBusConnection>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <chrono>
#include <functional>
#include <optional>

class QDBusMessage;

namespace tarnwick {

// Whether a unit file state (GetUnitFileState) says the manager runs the unit by its links.
inline bool unitFileEnabled(const QString& state) {
    return state == QLatin1String("enabled") || state == QLatin1String("enabled-runtime");
}

// What became of one request to the user's systemd manager, with its cause as the bus
// gave it.
struct ManagerOutcome {
    enum class End {
        Done,
        NoBus,     // there is no session bus to ask on
        NoManager, // the bus is there, the user's manager (org.freedesktop.systemd1) is not
        Failed,    // the manager, or the bus on its behalf, answered with an error
        TimedOut,  // no answer within the manager's timeout
    };
    End end = End::Done;
    // The D-Bus error name ("org.freedesktop.systemd1.NoSuchUnit") and its message, where
    // the bus gave one; for NoBus, the bus's own error where Qt knows it.
    QString errorName;
    QString message;

    bool ok() const { return end == End::Done; }
    // One sentence for a person: what could not be done and why.
    QString text() const;

    static ManagerOutcome done() { return {}; }
    // The outcome of a finished call: Done for a reply, else the error's end and cause.
    static ManagerOutcome of(const QDBusMessage& reply);

    friend bool operator==(const ManagerOutcome&, const ManagerOutcome&) = default;
};

// The times a timer unit keeps: when it elapses next and when it last did. None where the
// manager says "never" (0, or the largest number).
struct TimerTimes {
    std::optional<QDateTime> nextElapse;  // NextElapseUSecRealtime
    std::optional<QDateTime> lastTrigger; // LastTriggerUSec
};

// The systemd user manager, org.freedesktop.systemd1 at /org/freedesktop/systemd1 on the
// session bus, interface org.freedesktop.systemd1.Manager. Every request is asynchronous:
// it returns at once, and its answer comes to `done` later, on the thread of this object's
// event loop (the window thread), never from within the call itself. A request that is not
// answered within the timeout ends TimedOut, so that nothing waits long for a slow bus.
// Answers that come after this object is gone are dropped.
class UserManager : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(const ManagerOutcome&)>;

    UserManager(QDBusConnection bus, std::chrono::milliseconds timeout, QObject* parent = nullptr);

    // Done where the manager is on the bus; NoBus or NoManager, with the reason, where not.
    void findManager(Done done);

    // EnableUnitFiles(as files, b runtime, b force) and DisableUnitFiles(as files, b runtime):
    // the links of [Install] made or taken away, for the user's units (not for runtime
    // only, where runtime is false). The manager does not reload by itself: see reload.
    void enableUnitFiles(const QStringList& files, bool runtime, bool force, Done done);
    void disableUnitFiles(const QStringList& files, bool runtime, Done done);
    // Reload(): the manager reads the unit files anew.
    void reload(Done done);
    // StartUnit(s name, s mode) and StopUnit(s name, s mode): the job is queued (mode
    // "replace"); done does not wait for it to end.
    void startUnit(const QString& name, const QString& mode, Done done);
    void stopUnit(const QString& name, const QString& mode, Done done);
    // GetUnitFileState(s): "enabled", "disabled", "static", … A unit without a file ends
    // Failed with org.freedesktop.systemd1.NoSuchUnit.
    void unitFileState(const QString& name,
                       std::function<void(const ManagerOutcome&, const QString&)> done);
    // The timer's times: LoadUnit(s) gives its object, whose org.freedesktop.systemd1.Timer
    // properties are read through org.freedesktop.DBus.Properties.
    void timerTimes(const QString& timer,
                    std::function<void(const ManagerOutcome&, const TimerTimes&)> done);

private:
    // Sends a call to the manager's object; reply is called with the answer or the error.
    void callManager(const QString& method, const QVariantList& arguments,
                     std::function<void(const QDBusMessage&)> reply);
    void plainRequest(const QString& method, const QVariantList& arguments, Done done);
    void send(const QDBusMessage& call, std::function<void(const QDBusMessage&)> reply);

    QDBusConnection m_bus;
    std::chrono::milliseconds m_timeout;
};

} // namespace tarnwick
