#include "frame_area_accessible.h"

#include <QMdiArea>
#include <QScrollBar>

namespace tarnwick {

namespace {

QAccessibleInterface* frameAreaFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("QMdiArea") && object && object->isWidgetType())
        return new FrameAreaAccessible(static_cast<QMdiArea*>(object));
    return nullptr;
}

} // namespace

FrameAreaAccessible::FrameAreaAccessible(QMdiArea* area)
    : QAccessibleWidget(area, QAccessible::Client) {}

void FrameAreaAccessible::install() {
    QAccessible::installFactory(frameAreaFactory);
}

// The viewport that holds the child windows, then the containers that hold the scroll
// bars, as Qt shows other scroll areas: each child's parent on the bus is the one that
// lists it.
QWidgetList FrameAreaAccessible::accessibleChildren() const {
    const auto* area = static_cast<const QMdiArea*>(widget());
    QWidgetList children{area->viewport()};
    for (const QScrollBar* bar : {area->horizontalScrollBar(), area->verticalScrollBar()}) {
        if (bar && bar->isVisible() && bar->parentWidget())
            children.append(bar->parentWidget());
    }
    return children;
}

int FrameAreaAccessible::childCount() const {
    return int(accessibleChildren().size());
}

QAccessibleInterface* FrameAreaAccessible::child(int index) const {
    const QWidgetList children = accessibleChildren();
    return index >= 0 && index < children.size()
               ? QAccessible::queryAccessibleInterface(children.at(index))
               : nullptr;
}

int FrameAreaAccessible::indexOfChild(const QAccessibleInterface* child) const {
    if (!child || !child->object() || !child->object()->isWidgetType())
        return -1;
    return int(accessibleChildren().indexOf(static_cast<QWidget*>(child->object())));
}

} // namespace tarnwick
