/*
 * Builds the two guide windows, each a fixed-layout ChildWindow with a locked text box above two
 * buttons. The extra button on each form only emits a signal naming the other guide, so the owner
 * decides whether to show it. Close hides the form through hideWindow instead of deleting it.
 */
#include "guide_forms.h"
#include "locked_text_box.h"
#include "widgets/design_font.h"

#include <QPlainTextEdit>
#include <QPushButton>

namespace tarnwick {

ManualGuideForm::ManualGuideForm(const TwipsScale& twips, QWidget* parent)
    : ChildWindow(
          {QStringLiteral("Form5"), QStringLiteral("Manual Guide"), 7725, 5475, 540, 675, false},
          twips, parent)
    , m_text(makeLockedTextBox(*this, QStringLiteral("Guide")))
    , m_drag(addButton(QStringLiteral("cmdDrag"), QStringLiteral("Drag and Drop")))
    , m_close(addCloseCommands(QStringLiteral("cmdClose"), QStringLiteral("mnuF5Close"),
                               QStringLiteral("&Close"), [this] { mnuF5Close_Click(); })) {
    setFont(designFont(8.25));
    // The box spans 7695 of the window's 7725 width and ends at 4935. The buttons sit 105 below
    // it, at 5040, and Close ends at 6240 + 1455 = 7695, flush with the box's right edge.
    place(*m_text, 0, 0, 7695, 4935);
    place(*m_drag, 120, 5040, 1575, 375);
    place(*m_close, 6240, 5040, 1455, 375);

    // Re-emitting the click keeps this form unaware of the other guide window.
    connect(m_drag, &QPushButton::clicked, this, &ManualGuideForm::dragDropGuideWanted);
}

void ManualGuideForm::mnuF5Close_Click() {
    hideWindow();
}

DragDropGuideForm::DragDropGuideForm(const TwipsScale& twips, QWidget* parent)
    : ChildWindow(
          {QStringLiteral("Form6"), QStringLiteral("Drag and Drop"), 5430, 4305, 45, 615, true},
          twips, parent)
    , m_text(makeLockedTextBox(*this, QStringLiteral("Guide")))
    , m_manual(addButton(QStringLiteral("cmdMSlc"), QStringLiteral("Manual Selection")))
    , m_close(addCloseCommands(QStringLiteral("cmdClose"), QStringLiteral("mnuF6Close"),
                               QStringLiteral("&Close"), [this] { mnuF6Close_Click(); })) {
    setFont(designFont(8.25));
    // The layout rule is the same as the manual guide's: Close ends at 3960 + 1455 = 5415, the
    // box's width, and the buttons start 105 below the box's bottom at 3855.
    place(*m_text, 0, 0, 5415, 3855);
    place(*m_manual, 120, 3960, 1575, 315);
    place(*m_close, 3960, 3960, 1455, 315);

    connect(m_manual, &QPushButton::clicked, this, &DragDropGuideForm::manualGuideWanted);
}

void DragDropGuideForm::mnuF6Close_Click() {
    hideWindow();
}

} // namespace tarnwick
