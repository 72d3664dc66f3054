/*
 * Declares the About window, with its close handler and accessors for its label and Close button.
 */
#pragma once

#include "child_window.h"

class QLabel;
class QPushButton;

namespace tarnwick {

// Form3, "About This Program".
class AboutForm : public ChildWindow {
    Q_OBJECT
public:
    explicit AboutForm(const TwipsScale& twips, QWidget* parent = nullptr);

    // Hides the window; both the Close button and its menu item call it.
    void mnuF3Close_Click();

    QLabel* Label1() const { return m_label; }
    QPushButton* cmdClose() const { return m_close; }

private:
    QLabel* m_label;
    QPushButton* m_close;
};

} // namespace tarnwick
