#include "widgets/design_font.h"

#include <QStringList>

namespace tarnwick {

QFont designFont(qreal pointSize, bool bold) {
    QFont font;
    // Faces near it in width come first, so that captions fit their controls as designed.
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("Sans Serif")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

} // namespace tarnwick
