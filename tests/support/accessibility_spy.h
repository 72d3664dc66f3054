#pragma once

#include <QAccessible>
#include <QList>
#include <QPointer>
#include <QString>

// Qt sends its accessibility events only while a screen reader listens, which the offscreen
// platform never reports. Its own tests switch the platform's accessibility on through the
// private platform classes; these two declarations reach the same exported functions.
class QPlatformAccessibility {
public:
    void setActive(bool active);
};
class QPlatformIntegration {
public:
    QPlatformAccessibility* accessibility() const;
};
class QGuiApplicationPrivate {
public:
    static QPlatformIntegration* platform_integration;
};

namespace tarnwick::testing {

// One event as the screen reader would get it.
struct HeardEvent {
    QAccessible::Event type;
    QPointer<QObject> object;
    int child;
    // The text of the object (or its child) that the event names, read at once.
    QString name;
    QString value;
};

// Listens on the accessibility bus as a screen reader does and records every event, from
// the moment it is made until it goes.
class AccessibilitySpy {
public:
    AccessibilitySpy() {
        QGuiApplicationPrivate::platform_integration->accessibility()->setActive(true);
        heard().clear();
        QAccessible::installUpdateHandler(&AccessibilitySpy::record);
    }
    ~AccessibilitySpy() {
        QAccessible::installUpdateHandler(nullptr);
        QGuiApplicationPrivate::platform_integration->accessibility()->setActive(false);
    }
    AccessibilitySpy(const AccessibilitySpy&) = delete;
    AccessibilitySpy& operator=(const AccessibilitySpy&) = delete;

    const QList<HeardEvent>& events() const { return heard(); }
    void clear() { heard().clear(); }

    // The events of one type, in order.
    QList<HeardEvent> of(QAccessible::Event type) const {
        QList<HeardEvent> found;
        for (const HeardEvent& event : heard())
            if (event.type == type)
                found.append(event);
        return found;
    }

private:
    static QList<HeardEvent>& heard() {
        static QList<HeardEvent> events;
        return events;
    }

    static void record(QAccessibleEvent* event) {
        HeardEvent heardEvent{event->type(), event->object(), event->child(), {}, {}};
        if (QAccessibleInterface* face = event->accessibleInterface()) {
            heardEvent.name = face->text(QAccessible::Name);
            heardEvent.value = face->text(QAccessible::Value);
        }
        heard().append(heardEvent);
    }
};

} // namespace tarnwick::testing
