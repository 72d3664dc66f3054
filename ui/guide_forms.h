#pragma once

#include "child_window.h"

class QPlainTextEdit;
class QPushButton;

namespace tarnwick {

// Form5, "Manual Guide": the step-by-step guide, with a button to the drag-and-drop guide.
class ManualGuideForm : public ChildWindow {
    Q_OBJECT
public:
    explicit ManualGuideForm(const TwipsScale& twips, QWidget* parent = nullptr);

    void mnuF5Close_Click();

    QPlainTextEdit* Text1() const { return m_text; }
    QPushButton* cmdDrag() const { return m_drag; }
    QPushButton* cmdClose() const { return m_close; }

signals:
    // "Drag and Drop" was pressed.
    void dragDropGuideWanted();

private:
    QPlainTextEdit* m_text;
    QPushButton* m_drag;
    QPushButton* m_close;
};

// Form6, "Drag and Drop": the guide to adding files by dropping them, with a button to the
// manual guide.
class DragDropGuideForm : public ChildWindow {
    Q_OBJECT
public:
    explicit DragDropGuideForm(const TwipsScale& twips, QWidget* parent = nullptr);

    void mnuF6Close_Click();

    QPlainTextEdit* Text1() const { return m_text; }
    QPushButton* cmdMSlc() const { return m_manual; }
    QPushButton* cmdClose() const { return m_close; }

signals:
    // "Manual Selection" was pressed.
    void manualGuideWanted();

private:
    QPlainTextEdit* m_text;
    QPushButton* m_manual;
    QPushButton* m_close;
};

} // namespace tarnwick
