#pragma once

class QPlainTextEdit;
class QString;
class QWidget;

namespace tarnwick {

// A multi-line text box with both scroll bars whose text the user can scroll, select and
// copy but not change; lines are not wrapped. spokenName is what a screen reader calls it.
QPlainTextEdit* makeLockedTextBox(QWidget& parent, const QString& spokenName);

} // namespace tarnwick
