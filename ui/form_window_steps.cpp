/*
 * Carries out the backup core's window steps on the main window's controls and on the path and
 * copied details windows. The list rows and the two count captions are only recorded by their
 * setters and reach the widgets when flush runs. The other captions, the groups, the focus and the
 * detail windows change at once. The auxiliary window pointers are copied at construction, so
 * form4 and form7 must already exist by then.
 */
#include "form_window_steps.h"
#include "child_window.h"
#include "copied_details_form.h"
#include "main_form_groups.h"
#include "path_details_form.h"
#include "widgets/file_list_box.h"
#include "widgets/line_breaks.h"
#include "widgets/pick_combo_box.h"
#include "widgets/text_list_model.h"

#include <QComboBox>
#include <QLabel>

namespace tarnwick {

FormWindowSteps::FormWindowSteps(ChildWindow& form1, const MainFormControls& controls,
                                 const AuxiliaryWindows& windows)
    : m_form1(form1)
    , m_controls(controls)
    , m_windows(windows) {}

// Rows go first, then the captions, form7 and the file list. A count caption is written only if
// its setter ran since the last flush, so a flush with no change leaves the labels alone.
void FormWindowSteps::flush() {
    m_controls.List2Rows->flush();
    m_controls.BCKListRows->flush();
    if (m_numlist.changed) {
        m_controls.NumlistLabel->setText(m_numlist.text);
        m_numlist.changed = false;
    }
    if (m_numBck.changed) {
        m_controls.NumBCKLbl->setText(m_numBck.text);
        m_numBck.changed = false;
    }
    m_windows.form7->flush();
    m_controls.File1->flush();
}

void FormWindowSteps::setNumlistLabel(const QString& caption) {
    // Only recorded: a second call before flush overwrites the first, so only the latest caption
    // shows.
    m_numlist = {caption, true};
}

void FormWindowSteps::setBCKLabel(const QString& caption) {
    // Written at once, unlike the two count captions.
    m_controls.BCKLabel->setText(displayLines(caption));
}

void FormWindowSteps::setNumBCKLbl(const QString& caption) {
    m_numBck = {caption, true};
}

void FormWindowSteps::setPPSLabel(const QString& caption) {
    // The caption goes together with its PPSCmd button.
    showPivot(*m_controls.PPSLabel, *m_controls.PPSCmd, caption);
}

void FormWindowSteps::setPPBLabel(const QString& caption) {
    showPivot(*m_controls.PPBLabel, *m_controls.PPBCmd, caption);
}

void FormWindowSteps::setLabelExtFile(const QString& caption) {
    m_controls.LabelExtFile->setText(displayLines(caption));
}

void FormWindowSteps::ShowProceedGroup(bool visible) {
    // Qualified, so the free function of the same name is called and not this member.
    tarnwick::ShowProceedGroup(m_controls, visible);
}

void FormWindowSteps::ShowExtensionGroup(bool visible) {
    tarnwick::ShowExtensionGroup(m_controls, visible);
}

void FormWindowSteps::ShowStartGroup(bool visible) {
    tarnwick::ShowStartGroup(m_controls, visible);
}

void FormWindowSteps::focusComboExtFile() {
    m_controls.ComboExtFile->setFocus();
}

void FormWindowSteps::clearList2() {
    m_controls.List2Rows->clear();
}

void FormWindowSteps::appendList2(const QString& fileName) {
    m_controls.List2Rows->append(fileName);
}

void FormWindowSteps::clearBCKList() {
    m_controls.BCKListRows->clear();
}

void FormWindowSteps::appendBCKList(const QString& line) {
    m_controls.BCKListRows->append(line);
}

void FormWindowSteps::pointFile1At(const QString& folder) {
    // Deferred on the file list itself, which the last step of flush then flushes.
    m_controls.File1->setPathLater(folder);
}

bool FormWindowSteps::isForm7Shown() const {
    return m_windows.form7->isShown();
}

void FormWindowSteps::openForm7() {
    m_windows.form7->open();
}

void FormWindowSteps::clearPathDetailsRows() {
    m_windows.form7->clearRows();
}

void FormWindowSteps::clearPathDetailsColumns() {
    m_windows.form7->clearColumns();
}

void FormWindowSteps::addPathDetailsColumn(const QString& title, int widthTwips,
                                           ColumnAlignment alignment) {
    // Left maps to Qt::AlignLeft; any other value maps to Qt::AlignRight.
    m_windows.form7->addColumn(title, widthTwips,
                               alignment == ColumnAlignment::Left ? Qt::AlignLeft : Qt::AlignRight);
}

void FormWindowSteps::addPathDetailsRow(const QString& firstColumn) {
    m_windows.form7->addRow(firstColumn);
}

void FormWindowSteps::setPathDetailsCell(int column, const QString& text) {
    m_windows.form7->setCell(column, text);
}

void FormWindowSteps::setPathDetailsReportView() {
    m_windows.form7->showReportView();
}

bool FormWindowSteps::isForm4Shown() const {
    return m_windows.form4->isShown();
}

void FormWindowSteps::openForm4() {
    m_windows.form4->open();
}

void FormWindowSteps::setCopiedDetailsText(const QString& text) {
    m_windows.form4->setText(text);
}

void FormWindowSteps::bringForm1ToFront() {
    m_form1.bringToFront();
}

void FormWindowSteps::enterSelectionPhase() {
    // Does nothing until setSelectionPhaseStep has given a step.
    if (m_selectionPhase)
        m_selectionPhase();
}

} // namespace tarnwick
