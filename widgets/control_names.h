#pragma once

#include <QString>

class QWidget;

namespace tarnwick {

// A control has two names. Its design name ("StartCmd", "List2") is its object name: what the
// code, the tests and automation inside the program find it by. It is never read aloud. What a
// person hears is its caption, the text of the label tied to it (QLabel::setBuddy), or, for a
// control with neither, the words given here (a combo box gets them as a label that shows
// nothing).
void nameControl(QWidget& control, const QString& designName, const QString& spokenName = {});

// The sentence a screen reader reads after a control's name and role, and that What's This
// shows: what the control does, where its caption alone doesn't say.
void giveHelp(QWidget& control, const QString& help);

} // namespace tarnwick
