/*
 * Converts twips to pixels on each axis as twips × dots per inch / 1440, rounded, with the dots
 * per inch taken from a screen's logical resolution.
 */
#include "widgets/twips.h"

#include <QGuiApplication>
#include <QScreen>

namespace tarnwick {

namespace {
constexpr qreal TwipsPerInch = 1440.0;
constexpr qreal FallbackDotsPerInch = 96.0;
} // namespace

TwipsScale::TwipsScale(qreal dotsPerInchX, qreal dotsPerInchY)
    : m_dotsPerInchX(dotsPerInchX)
    , m_dotsPerInchY(dotsPerInchY) {}

TwipsScale TwipsScale::forScreen(const QScreen* screen) {
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // With no screen at all, 96 dots per inch is used: 1440 twips give 96 pixels and 15 twips give
    // 1.
    if (!screen)
        return {FallbackDotsPerInch, FallbackDotsPerInch};
    return {screen->logicalDotsPerInchX(), screen->logicalDotsPerInchY()};
}

int TwipsScale::x(int twips) const {
    return qRound(twips * m_dotsPerInchX / TwipsPerInch);
}

int TwipsScale::y(int twips) const {
    return qRound(twips * m_dotsPerInchY / TwipsPerInch);
}

} // namespace tarnwick
