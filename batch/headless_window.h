/*
 * Implements WindowSteps for a run with no windows: every label, group, list and detail-table step
 * does nothing. It holds no state, and both detail-window queries report false, so code that
 * checks whether a detail window is shown never rebuilds one.
 */
#pragma once

#include "core/window_steps.h"

namespace tarnwick {

// The window side of a run with no windows: nothing is shown, and no detail window is
// ever open, so the run rebuilds none.
class HeadlessWindow : public WindowSteps {
public:
    void setNumlistLabel(const QString&) override {}
    void setBCKLabel(const QString&) override {}
    void setNumBCKLbl(const QString&) override {}
    void setPPSLabel(const QString&) override {}
    void setPPBLabel(const QString&) override {}
    void setLabelExtFile(const QString&) override {}
    void ShowProceedGroup(bool) override {}
    void ShowExtensionGroup(bool) override {}
    void ShowStartGroup(bool) override {}
    void focusComboExtFile() override {}
    void clearList2() override {}
    void appendList2(const QString&) override {}
    void clearBCKList() override {}
    void appendBCKList(const QString&) override {}
    void pointFile1At(const QString&) override {}
    // Always false, so a run that asks before filling this detail window skips it.
    bool isForm7Shown() const override { return false; }
    void openForm7() override {}
    void clearPathDetailsRows() override {}
    void clearPathDetailsColumns() override {}
    void addPathDetailsColumn(const QString&, int, ColumnAlignment) override {}
    void addPathDetailsRow(const QString&) override {}
    void setPathDetailsCell(int, const QString&) override {}
    void setPathDetailsReportView() override {}
    // Always false, for the same reason as isForm7Shown.
    bool isForm4Shown() const override { return false; }
    void openForm4() override {}
    void setCopiedDetailsText(const QString&) override {}
    void bringForm1ToFront() override {}
    void enterSelectionPhase() override {}
};

} // namespace tarnwick
