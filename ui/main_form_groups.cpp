/*
 * Shows or hides fixed sets of the main window's controls by setting each member's visibility, one
 * after another in list order. ShowOptionsGroup also writes the two pivot captions and the
 * extension label from the captions it is given. Enabled state is never touched here, so the
 * caller keeps it separately.
 */
#include "main_form_groups.h"
#include "main_form_controls.h"
#include "widgets/drive_list_box.h"
#include "widgets/file_drop_list_view.h"
#include "widgets/file_list_box.h"
#include "widgets/folder_list_box.h"
#include "widgets/line_breaks.h"
#include "widgets/option_button.h"
#include "widgets/pick_combo_box.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>

namespace tarnwick {

namespace {

// Dereferences every pointer in the list, so each member must already be built.
void setVisible(std::initializer_list<QWidget*> members, bool visible) {
    for (QWidget* member : members)
        member->setVisible(visible);
}

} // namespace

void ShowProceedGroup(const MainFormControls& c, bool visible) {
    setVisible({c.FSelectedCmd, c.BackCmd}, visible);
}

void ShowExtensionGroup(const MainFormControls& c, bool visible) {
    setVisible({c.ComboExtFile, c.LabelExtFile}, visible);
}

void ShowStartGroup(const MainFormControls& c, bool visible) {
    setVisible({c.StartCmd, c.BCKList, c.BCKLabel, c.NumBCKLbl, c.CopiedDCmd}, visible);
}

// The label gets the line-broken form for display, while the button's accessible description gets
// the pivot unchanged.
void showPivot(QLabel& label, QPushButton& button, const QString& pivot) {
    label.setText(displayLines(pivot));
    button.setAccessibleDescription(pivot);
}

void ShowBrowserGroup(const MainFormControls& c, bool visible) {
    setVisible({c.File1, c.Drive1, c.Dir1, c.Addfile, c.Clearfile, c.InputFilepath, c.NumlistLabel},
               visible);
}

void ShowOptionsGroup(const MainFormControls& c, bool visible, const OptionsCaptions& captions) {
    setVisible({c.Frame1, c.Option1, c.Option2, c.Frame2, c.OvwrY, c.OvwrN, c.OvwrC, c.VerifyChk,
                c.PPSCmd, c.PPBCmd},
               visible);
    // The captions are written before the labels' visibility changes, so a label that appears
    // already shows the current pivot. The extension label's text is written even when the group
    // is being hidden.
    showPivot(*c.PPSLabel, *c.PPSCmd, captions.sourcePivot);
    showPivot(*c.PPBLabel, *c.PPBCmd, captions.backupPivot);
    setVisible({c.PPSLabel, c.PPBLabel}, visible);
    c.LabelExtFile->setText(displayLines(captions.extensionLabel));
}

} // namespace tarnwick
