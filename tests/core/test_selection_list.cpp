/*
 * Tests how the core builds its list of selected files from browsed rows and dropped paths, and
 * how it clears and prunes that list. Each test makes a fresh CoreStack, calls the core, and then
 * checks three things: the core's state (Selection, SelectedCount, DirWarningArmed), the window
 * steps the fixture records as text, and the message boxes it records. Files the core must find
 * are written under a folder named for the drive, so c/Work/a.txt stands for c:\Work\a.txt.
 */
#include "tests/support/core_stack.h"

using namespace tarnwick;

namespace {

// Builds browse rows in the order given, so tests control both row order and which rows are
// ticked.
QList<FileListRow> rows(std::initializer_list<std::pair<const char*, bool>> list) {
    QList<FileListRow> result;
    for (const auto& [name, selected] : list)
        result.append({QString::fromUtf8(name), selected});
    return result;
}

// Lists the full paths in selection order, keeping duplicates, so comparisons check order and
// repeats.
QStringList names(const BackupState& state) {
    QStringList result;
    for (const SelectionEntry& entry : state.Selection)
        result.append(entry.fullPath());
    return result;
}

// Compared by equality, so any change to the wording or the \r\n break fails every test that uses
// it.
const QString FolderWarning = QStringLiteral("Only files are allowed to be selected.\r\n"
                                             "Directory selection is presently not allowed.");

} // namespace

class TestSelectionList : public QObject {
    Q_OBJECT

private slots:
    // Unticked b.txt is skipped. The count label is updated before each row is added to List2, and
    // the proceed group is shown before the window comes to the front.
    void addBrowsedFilesTakesSelectedRowsInOrder() {
        CoreStack f;
        f.core.AddBrowsedFiles(QStringLiteral("c:\\xyz"),
                               rows({{"a.txt", true}, {"b.txt", false}, {"c", true}}));

        QCOMPARE(names(f.core.state()),
                 (QStringList{QStringLiteral("c:\\xyz\\a.txt"), QStringLiteral("c:\\xyz\\c")}));
        QCOMPARE(f.core.state().SelectedCount, qint16(2));
        QCOMPARE(f.window.steps, (QStringList{
                                     "NumlistLabel Quantity selected is 1",
                                     "List2 + a.txt",
                                     "NumlistLabel Quantity selected is 2",
                                     "List2 + c",
                                     "ShowProceedGroup true",
                                     "Form1 to front",
                                 }));
    }

    // Adding from a drive root must not double the backslash, and the folder is stored as "c:"
    // with no trailing one. The same file added twice is kept twice and counted twice.
    void addBrowsedFilesFromDriveRootAndTwice() {
        CoreStack f;
        const auto picked = rows({{"x.txt", true}});
        f.core.AddBrowsedFiles(QStringLiteral("c:\\"), picked);
        f.core.AddBrowsedFiles(QStringLiteral("c:\\"), picked);
        QCOMPARE(names(f.core.state()),
                 (QStringList{QStringLiteral("c:\\x.txt"), QStringLiteral("c:\\x.txt")}));
        QCOMPARE(f.core.state().Selection.first().FolderPath, QStringLiteral("c:"));
        QCOMPARE(f.core.state().SelectedCount, qint16(2));
    }

    // An empty add changes neither the list nor the proceed group.
    void addBrowsedFilesWithNoRowSelected() {
        CoreStack f;
        f.core.AddBrowsedFiles(QStringLiteral("c:\\"), rows({{"x.txt", false}}));
        // Nothing added, nothing to proceed with, but the window still comes to the front.
        QCOMPARE(f.window.steps, QStringList{"Form1 to front"});

        // This leaves one entry in the selection, so the next empty add still has something to
        // proceed with.
        f.core.AddBrowsedFiles(QStringLiteral("c:\\"), rows({{"x.txt", true}}));
        // Cleared so that only the steps of the next call are checked.
        f.window.steps.clear();
        // With Form7 shown, even an add of nothing shows the proceed group and then opens Form7
        // before the window comes to the front.
        f.window.form7Shown = true;
        f.core.AddBrowsedFiles(QStringLiteral("c:\\"), rows({{"x.txt", false}}));
        QCOMPARE(f.window.steps.first(), QStringLiteral("ShowProceedGroup true"));
        QCOMPARE(f.window.steps.mid(1, 1), QStringList{"open Form7"});
        QCOMPARE(f.window.steps.last(), QStringLiteral("Form1 to front"));
    }

