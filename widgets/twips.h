#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QScreen;

namespace tarnwick {

// Places and sizes of the windows are designed in twips (1/1440 inch): 15 twips make one
// pixel at 96 dots per inch, and the scale follows the screen's logical resolution.
class TwipsScale {
public:
    TwipsScale(qreal dotsPerInchX, qreal dotsPerInchY);
    // The scale of a screen's logical resolution; the primary screen when none is given.
    static TwipsScale forScreen(const QScreen* screen = nullptr);

    int x(int twips) const;
    int y(int twips) const;
    QPoint point(int left, int top) const { return {x(left), y(top)}; }
    QSize size(int width, int height) const { return {x(width), y(height)}; }
    QRect rect(int left, int top, int width, int height) const {
        return {point(left, top), size(width, height)};
    }

private:
    qreal m_dotsPerInchX;
    qreal m_dotsPerInchY;
};

} // namespace tarnwick
