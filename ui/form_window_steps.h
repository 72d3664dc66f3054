#pragma once

#include "auxiliary_windows.h"
#include "core/window_steps.h"
#include "main_form_controls.h"

#include <QElapsedTimer>
#include <QString>

#include <functional>

namespace tarnwick {

class ChildWindow;

// The backup core's window steps on the real windows: the main window's controls and the
// two detail windows. Rows, the count captions and the pointing of the file list are
// gathered and reach the widgets on flush(), which the main window calls when a core
// operation returns, before a message box, and while a run reports progress.
class FormWindowSteps : public WindowSteps {
public:
    FormWindowSteps(ChildWindow& form1, const MainFormControls& controls,
                    const AuxiliaryWindows& windows);

    // The step behind "Reselect Files", owned by the main window's workflow.
    void setSelectionPhaseStep(std::function<void()> step) { m_selectionPhase = std::move(step); }

    // Brings every gathered change into the widgets.
    void flush();

    void setNumlistLabel(const QString& caption) override;
    void setBCKLabel(const QString& caption) override;
    void setNumBCKLbl(const QString& caption) override;
    void setPPSLabel(const QString& caption) override;
    void setPPBLabel(const QString& caption) override;
    void setLabelExtFile(const QString& caption) override;

    void ShowProceedGroup(bool visible) override;
    void ShowExtensionGroup(bool visible) override;
    void ShowStartGroup(bool visible) override;
    void focusComboExtFile() override;

    void clearList2() override;
    void appendList2(const QString& fileName) override;
    void clearBCKList() override;
    void appendBCKList(const QString& line) override;

    void pointFile1At(const QString& folder) override;

    bool isForm7Shown() const override;
    void openForm7() override;
    void clearPathDetailsRows() override;
    void clearPathDetailsColumns() override;
    void addPathDetailsColumn(const QString& title, int widthTwips,
                              ColumnAlignment alignment) override;
    void addPathDetailsRow(const QString& firstColumn) override;
    void setPathDetailsCell(int column, const QString& text) override;
    void setPathDetailsReportView() override;

    bool isForm4Shown() const override;
    void openForm4() override;
    void setCopiedDetailsText(const QString& text) override;

    void bringForm1ToFront() override;
    void enterSelectionPhase() override;

private:
    // A caption that changes once per entry of a long operation.
    struct GatheredCaption {
        QString text;
        bool changed = false;
    };

    ChildWindow& m_form1;
    const MainFormControls& m_controls;
    AuxiliaryWindows m_windows;
    GatheredCaption m_numlist;
    GatheredCaption m_numBck;
    std::function<void()> m_selectionPhase;
};

} // namespace tarnwick