    // A false first field marks the drop as not a file list. It is ignored completely: no steps,
    // no message and no entries, even while Form7 is shown.
    void dropOfAnythingButAFileListDoesNothing() {
        CoreStack f;
        f.window.form7Shown = true;
        f.core.AddDroppedFiles({false, {QStringLiteral("c:\\a.txt")}});
        QVERIFY(f.window.steps.isEmpty());
        QVERIFY(f.messages.messages().isEmpty());
        QVERIFY(f.core.state().Selection.isEmpty());
    }

    // The folder in the drop is skipped, and the files keep their drop order. The warning is shown
    // once and disarms itself.
    void dropAddsFilesThenRefreshesThenWarnsOnce() {
        CoreStack f;
        f.writeFile(QStringLiteral("c/Work/a.txt"));
        f.writeFile(QStringLiteral("c/Work/b.txt"));
        f.writeFile(QStringLiteral("c/Work/Sub/c.txt"));
        f.window.form7Shown = true;

        f.core.AddDroppedFiles(
            {true,
             {QStringLiteral("c:\\Work\\b.txt"), QStringLiteral("c:\\Work\\Sub"),
              QStringLiteral("c:\\Work\\a.txt"), QStringLiteral("c:\\Work\\Sub\\c.txt")}});

        QCOMPARE(names(f.core.state()),
                 (QStringList{"c:\\Work\\b.txt", "c:\\Work\\a.txt", "c:\\Work\\Sub\\c.txt"}));
        QCOMPARE(f.messages.texts(), QStringList{FolderWarning});
        QCOMPARE(f.messages.messages().first().title, QStringLiteral("Tarnwick"));
        QCOMPARE(f.messages.messages().first().icon, MessageIcon::None);
        QVERIFY(!f.core.state().DirWarningArmed);
        // The table is rebuilt with all three rows before the warning is shown.
        QCOMPARE(f.window.pathDetailsRows.size(), 3);
        QCOMPARE(f.window.steps.last(), QStringLiteral("Form1 to front"));

        // A second folder before the next reset adds nothing and says nothing.
        f.core.AddDroppedFiles({true, {QStringLiteral("c:\\Work")}});
        QCOMPARE(f.messages.messages().size(), 1);
        QCOMPARE(f.core.state().SelectedCount, qint16(3));

        // The reset arms the warning again.
        f.core.ResetState();
        f.core.AddDroppedFiles({true, {QStringLiteral("c:\\")}});
        QCOMPARE(f.messages.messages().size(), 2);
        QVERIFY(f.core.state().Selection.isEmpty());
    }

