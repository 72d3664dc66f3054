#include "app_icon.h"

#include <QPainter>
#include <QPixmap>

namespace tarnwick {

namespace {

// Two sheets, the original behind and its copy in front with an arrow from one to the
// other, drawn on a grid of 16 units.
QPixmap iconImage(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.scale(size / 16.0, size / 16.0);
    painter.setPen(QPen(QColor(0, 0, 0), 0));

    painter.setBrush(QColor(255, 255, 255));
    painter.drawRect(QRectF(1, 1, 8, 10));
    painter.setBrush(QColor(255, 255, 0));
    painter.drawRect(QRectF(7, 5, 8, 10));

    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 128));
    painter.drawRect(QRectF(3, 4, 4, 1));
    painter.drawRect(QRectF(3, 6, 3, 1));
    painter.setBrush(QColor(128, 0, 0));
    painter.drawPolygon(QPolygonF({QPointF(9, 8), QPointF(13, 10), QPointF(9, 12)}));
    return pixmap;
}

} // namespace

QIcon applicationIcon() {
    QIcon icon;
    icon.addPixmap(iconImage(32));
    icon.addPixmap(iconImage(16));
    return icon;
}

} // namespace tarnwick
