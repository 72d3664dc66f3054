/*
 * Creates a read-only, unwrapped plain-text box with both scroll bars always shown and a name for
 * screen readers.
 */
#include "locked_text_box.h"
#include "widgets/control_names.h"

#include <QPlainTextEdit>

namespace tarnwick {

QPlainTextEdit* makeLockedTextBox(QWidget& parent, const QString& spokenName) {
    auto* box = new QPlainTextEdit(&parent);
    nameControl(*box, QStringLiteral("Text1"), spokenName);
    box->setReadOnly(true);
    // These flags allow selection by mouse and by keyboard but no editing, so selected text can
    // still be copied while typing changes nothing.
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box->setLineWrapMode(QPlainTextEdit::NoWrap);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return box;
}

} // namespace tarnwick
