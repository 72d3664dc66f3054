#pragma once

#include "child_window.h"

class QPushButton;
class QTreeView;

namespace tarnwick {

class PathDetailsModel;

// Form7, "Complete File Path Details": the path-details table of the selection. The
// backup core opens and fills it; closing it empties the table.
class PathDetailsForm : public ChildWindow {
    Q_OBJECT
public:
    explicit PathDetailsForm(const TwipsScale& twips, QWidget* parent = nullptr);

    // Normal window state, shown, in front.
    void open();
    void clearRows();
    void clearColumns();
    void addColumn(const QString& title, int widthTwips, Qt::Alignment alignment);
    void addRow(const QString& firstColumn);
    // column counts from 1, as the table's columns do; the row is the last one added.
    void setCell(int column, const QString& text);
    // Rows (and then columns) in view from the top-left corner.
    void showReportView();
    void flush();

    // The Close button and menu item: hides the window and removes every column and row.
    void mnu_Form7Close_Click();

    QTreeView* ListView1() const { return m_listView; }
    QPushButton* cmdCloseF7() const { return m_close; }

private:
    PathDetailsModel* m_model;
    QTreeView* m_listView;
    QPushButton* m_close;
};

} // namespace tarnwick
