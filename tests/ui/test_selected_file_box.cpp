/*
 * Drives the "Selected File Box" (List2) through the widgets and synthesized drag events of a
 * started Program, then checks the resulting Selection entries, row texts, count label and
 * messages. Each test builds its own Program and calls prepare first, which writes files under c/
 * and d/ before start so the file list sees them. The entries and dragAndDrop helpers read the
 * program's state and deliver the toolkit's drag event pair, while rowTexts, clickRow, click,
 * choose and goTo come from the fixture.
 */
#include "ui_fixture.h"

#include <QDragEnterEvent>
#include <QDropEvent>

using namespace tarnwick;
using namespace tarnwick::testing;

// The "Selected File Box" List2: adding from the file list, drops from file managers, the
// row selection as the entries' mark, and dragging rows out.
class TestSelectedFileBox : public QObject {
    Q_OBJECT

    // A drag over the list and a drop, as the toolkit delivers them; whether the list took
    // the drag.
    static bool dragAndDrop(const Program& p, const QMimeData& data) {
        QWidget* viewport = p.c().List2->viewport();
        const QPoint at = viewport->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        // The drop is delivered even when the enter event was refused, so a test expecting no
        // change also covers a drop that arrives without an accepted enter.
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &drop);
        // Only the enter event's acceptance is reported; whether the drop itself was accepted is
        // not looked at.
        return enter.isAccepted();
    }

    static QStringList entries(const Program& p) {
        QStringList texts;
        // A marked entry renders with a trailing " *", so one string list shows order, duplicates
        // and marks at once, e.g. "c:\Work\b.txt *".
        for (const SelectionEntry& entry : p.state().Selection)
            texts.append(entry.fullPath() + (entry.Marked ? QStringLiteral(" *") : QString()));
        return texts;
    }

    // The exact text of the message a dropped folder raises; a static QString member needs its
    // definition outside the class, given after it.
    static const QString FolderWarning;

    // Sub is a folder beside a.txt, b.txt and c.txt, so the tests expect a.txt at row 0 and c.txt
    // at row 2 of File1 in c:\Work, and root.txt at row 0 at c:\.
    static void prepare(Program& p) {
        p.writeFile(QStringLiteral("c/root.txt"), "r");
        p.writeFile(QStringLiteral("c/Work/a.txt"), "a");
        p.writeFile(QStringLiteral("c/Work/b.txt"), "b");
        p.writeFile(QStringLiteral("c/Work/c.txt"), "c");
        p.makeFolder(QStringLiteral("c/Work/Sub"));
        p.writeFile(QStringLiteral("d/d.txt"), "d");
        p.start();
    }

