/*
 * Drives the program through a Program fixture to check its detail windows: the path-details table
 * Form7, the copied-details log Form4, the guides Form5 and Form6 and the About window Form3. Each
 * slot builds its own Program, writes files under it and clicks controls of the main form. It then
 * reads back the window order with shownWindows, the table through its model and the log through
 * its text box. The shared helpers prepare, addRows, columnTitles and tableRows feed and read
 * these windows: rows added with addRows fill the table, and a Start run with both pivots set
 * fills the log.
 */
#include "ui/about_form.h"
#include "ui/copied_details_form.h"
#include "ui/guide_forms.h"
#include "ui/path_details_form.h"
#include "ui_fixture.h"

#include <QAccessible>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QTreeView>

using namespace tarnwick;
using namespace tarnwick::testing;

// The path-details window Form7, the copied-details window Form4 and the guide and About
// windows: opening, following later changes, closing.
class TestDetailWindows : public QObject {
    Q_OBJECT

    static QTreeView& table(const Program& p) { return *p.windows().form7->ListView1(); }

    // Reads each horizontal header title of the table's model in column order; a model with no
    // columns gives an empty list, which the closing test uses to see that the columns were taken
    // away.
    static QStringList columnTitles(const Program& p) {
        QStringList titles;
        const QAbstractItemModel* model = table(p).model();
        for (int column = 0; column < model->columnCount(); ++column)
            titles.append(model->headerData(column, Qt::Horizontal).toString());
        return titles;
    }

    // Collects every row as the display text of its cells, one string per column, so a whole table
    // can be checked in one QCOMPARE; a model with no rows gives an empty list.
    static QList<QStringList> tableRows(const Program& p) {
        QList<QStringList> rows;
        const QAbstractItemModel* model = table(p).model();
        for (int row = 0; row < model->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < model->columnCount(); ++column)
                cells.append(model->index(row, column).data().toString());
            rows.append(cells);
        }
        return rows;
    }

    static void prepare(Program& p) {
        // The sizes straddle kilobyte steps: the expected rows show 300 bytes as a blank size, 512
        // bytes as 1 and 2560 bytes as 3.
        p.writeFile(QStringLiteral("c/Work/small.txt"), QByteArray(300, 's'));
        p.writeFile(QStringLiteral("c/Work/half.txt"), QByteArray(512, 'h'));
        p.writeFile(QStringLiteral("c/Work/three.txt"), QByteArray(2560, 't'));
        // Every file gets the same modification time, which the table is expected to show as
        // 3/05/02 14:07; each file is opened first because setFileTime works on an open file.
        for (const char* name : {"small.txt", "half.txt", "three.txt"}) {
            QFile file(p.path(QStringLiteral("c/Work/") + QLatin1String(name)));
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(QDateTime(QDate(2002, 3, 5), QTime(14, 7)),
                                     QFileDevice::FileModificationTime));
        }
        // d/Bak is the folder that the run tests take as the backup pivot.
        p.makeFolder(QStringLiteral("d/Bak"));
        p.start();
        // Leaves the file list in c:\Work, where rows 0, 1 and 2 are half.txt, small.txt and
        // three.txt, the order the addRows indexes refer to.
        goTo(p, QStringLiteral("c:\\Work"));
    }

    // Selects File1 from row first to row last with a click and a shift-click, then presses
    // Addfile; equal first and last add a single row.
    static void addRows(const Program& p, int first, int last) {
        clickRow(*p.c().File1, first);
        clickRow(*p.c().File1, last, Qt::ShiftModifier);
        click(p.c().Addfile);
    }

