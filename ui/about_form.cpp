/*
 * Builds the About window as a child window holding a label above a Close button, both placed
 * through the twips scale given. The Close button and its menu item are created together and run
 * one handler, which hides the window.
 */
#include "about_form.h"
#include "widgets/control_names.h"
#include "widgets/design_font.h"

#include <QLabel>
#include <QPushButton>

namespace tarnwick {

AboutForm::AboutForm(const TwipsScale& twips, QWidget* parent)
    : ChildWindow({QStringLiteral("Form3"), QStringLiteral("About This Program"), 5505, 2595, 4590,
                   3750, false},
                  twips, parent)
    , m_label(new QLabel(this))
    , m_close(addCloseCommands(QStringLiteral("cmdClose"), QStringLiteral("mnuF3Close"),
                               QStringLiteral("&Close"), [this] { mnuF3Close_Click(); })) {
    setFont(designFont(8.25));
    nameControl(*m_label, QStringLiteral("Label1"));
    m_label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Plain text, so any '&' or tag in the label's text shows as typed.
    m_label->setTextFormat(Qt::PlainText);
    place(*m_label, 120, 0, 5295, 2055);
    place(*m_close, 1560, 2160, 2415, 375);
}

void AboutForm::mnuF3Close_Click() {
    hideWindow();
}

} // namespace tarnwick
