/*
 * Shows the path-details table. The window owns a PathDetailsModel and a QTreeView over it, and
 * each public call passes to the model, adding only what the view needs: a column's width in
 * pixels from twips, or a scroll to the top-left corner. A caller builds the table with
 * clearColumns and addColumn, then addRow and setCell for each row, then showReportView, which
 * flushes the waiting rows into view.
 */
#include "path_details_form.h"
#include "path_details_model.h"
#include "widgets/control_names.h"
#include "widgets/design_font.h"

#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeView>

namespace tarnwick {

PathDetailsForm::PathDetailsForm(const TwipsScale& twips, QWidget* parent)
    : ChildWindow({QStringLiteral("Form7"), QStringLiteral("Complete File Path Details"), 5295,
                   4290, 1785, 2715, true},
                  twips, parent)
    , m_model(new PathDetailsModel(this))
    , m_listView(new QTreeView(this))
    , m_close(addCloseCommands(QStringLiteral("cmdCloseF7"), QStringLiteral("mnu_Form7Close"),
                               QStringLiteral("Close"), [this] { mnu_Form7Close_Click(); })) {
    setFont(designFont(8.25));
    nameControl(*m_listView, QStringLiteral("ListView1"), QStringLiteral("Path details"));
    m_listView->setModel(m_model);
    // Rows are flat, with no expand decorations and no expanding, so the tree view reads as a
    // plain table.
    m_listView->setRootIsDecorated(false);
    m_listView->setItemsExpandable(false);
    m_listView->setUniformRowHeights(true);
    m_listView->setAllColumnsShowFocus(true);
    m_listView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Every column keeps the width that addColumn gave it; the last one is not stretched to fill
    // the view.
    m_listView->header()->setStretchLastSection(false);
    m_listView->header()->setSectionsMovable(false);
    place(*m_listView, 0, 0, 5295, 3855);

    place(*m_close, 3600, 3880, 1575, 375);
}

void PathDetailsForm::open() {
    showNormalState();
    showWindow();
    bringToFront();
}

void PathDetailsForm::clearRows() {
    m_model->clearRows();
}

void PathDetailsForm::clearColumns() {
    m_model->clearColumns();
}

void PathDetailsForm::addColumn(const QString& title, int widthTwips, Qt::Alignment alignment) {
    m_model->addColumn(title, alignment);
    // The model inserts the column first, so that its section exists; it is the last section,
    // index columnCount() - 1, and its width turns from twips into pixels.
    m_listView->header()->resizeSection(m_model->columnCount() - 1, twips().x(widthTwips));
}

void PathDetailsForm::addRow(const QString& firstColumn) {
    m_model->addRow(firstColumn);
}

void PathDetailsForm::setCell(int column, const QString& text) {
    // One-based to zero-based: column 1 is the model's column 0, and column 0 becomes -1, which
    // the model ignores.
    m_model->setCell(column - 1, text);
}

void PathDetailsForm::showReportView() {
    // The flush comes first, so rows still pending are in the view before it scrolls to the top.
    flush();
    m_listView->scrollToTop();
    m_listView->horizontalScrollBar()->setValue(0);
}

void PathDetailsForm::flush() {
    m_model->flush();
}

void PathDetailsForm::mnu_Form7Close_Click() {
    hideWindow();
    m_model->clearColumns();
    m_model->clearRows();
}

} // namespace tarnwick
