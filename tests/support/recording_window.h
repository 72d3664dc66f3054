/*
 * Turns each call of the WindowSteps interface into a line of text in steps, so a test can check
 * the order of calls. Labels, list entries and folders become "name value" lines, and group
 * switches become "name true" or "name false". The path-details table is built up in
 * pathDetailsColumns and pathDetailsRows; only clearing it and the report view appear in steps.
 * Form4's text is kept in copiedDetailsText, while steps only notes that it was set.
 */
#pragma once

#include "core/window_steps.h"

#include <QString>
#include <QStringList>

namespace tarnwick {

// A window that records every step as one line, so that tests compare the order of steps
// as a table. The two detail windows count as shown once opened, until the test says.
class RecordingWindow : public WindowSteps {
public:
    QStringList steps;
    bool form7Shown = false;
    bool form4Shown = false;
    // The path-details table and the copied-details text as the steps left them.
    QStringList pathDetailsColumns;
    QList<QStringList> pathDetailsRows;
    bool pathDetailsReportView = false;
    QString copiedDetailsText;

    // The steps that begin with prefix, in order.
    QStringList stepsStartingWith(const QString& prefix) const {
        QStringList found;
        // Matching is case-sensitive and from the start only. For example, prefix "List2 +" picks
        // out each "List2 + name" line, in the order the names were appended.
        for (const QString& step : steps)
            if (step.startsWith(prefix))
                found.append(step);
        return found;
    }

    void setNumlistLabel(const QString& caption) override { record(u"NumlistLabel", caption); }
    void setBCKLabel(const QString& caption) override { record(u"BCKLabel", caption); }
    void setNumBCKLbl(const QString& caption) override { record(u"NumBCKLbl", caption); }
    void setPPSLabel(const QString& caption) override { record(u"PPSLabel", caption); }
    void setPPBLabel(const QString& caption) override { record(u"PPBLabel", caption); }
    void setLabelExtFile(const QString& caption) override { record(u"LabelExtFile", caption); }

    void ShowProceedGroup(bool visible) override { record(u"ShowProceedGroup", visible); }
    void ShowExtensionGroup(bool visible) override { record(u"ShowExtensionGroup", visible); }
    void ShowStartGroup(bool visible) override { record(u"ShowStartGroup", visible); }
    void focusComboExtFile() override { steps.append(QStringLiteral("focus ComboExtFile")); }

    void clearList2() override { steps.append(QStringLiteral("clear List2")); }
    void appendList2(const QString& fileName) override { record(u"List2 +", fileName); }
    void clearBCKList() override { steps.append(QStringLiteral("clear BCKList")); }
    void appendBCKList(const QString& line) override { record(u"BCKList +", line); }

    void pointFile1At(const QString& folder) override { record(u"File1 at", folder); }

    bool isForm7Shown() const override { return form7Shown; }
    // Once opened, isForm7Shown answers true until the test resets form7Shown itself.
    void openForm7() override {
        form7Shown = true;
        steps.append(QStringLiteral("open Form7"));
    }
    void clearPathDetailsRows() override {
        pathDetailsRows.clear();
        steps.append(QStringLiteral("clear Form7 rows"));
    }
    void clearPathDetailsColumns() override {
        pathDetailsColumns.clear();
        steps.append(QStringLiteral("clear Form7 columns"));
    }
    // Columns add no step. Each is stored as "title|width|alignment", and any alignment other than
    // Left is written as right: ("Size", 1200, Right) gives "Size|1200|right".
    void addPathDetailsColumn(const QString& title, int widthTwips,
                              ColumnAlignment alignment) override {
        pathDetailsColumns.append(QStringLiteral("%1|%2|%3")
                                      .arg(title)
                                      .arg(widthTwips)
                                      .arg(alignment == ColumnAlignment::Left
                                               ? QStringLiteral("left")
                                               : QStringLiteral("right")));
    }
    // A new row holds only its first column, and later setPathDetailsCell calls fill it. Like
    // columns, adding a row adds no step.
    void addPathDetailsRow(const QString& firstColumn) override {
        pathDetailsRows.append(QStringList{firstColumn});
    }
    // The column is 1-based, with column 1 being the text given to addPathDetailsRow, and the cell
    // is always written into the most recently added row. For row {"a"}, setting column 3 to "x"
    // first pads the row to {"a","",""} and then sets index 2, which gives {"a","","x"}.
    void setPathDetailsCell(int column, const QString& text) override {
        QStringList& row = pathDetailsRows.last();
        while (row.size() < column)
            row.append(QString());
        row[column - 1] = text;
    }
    void setPathDetailsReportView() override {
        pathDetailsReportView = true;
        steps.append(QStringLiteral("Form7 report view"));
    }

    bool isForm4Shown() const override { return form4Shown; }
    void openForm4() override {
        form4Shown = true;
        // Each opening starts with empty text, so a test reads only the text set since this
        // opening.
        copiedDetailsText.clear();
        steps.append(QStringLiteral("open Form4"));
    }
    // The step records only that text was set; the text itself is checked through
    // copiedDetailsText.
    void setCopiedDetailsText(const QString& text) override {
        copiedDetailsText = text;
        steps.append(QStringLiteral("Form4 text"));
    }

    void bringForm1ToFront() override { steps.append(QStringLiteral("Form1 to front")); }
    void enterSelectionPhase() override { steps.append(QStringLiteral("selection phase")); }

private:
    // The step name, a space and the value, for example "BCKLabel 3 files". The bool overload
    // gives "ShowProceedGroup false".
    void record(QStringView what, const QString& value) {
        steps.append(what.toString() + u' ' + value);
    }
    void record(QStringView what, bool value) {
        steps.append(what.toString() +
                     (value ? QStringLiteral(" true") : QStringLiteral(" false")));
    }
};

} // namespace tarnwick