private slots:
    void pathDetailsOfAnEmptySelection() {
        Program p;
        prepare(p);
        click(p.c().ListViewCmd);

        // The newly opened Form7 comes before Form1 in the list, so it stands in front.
        QCOMPARE(shownWindows(*p.frame), (QStringList{"Form7", "Form1"}));
        QCOMPARE(p.windows().form7->windowTitle(), QStringLiteral("Complete File Path Details"));
        QCOMPARE(columnTitles(p), (QStringList{"Filename", "Filepath", "Size (kB)", "Date", ""}));
        QCOMPARE(table(p).model()->rowCount(), 0);
        QVERIFY(!table(p).isHeaderHidden());
        QList<bool> rightAligned;
        // Only the size, date and untitled last columns are expected to carry right alignment in
        // their header section.
        for (int column = 0; column < 5; ++column)
            rightAligned.append(table(p)
                                    .model()
                                    ->headerData(column, Qt::Horizontal, Qt::TextAlignmentRole)
                                    .toInt() &
                                Qt::AlignRight);
        QCOMPARE(rightAligned, (QList<bool>{false, false, true, true, true}));
        // Column widths are compared only on a screen of 96 logical DPI; on any other the width
        // check is skipped.
        if (p.form1().screen()->logicalDotsPerInchX() == 96) {
            QList<int> widths;
            for (int column = 0; column < 5; ++column)
                widths.append(table(p).header()->sectionSize(column));
            QCOMPARE(widths, (QList<int>{100, 67, 67, 133, 67}));
        }
    }

    void pathDetailsFollowTheSelection() {
        Program p;
        prepare(p);
        click(p.c().ListViewCmd);
        // Adding rows while Form7 is open must refresh it at once, without pressing ListViewCmd
        // again.
        addRows(p, 0, 2);

        // The table is rebuilt and the main window comes back in front.
        QCOMPARE(shownWindows(*p.frame), (QStringList{"Form1", "Form7"}));
        // Rows come in name order; small.txt, under half a kilobyte, shows an empty size cell.
        QCOMPARE(tableRows(p),
                 (QList<QStringList>{{"half.txt", "c:\\Work", "1", "3/05/02 14:07", ""},
                                     {"small.txt", "c:\\Work", "", "3/05/02 14:07", ""},
                                     {"three.txt", "c:\\Work", "3", "3/05/02 14:07", ""}}));
        // The size cells themselves are right-aligned, not only their header.
        QCOMPARE(table(p).model()->index(0, 2).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight,
                 int(Qt::AlignRight));

        // Minimized, it comes back in its normal state on the next change.
        p.windows().form7->subWindow()->showMinimized();
        // Removing row 1 of List2 is a change of the selection, which must restore the minimized
        // window.
        clickRow(*p.c().List2, 1);
        click(p.c().ClearSelectedFiles);
        QVERIFY(!p.windows().form7->subWindow()->isMinimized());
        QCOMPARE(shownWindows(*p.frame), (QStringList{"Form1", "Form7"}));
        // Two rows stay after one is removed, and the rebuild keeps five columns instead of adding
        // five more.
        QCOMPARE(tableRows(p).size(), 2);
        QCOMPARE(columnTitles(p).size(), 5);

        // Clearing the whole list empties the rows but keeps the header.
        click(p.c().Clearfile);
        QCOMPARE(tableRows(p).size(), 0);
        QCOMPARE(columnTitles(p).size(), 5);
    }

    void aMissingFileStopsTheTable() {
        Program p;
        prepare(p);
        addRows(p, 0, 2);
        QVERIFY(QFile::remove(p.path(QStringLiteral("c/Work/small.txt"))));

        click(p.c().ListViewCmd);

        // small.txt was removed after it was selected: the rows before it are complete, its own
        // row keeps name and path with no size or date, and three.txt after it is not listed.
        QCOMPARE(tableRows(p),
                 (QList<QStringList>{{"half.txt", "c:\\Work", "1", "3/05/02 14:07", ""},
                                     {"small.txt", "c:\\Work", "", "", ""}}));
        QCOMPARE(p.messages.messages().size(), 1);
        const RecordedMessage& message = p.messages.messages().first();
        QVERIFY(
            message.text.startsWith(QStringLiteral("Too many selected files to be displayed!")));
        // The text ends in 2; the table above holds two rows.
        QVERIFY(message.text.endsWith(u'2'));
        QCOMPARE(message.icon, MessageIcon::Information);
        QCOMPARE(message.title, QStringLiteral("Selected File Details Error"));
        // The error does not close the window.
        QVERIFY(p.windows().form7->isShown());
    }

    void closingThePathDetailsEmptiesTheTable_data() {
        // way picks how Form7 is closed: 0 its Close button, 1 the frame's first menu action, 2
        // closing the MDI sub-window itself.
        QTest::addColumn<int>("way");
        QTest::newRow("Close button") << 0;
        QTest::newRow("Close menu item") << 1;
        QTest::newRow("title bar") << 2;
    }
    void closingThePathDetailsEmptiesTheTable() {
        QFETCH(int, way);
        Program p;
        prepare(p);
        addRows(p, 0, 1);
        click(p.c().ListViewCmd);
        // While Form7 is active the frame's menu bar holds only its Close item, which way 1
        // chooses.
        QCOMPARE(menuBarCaptions(*p.frame), QStringList{QStringLiteral("Close")});
        if (way == 0)
            click(p.windows().form7->cmdCloseF7());
        else if (way == 1)
            choose(p.frame->menuBar()->actions().first());
        else
            p.windows().form7->subWindow()->close();

        QVERIFY(!p.windows().form7->isShown());
        // Emptying of the model is checked for the Close button and the menu item; closing from
        // the title bar is checked only for hiding the window.
        if (way != 2) {
            QCOMPARE(columnTitles(p).size(), 0);
            QCOMPARE(tableRows(p).size(), 0);
        }
        // A change of the selection leaves a closed window alone.
        addRows(p, 2, 2);
        QVERIFY(!p.windows().form7->isShown());

        // Reopening builds the table from all three selected files, three.txt added while it was
        // closed included.
        click(p.c().ListViewCmd);
        QCOMPARE(columnTitles(p).size(), 5);
        QCOMPARE(tableRows(p).size(), 3);
    }

    void copiedDetailsShowTheLog() {
        Program p;
        prepare(p);
        click(p.c().CopiedDCmd);
        CopiedDetailsForm& form4 = *p.windows().form4;
        QCOMPARE(shownWindows(*p.frame), (QStringList{"Form4", "Form1"}));
        // Before any run the log is empty.
        QCOMPARE(form4.Text1()->toPlainText(), QString());
        QVERIFY(form4.Text1()->isReadOnly());
        QCOMPARE(form4.Text1()->lineWrapMode(), QPlainTextEdit::NoWrap);
        QVERIFY(form4.List1()->isHidden());
        // Form4's menu caption carries an ampersand for its shortcut key, unlike the Close item of
        // Form7.
        QCOMPARE(menuBarCaptions(*p.frame), QStringList{QStringLiteral("&Close")});

        // Minimized, the window is rebuilt by the run and stays minimized.
        form4.subWindow()->showMinimized();
        // Form7 is opened too, so the run has a table to rebuild; then half.txt is selected, the
        // files confirmed, c:\Work set as source pivot, d:\Bak as backup pivot, and the run
        // started.
        click(p.c().ListViewCmd);
        addRows(p, 0, 0);
        click(p.c().FSelectedCmd);
        click(p.c().PPSCmd);
        goTo(p, QStringLiteral("d:\\Bak"));
        click(p.c().PPBCmd);
        click(p.c().StartCmd);

        QVERIFY(form4.subWindow()->isMinimized());
        // Each copied file gives a line with its source path and an arrow line with the backup
        // path and .bck added; an END line closes the run, and every line ends in a line feed.
        QCOMPARE(form4.Text1()->toPlainText(),
                 QStringLiteral("c:\\Work\\half.txt\n------>d:\\Bak\\half.txt.bck\n"
                                "END ------------------------------------\n"));
        QCOMPARE(shownWindows(*p.frame).first(), QStringLiteral("Form1"));
        // The table holds no rows after the run.
        QCOMPARE(tableRows(p).size(), 0);

        click(form4.cmdClose());
        QVERIFY(!form4.isShown());
        click(p.c().CopiedDCmd);
        QVERIFY(form4.isShown());
        // Closing and reopening keeps the three lines of the log.
        QCOMPARE(form4.Text1()->toPlainText().count(u'\n'), 3);
    }

    // Names are shown in the windows as tarnwick-batch prints them: a character that would
    // break a line or act on the text, escaped, so that the log keeps one line an entry; the
    // file itself and its backup keep their real names.
    void windowsShowNamesEscaped() {
        Program p;
        // A line feed and an escape character in the file names are what the escaping must handle.
        p.writeFile(QStringLiteral("c/Work/a\nb.txt"), "A");
        p.writeFile(QStringLiteral("c/Work/c\x1b[1m.txt"), "C");
        p.makeFolder(QStringLiteral("d/Bak"));
        p.start();
        goTo(p, QStringLiteral("c:\\Work"));
        addRows(p, 0, 1);
        QStringList listed;
        for (int row = 0; row < p.c().List2->model()->rowCount(); ++row)
            listed.append(p.c().List2->model()->index(row, 0).data().toString());
        listed.sort();
        // List2 shows the line feed as %0A and the escape character as %1B, other characters
        // unchanged.
        QCOMPARE(listed, (QStringList{"a%0Ab.txt", "c%1B[1m.txt"}));
        click(p.c().ListViewCmd);
        QStringList names;
        for (const QStringList& row : tableRows(p))
            names.append(row.first());
        names.sort();
        QCOMPARE(names, listed);

        click(p.c().CopiedDCmd);
        click(p.c().FSelectedCmd);
        click(p.c().PPSCmd);
        goTo(p, QStringLiteral("d:\\Bak"));
        click(p.c().PPBCmd);
        click(p.c().StartCmd);

        // Two files give a source line and an arrow line each, then the END line.
        QStringList lines = p.windows().form4->Text1()->toPlainText().split(u'\n');
        QCOMPARE(lines.size(), 2 * 2 + 2); // and the empty text after the last line break
        QCOMPARE(lines.at(4), QStringLiteral("END ------------------------------------"));
        // The four file lines are sorted so the check does not depend on which file was copied
        // first.
        lines = lines.first(4);
        lines.sort();
        QCOMPARE(lines,
                 (QStringList{"------>d:\\Bak\\a%0Ab.txt.bck", "------>d:\\Bak\\c%1B[1m.txt.bck",
                              "c:\\Work\\a%0Ab.txt", "c:\\Work\\c%1B[1m.txt"}));
        QCOMPARE(p.readFile(QStringLiteral("d/Bak/a\nb.txt.bck")), QByteArray("A"));
        QCOMPARE(p.readFile(QStringLiteral("d/Bak/c\x1b[1m.txt.bck")), QByteArray("C"));
    }

    // A run with both detail windows shown rebuilds the table twice (each rebuild adds its
    // five columns anew) and the log once, and ends with the main window in front.
    void runRebuildsBothShownDetailWindows() {
        Program p;
        prepare(p);
        addRows(p, 0, 2);
        click(p.c().CopiedDCmd);
        click(p.c().ListViewCmd);
        click(p.c().FSelectedCmd);
        click(p.c().PPSCmd);
        goTo(p, QStringLiteral("d:\\Bak"));
        click(p.c().PPBCmd);
        // The spy is attached just before Start, so only the column inserts caused by the run are
        // counted.
        QSignalSpy columnsAdded(table(p).model(), &QAbstractItemModel::columnsInserted);

        click(p.c().StartCmd);

        QCOMPARE(columnsAdded.count(), 10);
        QCOMPARE(shownWindows(*p.frame).first(), QStringLiteral("Form1"));
        // Form1 is in front of Form4 and Form7.
        QCOMPARE(shownWindows(*p.frame).size(), 3);
        QVERIFY(p.windows().form4->Text1()->toPlainText().endsWith(
            QStringLiteral("END ------------------------------------\n")));
        QCOMPARE(tableRows(p).size(), 0);
        QCOMPARE(columnTitles(p).size(), 5);
    }

    void restartHidesEveryAuxiliaryWindow() {
        Program p;
        prepare(p);
        addRows(p, 0, 0);
        click(p.c().ListViewCmd);
        click(p.c().CopiedDCmd);
        choose(p.c().mnuAbout);
        choose(p.c().mnuMSlc);
        choose(p.c().mnuDrag);
        choose(p.c().mnuRestore);
        // Seven windows: Form1, Form7, Form4, the About window, both guides and the window of
        // mnuRestore.
        QCOMPARE(shownWindows(*p.frame).size(), 7);

        choose(p.c().mnuRestart);
        QCOMPARE(shownWindows(*p.frame), QStringList{QStringLiteral("Form1")});

        // After the restart the reopened table has its five columns and no rows, and the reopened
        // log is empty.
        click(p.c().ListViewCmd);
        QCOMPARE(tableRows(p).size(), 0);
        QCOMPARE(columnTitles(p).size(), 5);
        click(p.c().CopiedDCmd);
        QCOMPARE(p.windows().form4->Text1()->toPlainText(), QString());
    }

    void guidesOpenEachOther() {
        Program p;
        prepare(p);
        // Choosing the manual guide a second time still shows a single Form5.
        choose(p.c().mnuMSlc);
        choose(p.c().mnuMSlc);
        QCOMPARE(shownWindows(*p.frame), (QStringList{"Form5", "Form1"}));
        QCOMPARE(p.windows().form5->windowTitle(), QStringLiteral("Manual Guide"));
        // The text box holds 75 lines, as many as the manual guide text has.
        QCOMPARE(p.windows().form5->Text1()->toPlainText().split(u'\n').size(), 75);
        QVERIFY(p.windows().form5->Text1()->toPlainText().startsWith(u"*****"));

        // Form5's drag button brings Form6 to the front; Form6's button then brings Form5 back in
        // front, and neither closes the other.
        click(p.windows().form5->cmdDrag());
        QCOMPARE(shownWindows(*p.frame), (QStringList{"Form6", "Form5", "Form1"}));
        QCOMPARE(p.windows().form6->windowTitle(), QStringLiteral("Drag and Drop"));
        QCOMPARE(p.windows().form6->Text1()->toPlainText().split(u'\n').size(), 22);
        click(p.windows().form6->cmdMSlc());
        QCOMPARE(shownWindows(*p.frame), (QStringList{"Form5", "Form6", "Form1"}));

        click(p.windows().form5->cmdClose());
        click(p.windows().form6->cmdClose());
        choose(p.c().mnuAbout);
        QCOMPARE(shownWindows(*p.frame), (QStringList{"Form3", "Form1"}));
        QCOMPARE(p.windows().form3->windowTitle(), QStringLiteral("About This Program"));
        QVERIFY(p.windows().form3->Label1()->text().startsWith(u"Tarnwick Ver 4.6"));
        // A screen reader reads a dialog's text when the focus comes into it, as it reads
        // a message box's; the About window is one on the bus.
        QAccessibleInterface* about = QAccessible::queryAccessibleInterface(p.windows().form3);
        QCOMPARE(about->role(), QAccessible::Dialog);
        QStringList texts;
        // Gathers the names of the static-text children; exactly one, the text of Label1, must be
        // found.
        for (int i = 0; i < about->childCount(); ++i)
            if (about->child(i)->role() == QAccessible::StaticText)
                texts.append(about->child(i)->text(QAccessible::Name));
        QCOMPARE(texts, QStringList{p.windows().form3->Label1()->text()});
        // With the About window in front, the first menu bar action closes it, leaving Form1
        // alone.
        choose(p.frame->menuBar()->actions().first());
        QCOMPARE(shownWindows(*p.frame), QStringList{QStringLiteral("Form1")});
    }
};

// QTEST_MAIN builds a QApplication, which these widget tests need.
QTEST_MAIN(TestDetailWindows)
#include "test_detail_windows.moc"
