/*
 * Builds the window that shows the completed-backup log as one text in a locked text box, with a
 * list kept hidden and a Close button and menu command that both hide the window. open resets the
 * window before each use, and setText fills it.
 */
#include "copied_details_form.h"
#include "locked_text_box.h"
#include "widgets/control_names.h"
#include "widgets/design_font.h"
#include "widgets/line_breaks.h"

#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

namespace tarnwick {

CopiedDetailsForm::CopiedDetailsForm(const TwipsScale& twips, QWidget* parent)
    : ChildWindow({QStringLiteral("Form4"), QStringLiteral("Copied File Details"), 6990, 5385, 1440,
                   1485, false},
                  twips, parent)
    , m_text(makeLockedTextBox(*this, QStringLiteral("Backup log")))
    , m_list(new QListWidget(this))
    , m_close(addCloseCommands(QStringLiteral("cmdClose"), QStringLiteral("mnuF4Close"),
                               QStringLiteral("&Close"), [this] { mnuF4Close_Click(); })) {
    setFont(designFont(8.25));
    place(*m_text, 0, 0, 6975, 4815);
    nameControl(*m_list, QStringLiteral("List1"), QStringLiteral("Copied files"));
    place(*m_list, 1800, 1320, 2655, 2010);
    // Created and placed but kept hidden; open hides it again.
    m_list->hide();
    place(*m_close, 5160, 4920, 1695, 375);
}

void CopiedDetailsForm::open() {
    m_list->hide();
    // Emptied, so text from an earlier run never shows while the new one is written.
    m_text->clear();
    showWindow();
    bringToFront();
}

void CopiedDetailsForm::setText(const QString& text) {
    m_text->setPlainText(displayLines(text));
}

void CopiedDetailsForm::mnuF4Close_Click() {
    hideWindow();
}

} // namespace tarnwick
