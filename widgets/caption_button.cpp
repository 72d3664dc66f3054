/*
 * Paints a push button in two passes: the style draws the bevel with no text, then the caption is
 * drawn word-wrapped and centred in the contents area, keeping its mnemonic underline.
 */
#include "widgets/caption_button.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace tarnwick {

CaptionButton::CaptionButton(const QString& caption, QWidget* parent)
    : QPushButton(caption, parent) {}

void CaptionButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    // Clearing the text keeps the style from drawing the caption a second time, unwrapped.
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);

    QRect area = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    // When pressed, the caption moves by the style's button shift, as the bevel does.
    if (isDown())
        area.translate(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this),
                       style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this));
    painter.drawItemText(area, Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic, palette(),
                         isEnabled(), caption, QPalette::ButtonText);
}

} // namespace tarnwick