    // Many files dropped from one folder: those after the first are looked up in the folder
    // found for it, and each is taken or left as when it was looked up on its own.
    void filesDroppedFromOneFolderAreEachLookedAt() {
        // B.TXT is matched to b.txt and kept as dropped. gone.txt never exists and is skipped
        // silently. link.txt points to a real file and is kept, while broken.txt points to a
        // missing one and is left out. Only Sub raises the single warning.
        CoreStack f;
        f.writeFile(QStringLiteral("c/Work/a.txt"));
        f.writeFile(QStringLiteral("c/Work/b.txt"));
        f.writeFile(QStringLiteral("c/Work/Sub/c.txt"));
        // QVERIFY stops the test here if the link cannot be made, instead of failing later on the
        // list.
        QVERIFY(QFile::link(f.path(QStringLiteral("c/Work/a.txt")),
                            f.path(QStringLiteral("c/Work/link.txt"))));
        QVERIFY(QFile::link(f.path(QStringLiteral("c/Work/gone.txt")),
                            f.path(QStringLiteral("c/Work/broken.txt"))));

        f.core.AddDroppedFiles(
            {true,
             {QStringLiteral("c:\\Work\\a.txt"), QStringLiteral("c:\\Work\\B.TXT"),
              QStringLiteral("c:\\Work\\gone.txt"), QStringLiteral("c:\\Work\\Sub"),
              QStringLiteral("c:\\Work\\link.txt"), QStringLiteral("c:\\Work\\broken.txt"),
              QStringLiteral("c:\\Work\\Sub\\c.txt")}});

        QCOMPARE(names(f.core.state()),
                 (QStringList{"c:\\Work\\a.txt", "c:\\Work\\B.TXT", "c:\\Work\\link.txt",
                              "c:\\Work\\Sub\\c.txt"}));
        QCOMPARE(f.messages.texts(), QStringList{FolderWarning});
    }

