#pragma once

#include <QString>

class QLabel;
class QPushButton;

namespace tarnwick {

struct MainFormControls;

// The control groups of the main window. Each sets the visibility of its members, in
// order, and never whether they are enabled.

// "Files Selected" and "Reselect Files".
void ShowProceedGroup(const MainFormControls& c, bool visible);
// The extension box and its label.
void ShowExtensionGroup(const MainFormControls& c, bool visible);
// "Start" and the log with its captions and "Copied Details".
void ShowStartGroup(const MainFormControls& c, bool visible);
// The file browser, its two list buttons and the count.
void ShowBrowserGroup(const MainFormControls& c, bool visible);

// A pivot in its label, and for a screen reader as what its button says after its caption:
// the label beside it takes no focus.
void showPivot(QLabel& label, QPushButton& button, const QString& pivot);

// The option frames and the pivot buttons and labels. The pivot labels take the pivots
// before they take the visibility; last the extension label takes its text.
struct OptionsCaptions {
    QString sourcePivot;
    QString backupPivot;
    QString extensionLabel;
};
void ShowOptionsGroup(const MainFormControls& c, bool visible, const OptionsCaptions& captions);

} // namespace tarnwick