private slots:
    void addingTakesTheSelectedRowsOfTheFileList() {
        Program p;
        prepare(p);
        goTo(p, QStringLiteral("c:\\Work"));
        // With no row of File1 selected, Addfile adds nothing and the Files Selected button stays
        // hidden.
        click(p.c().Addfile);
        QCOMPARE(p.c().List2->model()->rowCount(), 0);
        QCOMPARE(p.c().NumlistLabel->text(), QStringLiteral("Quantity selected is 0"));
        QVERIFY(p.c().FSelectedCmd->isHidden());

        clickRow(*p.c().File1, 0);
        clickRow(*p.c().File1, 2, Qt::ControlModifier);
        click(p.c().Addfile);
        choose(p.c().mnuAFL); // the rows stay selected: the same files once more
        // Adding the same files twice keeps both copies: the box allows duplicates and keeps the
        // order of adding.
        QCOMPARE(rowTexts(*p.c().List2), (QStringList{"a.txt", "c.txt", "a.txt", "c.txt"}));
        QCOMPARE(p.c().NumlistLabel->text(), QStringLiteral("Quantity selected is 4"));

        // Shift selects a range; files of a drive root get the folder "c:".
        goTo(p, QStringLiteral("c:\\"));
        clickRow(*p.c().File1, 0);
        click(p.c().Addfile);
        QCOMPARE(entries(p), (QStringList{"c:\\Work\\a.txt", "c:\\Work\\c.txt", "c:\\Work\\a.txt",
                                          "c:\\Work\\c.txt", "c:\\root.txt"}));
        // A root file's FolderPath is "c:" with no trailing backslash, and fullPath still gives
        // "c:\root.txt".
        QCOMPARE(p.state().Selection.last().FolderPath, QStringLiteral("c:"));

        goTo(p, QStringLiteral("c:\\Work"));
        clickRow(*p.c().File1, 0);
        clickRow(*p.c().File1, 2, Qt::ShiftModifier);
        click(p.c().Addfile);
        // Shift from row 0 to row 2 adds a, b and c after the five earlier rows, which mid(5)
        // skips.
        QCOMPARE(rowTexts(*p.c().List2).mid(5), (QStringList{"a.txt", "b.txt", "c.txt"}));
    }

    void rowSelectionIsTheMark() {
        Program p;
        prepare(p);
        goTo(p, QStringLiteral("c:\\Work"));
        clickRow(*p.c().File1, 0);
        clickRow(*p.c().File1, 2, Qt::ShiftModifier);
        click(p.c().Addfile);
        click(p.c().Addfile);

        // The list holds a, b, c, a, b, c; clicking 1, then Ctrl on 3 and 5, then Ctrl on 3 again
        // toggles row 3 off, leaving rows 1 and 5 selected, which marks b.txt and the second
        // c.txt.
        clickRow(*p.c().List2, 1);
        clickRow(*p.c().List2, 3, Qt::ControlModifier);
        clickRow(*p.c().List2, 5, Qt::ControlModifier);
        clickRow(*p.c().List2, 3, Qt::ControlModifier);
        QCOMPARE(entries(p),
                 (QStringList{"c:\\Work\\a.txt", "c:\\Work\\b.txt *", "c:\\Work\\c.txt",
                              "c:\\Work\\a.txt", "c:\\Work\\b.txt", "c:\\Work\\c.txt *"}));

        click(p.c().ClearSelectedFiles);
        // Of the two rows of one file, only the marked one went; the rest are unmarked.
        QCOMPARE(entries(p), (QStringList{"c:\\Work\\a.txt", "c:\\Work\\c.txt", "c:\\Work\\a.txt",
                                          "c:\\Work\\b.txt"}));
        QCOMPARE(rowTexts(*p.c().List2), (QStringList{"a.txt", "c.txt", "a.txt", "b.txt"}));
        // Removing the marked rows also empties the row selection, so the next clear has nothing
        // to remove and the count stays 4.
        QVERIFY(p.c().List2->selectionModel()->selectedRows().isEmpty());

        click(p.c().ClearSelectedFiles);
        QCOMPARE(p.c().NumlistLabel->text(), QStringLiteral("Quantity selected is 4"));

        p.c().List2->setFocus();
        // Ctrl+A selects every row, marking all four entries; clearing then empties the box and
        // hides the Files Selected button again.
        QTest::keyClick(p.c().List2, Qt::Key_A, Qt::ControlModifier);
        click(p.c().ClearSelectedFiles);
        QCOMPARE(p.c().NumlistLabel->text(), QStringLiteral("Quantity selected is 0"));
        QVERIFY(p.c().FSelectedCmd->isHidden());
        QVERIFY(entries(p).isEmpty());
    }

    void dropsOfFilesAndFolders() {
        Program p;
        prepare(p);
        // The Sub folder is skipped, the three files keep the drop's order, and d.txt gets its own
        // drive's path.
        const auto drop = p.fileDrop({QStringLiteral("c/Work/c.txt"), QStringLiteral("c/Work/Sub"),
                                      QStringLiteral("d/d.txt"), QStringLiteral("c/Work/a.txt")});
        QVERIFY(dragAndDrop(p, *drop));

        QCOMPARE(entries(p), (QStringList{"c:\\Work\\c.txt", "d:\\d.txt", "c:\\Work\\a.txt"}));
        QCOMPARE(p.c().NumlistLabel->text(), QStringLiteral("Quantity selected is 3"));
        QVERIFY(!p.c().FSelectedCmd->isHidden());
        // One folder in the drop gives exactly one warning, with no icon and the program name as
        // title.
        QCOMPARE(p.messages.messages().size(), 1);
        QCOMPARE(p.messages.messages().first(),
                 (RecordedMessage{FolderWarning, MessageIcon::None, QStringLiteral("Tarnwick")}));

        // The warning comes once until the next reset.
        QVERIFY(dragAndDrop(p, *p.fileDrop({QStringLiteral("c/Work/Sub")})));
        // A drive's root folder counts as a folder too: dropped alone it adds nothing and raises
        // no second warning.
        QVERIFY(dragAndDrop(p, *p.fileDrop({QStringLiteral("d/")})));
        QCOMPARE(p.messages.messages().size(), 1);
        QCOMPARE(p.c().List2->model()->rowCount(), 3);

        // Restart empties the box and lets the folder warning show once more.
        choose(p.c().mnuRestart);
        QVERIFY(dragAndDrop(p, *p.fileDrop({QStringLiteral("c/")})));
        QCOMPARE(p.messages.messages().size(), 2);
        QCOMPARE(p.c().List2->model()->rowCount(), 0);
    }

    void otherDropsChangeNothing_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("text") << "text";
        QTest::newRow("web address") << "web";
        QTest::newRow("rows of the box itself") << "rows";
        QTest::newRow("file outside every drive") << "outside";
    }
    void otherDropsChangeNothing() {
        QFETCH(QString, kind);
        Program p;
        prepare(p);
        goTo(p, QStringLiteral("c:\\Work"));
        clickRow(*p.c().File1, 0);
        click(p.c().Addfile);
        // Selecting the one row of a.txt marks it; every case checks that this mark is still there
        // after the drop.
        clickRow(*p.c().List2, 0);
        QTemporaryDir elsewhere;
        QFile outside(elsewhere.filePath(QStringLiteral("x.txt")));
        QVERIFY(outside.open(QIODevice::WriteOnly));

        QMimeData data;
        if (kind == QStringLiteral("text"))
            data.setText(QStringLiteral("c:\\Work\\b.txt"));
        else if (kind == QStringLiteral("web"))
            data.setUrls({QUrl(QStringLiteral("https://example.org/b.txt"))});
        else if (kind == QStringLiteral("rows"))
            data.setText(
                std::unique_ptr<QMimeData>(p.c().List2->model()->mimeData(
                                               p.c().List2->selectionModel()->selectedIndexes()))
                    ->text());
        else
            data.setUrls({QUrl::fromLocalFile(outside.fileName())});
        // The helper's result is not checked here: whatever happens at the enter event, only the
        // unchanged entries and the absence of messages count.
        dragAndDrop(p, data);

        QCOMPARE(entries(p), QStringList{QStringLiteral("c:\\Work\\a.txt *")});
        QVERIFY(p.messages.messages().isEmpty());
    }

    void onlyFileListsAreOfferedTheDrop() {
        Program p;
        prepare(p);
        QMimeData text;
        text.setText(QStringLiteral("a.txt"));
        // Plain text is refused at the enter event, while a file drop through the same helper is
        // taken.
        QVERIFY(!dragAndDrop(p, text));
        QVERIFY(dragAndDrop(p, *p.fileDrop({QStringLiteral("d/d.txt")})));
    }

    void aDisabledBoxTakesNoDrop() {
        Program p;
        prepare(p);
        QVERIFY(dragAndDrop(p, *p.fileDrop({QStringLiteral("d/d.txt")})));
        // Clicking Files Selected disables the box; a later drop is refused and the earlier d.txt
        // entry stays alone.
        click(p.c().FSelectedCmd);
        QVERIFY(!p.c().List2->isEnabled());
        QVERIFY(!dragAndDrop(p, *p.fileDrop({QStringLiteral("c/root.txt")})));
        QCOMPARE(entries(p), QStringList{QStringLiteral("d:\\d.txt")});
    }

    void selectedRowsDragOutAsText() {
        Program p;
        prepare(p);
        goTo(p, QStringLiteral("c:\\Work"));
        clickRow(*p.c().File1, 0);
        clickRow(*p.c().File1, 2, Qt::ShiftModifier);
        click(p.c().Addfile);
        clickRow(*p.c().List2, 2);
        // Rows are selected in the order 2 then 0, yet the dragged text lists them in row order,
        // one file name per line.
        clickRow(*p.c().List2, 0, Qt::ControlModifier);

        QVERIFY(p.c().List2->dragEnabled());
        QCOMPARE(p.c().List2->model()->supportedDragActions(), Qt::CopyAction);
        std::unique_ptr<QMimeData> data(
            p.c().List2->model()->mimeData(p.c().List2->selectionModel()->selectedIndexes()));
        QCOMPARE(data->text(), QStringLiteral("a.txt\nc.txt"));
        // Only names go out, as plain text with no file URLs, and the model offers only a copy.
        QVERIFY(!data->hasUrls());
    }
};

// The two sentences are split by CR LF; the recorded message is compared exactly, so this spelling
// must match what the program shows.
const QString TestSelectedFileBox::FolderWarning =
    QStringLiteral("Only files are allowed to be selected.\r\n"
                   "Directory selection is presently not allowed.");

// QTEST_MAIN supplies main for this class, and the moc include is needed because the Q_OBJECT
// class is declared in this source file.
QTEST_MAIN(TestSelectedFileBox)
#include "test_selected_file_box.moc"
