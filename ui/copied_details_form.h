#pragma once

#include "child_window.h"

class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace tarnwick {

// Form4, "Copied File Details": the completed-backup log as one text. The backup core
// opens and fills it; closing it hides it.
class CopiedDetailsForm : public ChildWindow {
    Q_OBJECT
public:
    explicit CopiedDetailsForm(const TwipsScale& twips, QWidget* parent = nullptr);

    // Hides the list, empties the text, shows the window in its present window state and
    // brings it to the front.
    void open();
    // text joins its lines with CR LF.
    void setText(const QString& text);

    // The Close button and menu item.
    void mnuF4Close_Click();

    QPlainTextEdit* Text1() const { return m_text; }
    QListWidget* List1() const { return m_list; }
    QPushButton* cmdClose() const { return m_close; }

private:
    QPlainTextEdit* m_text;
    QListWidget* m_list;
    QPushButton* m_close;
};

} // namespace tarnwick