    // Each row gives a path that must add nothing, and says whether it must raise the folder
    // warning. Only folder-like paths warn.
    void droppedPathsThatAreSkipped_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("warns");
        QTest::newRow("drive root") << "c:\\" << true;
        QTest::newRow("folder with closing backslash") << "c:\\Work\\" << true;
        QTest::newRow("gone since the drop") << "c:\\Work\\gone.txt" << false;
        QTest::newRow("no backslash") << "a.txt" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("unknown drive") << "q:\\a.txt" << false;
    }
    // Whatever the reason a path is skipped, the window still comes to the front and nothing else
    // is recorded.
    void droppedPathsThatAreSkipped() {
        QFETCH(QString, path);
        QFETCH(bool, warns);
        CoreStack f;
        // The test writes only this file under c, so q: has no files and the gone and bare-name
        // paths point at nothing that exists.
        f.writeFile(QStringLiteral("c/Work/a.txt"));
        f.core.AddDroppedFiles({true, {path}});
        QVERIFY(f.core.state().Selection.isEmpty());
        QCOMPARE(f.messages.messages().size(), warns ? 1 : 0);
        QCOMPARE(f.window.steps, QStringList{"Form1 to front"});
    }

    void droppedPathWithDoubledBackslashIsRepaired() {
        CoreStack f;
        f.writeFile(QStringLiteral("c/x.txt"));
        // The C++ literal is c:\\x.txt. The extra backslash is dropped, giving folder "c:" and
        // name x.txt.
        f.core.AddDroppedFiles({true, {QStringLiteral("c:\\\\x.txt")}});
        QCOMPARE(f.core.state().Selection.size(), 1);
        QCOMPARE(f.core.state().Selection.first().FolderPath, QStringLiteral("c:"));
        QCOMPARE(f.core.state().Selection.first().FileName, QStringLiteral("x.txt"));
    }

    void clearSelection() {
        CoreStack f;
        // The first pass clears an empty list and the second clears a list with one entry. Both
        // must give the same steps.
        for (int filled = 0; filled < 2; ++filled) {
            if (filled)
                f.core.AddBrowsedFiles(QStringLiteral("c:\\"), rows({{"x.txt", true}}));
            f.window.steps.clear();
            f.core.ClearSelection();
            // The same visible result, full or empty.
            QCOMPARE(f.window.steps,
                     (QStringList{"clear List2", "ShowProceedGroup false",
                                  "NumlistLabel Quantity selected is 0", "Form1 to front"}));
            QVERIFY(f.core.state().Selection.isEmpty());
            QCOMPARE(f.core.state().SelectedCount, qint16(0));
        }
    }

    // The list a, b, a, c holds a duplicate. Marking index 2 keeps the first a, which shows that
    // removal goes by position, not by name.
    void removeMarkedEntries_data() {
        QTest::addColumn<QList<int>>("marked");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("none marked") << QList<int>{} << QStringList{"a", "b", "a", "c"};
        QTest::newRow("all marked") << QList<int>{0, 1, 2, 3} << QStringList{};
        QTest::newRow("one of two duplicates") << QList<int>{2} << QStringList{"a", "b", "c"};
        QTest::newRow("first and last") << QList<int>{0, 3} << QStringList{"b", "a"};
    }
    // Each row's indexes are marked first. The check then requires that the kept entries come out
    // unmarked and that List2 is rebuilt from scratch.
    void removeMarkedEntries() {
        QFETCH(QList<int>, marked);
        QFETCH(QStringList, kept);
        CoreStack f;
        f.core.AddBrowsedFiles(QStringLiteral("c:\\"),
                               rows({{"a", true}, {"b", true}, {"a", true}, {"c", true}}));
        for (int row : marked)
            f.core.SetMarked(row, true);
        f.window.steps.clear();

        f.core.RemoveMarkedEntries();

        QStringList keptNames;
        for (const SelectionEntry& entry : f.core.state().Selection) {
            keptNames.append(entry.FileName);
            QVERIFY(!entry.Marked);
        }
        QCOMPARE(keptNames, kept);
        QCOMPARE(f.core.state().SelectedCount, qint16(kept.size()));
        QStringList expected{"clear List2"};
        for (const QString& name : kept)
            expected.append("List2 + " + name);
        // Unlike an add, the rebuild brings the window to the front before it sets the proceed
        // group. QuantityText is used so the label wording follows the core's own text.
        expected << "NumlistLabel " + QuantityText(kept.size()) << "Form1 to front"
                 << (kept.isEmpty() ? "ShowProceedGroup false" : "ShowProceedGroup true");
        QCOMPARE(f.window.steps, expected);
    }

    // An add that would pass the largest count adds what fits, keeps what was there and
    // says how many files were left out.
    void addBeyondTheLimitAddsWhatFits() {
        // The first add of 32760 stays under the limit and raises no message.
        CoreStack f;
        QList<FileListRow> many;
        for (int i = 0; i < 32760; ++i)
            many.append({QStringLiteral("f%1").arg(i), true});
        f.core.AddBrowsedFiles(QStringLiteral("c:\\"), many);
        QCOMPARE(f.core.state().SelectedCount, qint16(32760));
        QVERIFY(f.messages.messages().isEmpty());

        // Ten more are offered but only f0 to f6 fit, so the last entry is f6 and 3 are reported
        // left out. That puts MaxSelectedCount at 32760 + 7 = 32767.
        f.core.AddBrowsedFiles(QStringLiteral("c:\\"), many.mid(0, 10));
        QCOMPARE(f.core.state().SelectedCount, qint16(MaxSelectedCount));
        QCOMPARE(f.core.state().Selection.size(), MaxSelectedCount);
        QCOMPARE(f.core.state().Selection.last().FileName, QStringLiteral("f6"));
        QCOMPARE(f.messages.messages().size(), 1);
        QVERIFY(f.messages.messages().first().text.contains(u"Number of files not added is 3"));
        QCOMPARE(f.messages.messages().first().title, QStringLiteral("Tarnwick"));

        // The file exists, so this drop is refused only because the list is full, and the message
        // reports 1 left out.
        f.writeFile(QStringLiteral("c/late.txt"));
        f.core.AddDroppedFiles({true, {QStringLiteral("c:\\late.txt")}});
        QCOMPARE(f.core.state().SelectedCount, qint16(MaxSelectedCount));
        QVERIFY(f.messages.messages().last().text.contains(u"Number of files not added is 1"));
    }
};

// Runs the tests without a GUI. The .moc include is needed because Q_OBJECT is declared in this
// .cpp file.
QTEST_GUILESS_MAIN(TestSelectionList)
#include "test_selection_list.moc"
