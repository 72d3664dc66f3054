#pragma once

class QPlainTextEdit;
class QWidget;

namespace tarnwick {

// A multi-line text box with both scroll bars whose text the user can scroll, select and
// copy but not change; lines are not wrapped.
QPlainTextEdit* makeLockedTextBox(QWidget& parent);

} // namespace tarnwick
