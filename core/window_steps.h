#pragma once

#include <QString>

namespace tarnwick {

enum class ColumnAlignment { Left, Right };

// Everything the backup core does to the windows, as named steps, and the few window
// states it asks about. The main window implements it; core tests use a recording fake.
class WindowSteps {
public:
    virtual ~WindowSteps() = default;

    // Captions of the main window's labels.
    virtual void setNumlistLabel(const QString& caption) = 0;
    virtual void setBCKLabel(const QString& caption) = 0;
    virtual void setNumBCKLbl(const QString& caption) = 0;
    virtual void setPPSLabel(const QString& caption) = 0;
    virtual void setPPBLabel(const QString& caption) = 0;
    virtual void setLabelExtFile(const QString& caption) = 0;

    // Control groups of the main window.
    virtual void ShowProceedGroup(bool visible) = 0;
    virtual void ShowExtensionGroup(bool visible) = 0;
    virtual void ShowStartGroup(bool visible) = 0;
    virtual void focusComboExtFile() = 0;

    // The "Selected File Box" List2 (rows are added unmarked) and the log BCKList.
    virtual void clearList2() = 0;
    virtual void appendList2(const QString& fileName) = 0;
    virtual void clearBCKList() = 0;
    virtual void appendBCKList(const QString& line) = 0;

    // Points the file list File1 at a folder; it lists that folder from then on.
    virtual void pointFile1At(const QString& folder) = 0;

    // The path-details window Form7 and its table.
    virtual bool isForm7Shown() const = 0;
    // Normal window state (neither minimised nor maximised), shown, in front.
    virtual void openForm7() = 0;
    virtual void clearPathDetailsRows() = 0;
    virtual void clearPathDetailsColumns() = 0;
    virtual void addPathDetailsColumn(const QString& title, int widthTwips,
                                      ColumnAlignment alignment) = 0;
    virtual void addPathDetailsRow(const QString& firstColumn) = 0;
    // column counts from 1, as the table's columns do; the row is the last one added.
    virtual void setPathDetailsCell(int column, const QString& text) = 0;
    virtual void setPathDetailsReportView() = 0;

    // The copied-details window Form4 and its text.
    virtual bool isForm4Shown() const = 0;
    // Hides its list, empties its text, shows it and brings it to the front; its window
    // state does not change.
    virtual void openForm4() = 0;
    virtual void setCopiedDetailsText(const QString& text) = 0;

    virtual void bringForm1ToFront() = 0;
    // The step behind "Reselect Files": the main window enters its selection phase.
    virtual void enterSelectionPhase() = 0;
};

} // namespace tarnwick
