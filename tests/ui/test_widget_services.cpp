/*
 * Tests the widget services one by one over a DriveTree of temporary drives: c and d hold folders,
 * and a third entry, e, is flagged false, and the tests expect it to be refused. initTestCase
 * fills the tree once, and each test builds its own HostFileServices or widget over the tree's
 * drive table, so the folder layout it creates is shared by every test. The accessibility tests
 * put the control in a TestWindow, record what a screen reader would hear with an
 * AccessibilitySpy, and filter its focus events through heardFocus. Each data-driven slot takes
 * its rows through QFETCH from the _data slot of the same name.
 */
#include "core/log_lines.h"
#include "files/drives/drive_table.h"
#include "files/drives/dropped_files.h"
#include "files/host_file_services.h"
#include "tests/support/accessibility_spy.h"
#include "tests/support/drive_tree.h"
#include "widgets/drive_list_box.h"
#include "widgets/file_list_box.h"
#include "widgets/folder_list_box.h"
#include "widgets/list_box_view.h"
#include "widgets/message_box_service.h"
#include "widgets/pick_combo_box.h"
#include "widgets/text_list_model.h"
#include "widgets/tree_list_box.h"
#include "widgets/twips.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {

// A window with a line box and the control under test, shown and active, the line box
// holding the focus.
class TestWindow : public QWidget {
public:
    // The layout reparents the control into this window, which then owns and deletes it. The focus
    // goes to the line box only after the window is shown and active, so a later Tab from it
    // enters the control with a keyboard focus reason.
    explicit TestWindow(QWidget* control) {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(&before);
        layout->addWidget(control);
        show();
        QApplication::setActiveWindow(this);
        before.setFocus();
    }
    // The widget the tests Tab from and Shift+Tab back to.
    QLineEdit before;
};

// The names of the focus events that a screen reader heard for an object, in order.
QStringList heardFocus(const AccessibilitySpy& spy, const QObject* object) {
    // An empty name is kept, not skipped: the tests expect one when the list itself takes the
    // focus without naming a row.
    QStringList names;
    for (const HeardEvent& event : spy.of(QAccessible::Focus))
        if (event.object == object)
            names.append(event.name);
    return names;
}

} // namespace

// The widget services on their own: twips, the drive, folder and
// file lists over temporary drives, the list model, dropped file lists and message boxes.
class TestWidgetServices : public QObject {
    Q_OBJECT

    DriveTree m_tree{{{'c', "c"}, {'d', "d"}, {'e', "missing", false}}};

    // The file is written empty.
    void makeFile(const QString& relative) const { m_tree.writeFile(relative, {}); }

private slots:
    void initTestCase() {
        QVERIFY(m_tree.isValid());
        makeFile(QStringLiteral("c/top.txt"));
        makeFile(QStringLiteral("c/Work/a.txt"));
        makeFile(QStringLiteral("c/Work/b"));
        QDir().mkpath(m_tree.path(QStringLiteral("c/Work/Sub/Deeper")));
        QDir().mkpath(m_tree.path(QStringLiteral("c/Alpha")));
        makeFile(QStringLiteral("d/Bak/x.bck"));
        makeFile(QStringLiteral("d/root.txt"));
    }

    // The pixels are twips times the dots per inch over 1440, rounded to the nearest: 1882 at 96
    // is 125.47, so 125; 3880 is 258.67, so 259; 855 at 120 is 71.25, so 71; -135 is exactly -9.
    void twipsFollowTheLogicalResolution_data() {
        QTest::addColumn<int>("twips");
        QTest::addColumn<qreal>("dotsPerInch");
        QTest::addColumn<int>("pixels");
        QTest::newRow("one pixel") << 15 << 96.0 << 1;
        QTest::newRow("one inch") << 1440 << 96.0 << 96;
        QTest::newRow("rounded down") << 1882 << 96.0 << 125;
        QTest::newRow("rounded up") << 3880 << 96.0 << 259;
        QTest::newRow("negative") << -135 << 96.0 << -9;
        QTest::newRow("one inch at 144") << 1440 << 144.0 << 144;
        QTest::newRow("at 120") << 855 << 120.0 << 71;
    }
    void twipsFollowTheLogicalResolution() {
        QFETCH(int, twips);
        QFETCH(qreal, dotsPerInch);
        QFETCH(int, pixels);
        // The vertical resolution is half the horizontal one, so twice the twips on y must give
        // the same pixels as once on x. In rect, the first and third arguments are expected to
        // scale like x.
        const TwipsScale scale(dotsPerInch, dotsPerInch / 2);
        QCOMPARE(scale.x(twips), pixels);
        QCOMPARE(scale.y(2 * twips), pixels);
        QCOMPARE(scale.rect(twips, 0, twips, 0), QRect(pixels, 0, pixels, 0));
    }

    // The box lists every drive of the table, the one that is not ready included, and starts on c.
    void driveBoxRaisesChangeForANewDriveOnly() {
        HostFileServices files(m_tree.table());
        DriveListBox drive1(m_tree.table());
        QSignalSpy changed(&drive1, &DriveListBox::driveChanged);
        QCOMPARE(drive1.count(), 3);
        QVERIFY(drive1.itemText(1).startsWith(QStringLiteral("d: ")));
        QCOMPARE(drive1.drive(), QChar(u'c'));

        // A path on the drive already shown is accepted but raises no change; the drive letter
        // matches in either case, as "D:" shows.
        QVERIFY(drive1.setDrive(QStringLiteral("c:\\Work")));
        QCOMPARE(changed.count(), 0);
        QVERIFY(drive1.setDrive(QStringLiteral("D:")));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(drive1.drive(), QChar(u'd'));
        QVERIFY(drive1.currentText().startsWith(QStringLiteral("d:")));

        // A drive that is not ready, a drive missing from the table and an empty text are each
        // refused, leaving d shown with no signal.
        for (const char* refused : {"e:", "q:\\", ""}) {
            QVERIFY(!drive1.setDrive(QString::fromLatin1(refused)));
            QCOMPARE(drive1.drive(), QChar(u'd'));
        }
        QCOMPARE(changed.count(), 1);

        // The user may pick an unready drive; the owner finds out on the change.
        drive1.setFocus();
        QTest::keyClick(&drive1, Qt::Key_Down);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(drive1.drive(), QChar(u'e'));
    }

    // The folder is found whatever the case of the path, and the path is reported with the
    // spelling on disk, "Work". Only the chain down to the open folder and that folder's own
    // sub-folders are in the tree, so Work has the one child Sub and Deeper is not shown.
    void folderTreeOpensFolders() {
        HostFileServices files(m_tree.table());
        FolderListBox dir1(files);
        QSignalSpy changed(&dir1, &FolderListBox::pathChanged);

        QVERIFY(dir1.setPath(QStringLiteral("c:\\work")));
        QCOMPARE(dir1.path(), QStringLiteral("c:\\Work"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(dir1.topLevelItem(0)->text(0), QStringLiteral("c:\\"));
        QTreeWidgetItem* work = dir1.topLevelItem(0)->child(0);
        QCOMPARE(work->text(0), QStringLiteral("Work"));
        QCOMPARE(work->childCount(), 1);
        QCOMPARE(work->child(0)->text(0), QStringLiteral("Sub"));
        QCOMPARE(dir1.currentItem(), work);

        // Opening the open folder again succeeds without a signal; a missing folder, the unready
        // drive and a file are refused, and the path stays.
        QVERIFY(dir1.setPath(QStringLiteral("c:\\Work")));
        QCOMPARE(changed.count(), 1);
        QVERIFY(!dir1.setPath(QStringLiteral("c:\\Nowhere")));
        QVERIFY(!dir1.setPath(QStringLiteral("e:\\")));
        QVERIFY(!dir1.setPath(QStringLiteral("c:\\top.txt")));
        QCOMPARE(dir1.path(), QStringLiteral("c:\\Work"));
        QCOMPARE(changed.count(), 1);

        // A bare drive opens that drive's current folder.
        QVERIFY(files.ChangeDrive(QStringLiteral("d:")));
        QVERIFY(files.ChangeFolder(QStringLiteral("Bak")));
        QVERIFY(dir1.setPath(QStringLiteral("d:")));
        QCOMPARE(dir1.path(), QStringLiteral("d:\\Bak"));
        QVERIFY(dir1.setPath(QStringLiteral("c:")));
        QCOMPARE(dir1.path(), QStringLiteral("c:\\"));
        QCOMPARE(changed.count(), 3);
        QStringList subFolders;
        for (int i = 0; i < dir1.topLevelItem(0)->childCount(); ++i)
            subFolders.append(dir1.topLevelItem(0)->child(i)->text(0));
        QCOMPARE(subFolders, (QStringList{"Alpha", "Work"}));
    }

    // The tree tells the bus of its current folder only while it has the focus: opening a
    // folder from the drive box or "Go" does not take the screen reader away from them.
    // The open chain is expanded, a sub-folder collapsed, as a folder that opens.
    void folderTreeSpeaksWithTheFocusAlone() {
        HostFileServices files(m_tree.table());
        auto* dir1 = new FolderListBox(files);
        TestWindow window(dir1);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        AccessibilitySpy spy;

        // Both folders are opened while the tree lacks the focus, so no focus event may name it
        // even after the events are processed.
        QVERIFY(dir1->setPath(QStringLiteral("c:\\Work")));
        QVERIFY(dir1->setPath(QStringLiteral("d:\\")));
        QCoreApplication::processEvents();
        QCOMPARE(heardFocus(spy, dir1), QStringList());

        QVERIFY(dir1->setPath(QStringLiteral("c:\\Work")));
        QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(dir1);
        QHash<QString, QAccessible::State> states;
        for (int i = 0; i < tree->childCount(); ++i)
            if (QAccessibleInterface* cell = tree->child(i); cell->role() == QAccessible::TreeItem)
                states.insert(cell->text(QAccessible::Name), cell->state());
        QCOMPARE(states.keys().size(), 3);
        for (const QString& chain : {QStringLiteral("c:\\"), QStringLiteral("Work")})
            QVERIFY2(states.value(chain).expanded, qPrintable(chain));
        QVERIFY(states.value(QStringLiteral("Sub")).expandable);
        QVERIFY(!states.value(QStringLiteral("Sub")).expanded);

        // The focus first names the tree itself, with an empty name, then its current folder. QTRY
        // waits because these events may arrive after setFocus returns.
        dir1->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(heardFocus(spy, dir1), (QStringList{QString(), QStringLiteral("Work")}));
        QTest::keyClick(dir1, Qt::Key_Down);
        QCOMPARE(heardFocus(spy, dir1).last(), QStringLiteral("Sub"));
    }

    // A list entered by the keys makes no row current of its own, so that the first Down
    // goes to the first row; entered again, it names its current row after itself, and the
    // screen reader then hears Ctrl+Space select or unselect that row. So do the lists of
    // one column (File1, List2, BCKList) and the restore window's list of several.
    void listEntryNamesTheCurrentRow_data() {
        // true builds a TreeListBox of two columns with one top-level item per name; false builds
        // a ListBoxView over a TextListModel.
        QTest::addColumn<bool>("columns");
        QTest::newRow("list") << false;
        QTest::newRow("list of several columns") << true;
    }
    void listEntryNamesTheCurrentRow() {
        QFETCH(bool, columns);
        const QStringList names{"a.txt", "b.txt", "c.txt"};
        TextListModel rows;
        QAbstractItemView* list = nullptr;
        if (columns) {
            auto* tree = new TreeListBox;
            tree->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Folder")});
            tree->setRootIsDecorated(false);
            tree->setAllColumnsShowFocus(true);
            for (const QString& name : names)
                tree->addTopLevelItem(new QTreeWidgetItem({name, QStringLiteral("c:\\")}));
            list = tree;
        } else {
            for (const QString& name : names)
                rows.append(name);
            // Appends reach the view only when flushed, as listModelGathersAppends shows.
            rows.flush();
            auto* view = new ListBoxView;
            view->setModel(&rows);
            list = view;
        }
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        TestWindow window(list);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        AccessibilitySpy spy;

        // Entering by Tab leaves no row current and names nothing but the list, so the first Down
        // makes row 0 current and names a.txt.
        QTest::keyClick(&window.before, Qt::Key_Tab);
        QVERIFY(list->hasFocus());
        QCoreApplication::processEvents();
        QVERIFY(!list->currentIndex().isValid());
        QCOMPARE(heardFocus(spy, list), QStringList{QString()});
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentIndex().row(), 0);
        QCOMPARE(heardFocus(spy, list).last(), QStringLiteral("a.txt"));
        // In extended selection, Ctrl+Down moves the current row to b.txt without selecting it.
        QTest::keyClick(list, Qt::Key_Down, Qt::ControlModifier);

        // The spy is cleared after the focus has left, so only the events of entering again are
        // checked: the list, then b.txt, its current row.
        QTest::keyClick(list, Qt::Key_Tab, Qt::ShiftModifier);
        QVERIFY(window.before.hasFocus());
        spy.clear();
        QTest::keyClick(&window.before, Qt::Key_Tab);
        QTRY_COMPARE(heardFocus(spy, list), (QStringList{QString(), QStringLiteral("b.txt")}));
        // Ctrl+Space selects the current row, and the last selection event heard must name it.
        QTest::keyClick(list, Qt::Key_Space, Qt::ControlModifier);
        QVERIFY(list->selectionModel()->isRowSelected(1, {}));
        const QList<HeardEvent> selected = spy.of(QAccessible::SelectionAdd);
        QVERIFY(!selected.isEmpty());
        QCOMPARE(selected.last().name, QStringLiteral("b.txt"));
    }

    // A closed box names the item it shows when it gets the focus and when the keys change
    // it: the box's own events of a new item are lost on the way to the screen reader.
    void dropDownListNamesTheItemShown() {
        // The focus events are expected on the box's item view, not on the box, each naming the
        // item the closed box shows.
        auto* box = new PickComboBox;
        box->addItems(
            {QStringLiteral("c: [c]"), QStringLiteral("d: [d]"), QStringLiteral("e: [e]")});
        TestWindow window(box);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        AccessibilitySpy spy;

        QTest::keyClick(&window.before, Qt::Key_Tab);
        QVERIFY(box->hasFocus());
        QTRY_COMPARE(heardFocus(spy, box->view()), QStringList{QStringLiteral("c: [c]")});
        // Down, Down, Up passes d and e and comes back to d, each change heard in turn after the c
        // heard on entry.
        QTest::keyClick(box, Qt::Key_Down);
        QTest::keyClick(box, Qt::Key_Down);
        QTest::keyClick(box, Qt::Key_Up);
        QCOMPARE(heardFocus(spy, box->view()),
                 (QStringList{"c: [c]", "d: [d]", "e: [e]", "d: [d]"}));

        // The changes of a box without the focus are not read.
        window.before.setFocus();
        // QTRY waits for the focus to leave the box. The change made by the program afterwards
        // must add nothing to the four names heard.
        QTRY_VERIFY(!box->hasFocus());
        box->setCurrentIndex(0);
        QCOMPARE(heardFocus(spy, box->view()).size(), 4);
    }

    // The log's rows are shown as written and spoken without the arrow: the line of a copy's
    // target says "to", the line of its source before it "from".
    void logRowsAreSpokenWithoutTheArrow_data() {
        // In spoken form a line starting with the arrow loses it and begins with "to", and the
        // line just before such a line begins with "from". Other lines, the heading and the end
        // line, are spoken as written; the "->" inside a path is kept, as the "kept" row shows.
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("spoken");
        const QString end = LogEndLine.toString();
        QTest::newRow("copied") << QStringList{"c:\\notes.txt", "------>d:\\notes.txt.bck", end}
                                << QStringList{"from c:\\notes.txt", "to d:\\notes.txt.bck", end};
        QTest::newRow("kept")
            << QStringList{"c:\\a.txt",
                           "------>d:\\Bak->a.txt.bck EXISTS!. NOT Copied, Overwrite disabled."}
            << QStringList{"from c:\\a.txt",
                           "to d:\\Bak->a.txt.bck EXISTS!. NOT Copied, Overwrite disabled."};
        QTest::newRow("heading of a check")
            << QStringList{"Check of the backups in d:\\Bak", "c:\\a.txt", "------>no backup."}
            << QStringList{"Check of the backups in d:\\Bak", "from c:\\a.txt", "to no backup."};
    }
    void logRowsAreSpokenWithoutTheArrow() {
        QFETCH(QStringList, lines);
        QFETCH(QStringList, spoken);
        TextListModel rows;
        // The spoken form changes only the names the accessibility interface reads; data() still
        // returns the line as written.
        rows.setSpokenText(spokenLogLine);
        for (const QString& line : lines)
            rows.append(line);
        rows.flush();
        ListBoxView list;
        list.setModel(&rows);

        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&list);
        QStringList heard;
        QStringList shown;
        for (int row = 0; row < rows.count(); ++row) {
            // The names are read from the first cell of each row of the list's table interface.
            heard.append(face->tableInterface()->cellAt(row, 0)->text(QAccessible::Name));
            shown.append(rows.index(row).data().toString());
        }
        QCOMPARE(heard, spoken);
        QCOMPARE(shown, lines);
    }

    // The default pattern is "*.*", yet b, with no dot, is still listed; the folder Sub is not,
    // since only files are. A refused path keeps the old folder and its two rows.
    void fileListListsFilesOnly() {
        HostFileServices files(m_tree.table());
        FileListBox file1(files);
        QCOMPARE(file1.pattern(), QStringLiteral("*.*"));
        QVERIFY(file1.setPath(QStringLiteral("c:\\Work")));
        QCOMPARE(file1.path(), QStringLiteral("c:\\Work"));
        QCOMPARE(file1.count(), 2);
        QCOMPARE(file1.itemName(0), QStringLiteral("a.txt"));
        QCOMPARE(file1.itemName(1), QStringLiteral("b"));
        QCOMPARE(file1.selectionMode(), QAbstractItemView::ExtendedSelection);
        QVERIFY(!file1.setPath(QStringLiteral("c:\\Nowhere")));
        QCOMPARE(file1.path(), QStringLiteral("c:\\Work"));
        QCOMPARE(file1.count(), 2);
    }

    // setPathLater only points the list at a folder: path and rows stay as they were until a flush
    // or the event loop reads it, and of two pointings only the last is read.
    void fileListReadsThePointedFolderOnFlush() {
        HostFileServices files(m_tree.table());
        FileListBox file1(files);
        QVERIFY(file1.setPath(QStringLiteral("c:\\")));
        QVERIFY(files.ChangeDrive(QStringLiteral("d:\\")));
        QVERIFY(files.ChangeFolder(QStringLiteral("d:\\")));

        file1.setPathLater(QStringLiteral("c:\\Work"));
        // "d:" is resolved when pointed, to d:\, d's current folder at that moment, so moving that
        // folder to Bak afterwards does not change what the flush reads.
        file1.setPathLater(QStringLiteral("d:"));
        // The drive's current folder is taken when pointed, not when read.
        QVERIFY(files.ChangeFolder(QStringLiteral("Bak")));
        QCOMPARE(file1.path(), QStringLiteral("c:\\"));
        QCOMPARE(file1.itemName(0), QStringLiteral("top.txt"));

        file1.flush();
        QCOMPARE(file1.path(), QStringLiteral("d:\\"));
        QCOMPARE(file1.itemName(0), QStringLiteral("root.txt"));

        // The doubled backslash is read as one, giving d:\Bak; processEvents is enough to run the
        // pending read.
        file1.setPathLater(QStringLiteral("d:\\\\Bak"));
        QCoreApplication::processEvents();
        QCOMPARE(file1.path(), QStringLiteral("d:\\Bak"));
        QCOMPARE(file1.itemName(0), QStringLiteral("x.bck"));
    }

    // Appends are gathered: rowCount stays 0 while count and text already see the 1000 pending
    // rows, and one flush inserts rows 0 to 999 in a single rowsInserted.
    void listModelGathersAppends() {
        TextListModel model;
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        for (int i = 0; i < 1000; ++i)
            model.append(QString::number(i));
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.count(), 1000);
        QCOMPARE(model.text(999), QStringLiteral("999"));
        model.flush();
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(inserted.first().at(1).toInt(), 0);
        QCOMPARE(inserted.first().at(2).toInt(), 999);
        QCOMPARE(model.index(500).data().toString(), QStringLiteral("500"));

        // A later append shows up after the event loop runs, with no explicit flush.
        model.append(QStringLiteral("late"));
        QCoreApplication::processEvents();
        QCOMPARE(model.rowCount(), 1001);

        // clear drops the pending row together with all the shown ones.
        model.append(QStringLiteral("dropped"));
        model.clear();
        model.flush();
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.count(), 0);
    }

    // Dragging is off until setDragEnabled. The text puts the rows in row order, not in the order
    // the indexes were given: 2 then 0 gives "a.txt\nc.txt".
    void listModelDragsRowsAsText() {
        TextListModel model;
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            model.append(QString::fromLatin1(name));
        model.flush();
        QVERIFY(!(model.flags(model.index(0)) & Qt::ItemIsDragEnabled));
        model.setDragEnabled(true);
        QVERIFY(model.flags(model.index(0)) & Qt::ItemIsDragEnabled);
        std::unique_ptr<QMimeData> data(model.mimeData({model.index(2), model.index(0)}));
        QCOMPARE(data->text(), QStringLiteral("a.txt\nc.txt"));
    }

    // Local addresses become drive paths in the order of the drop: a trailing slash is dropped,
    // giving c:\Work, and the drive's own folder gives c:\. Other addresses are skipped, but a
    // drop holding one local file address is still a file list, even if the file lies outside
    // every drive and no path is left.
    void droppedFileLists_data() {
        QTest::addColumn<QList<QUrl>>("urls");
        QTest::addColumn<bool>("fileList");
        QTest::addColumn<QStringList>("paths");
        const auto local = [this](const char* relative) {
            return QUrl::fromLocalFile(m_tree.path(QString::fromLatin1(relative)));
        };
        QTest::newRow("files in the order of the drop")
            << QList<QUrl>{local("d/root.txt"), local("c/Work/a.txt"), local("c/Work/")} << true
            << QStringList{"d:\\root.txt", "c:\\Work\\a.txt", "c:\\Work"};
        QTest::newRow("drive root") << QList<QUrl>{local("c")} << true << QStringList{"c:\\"};
        QTest::newRow("web address among files")
            << QList<QUrl>{QUrl(QStringLiteral("https://example.org/x")), local("c/top.txt")}
            << true << QStringList{"c:\\top.txt"};
        QTest::newRow("file outside every drive")
            << QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/elsewhere/x"))} << true
            << QStringList{};
        QTest::newRow("web address only")
            << QList<QUrl>{QUrl(QStringLiteral("https://example.org/x"))} << false << QStringList{};
        QTest::newRow("no addresses") << QList<QUrl>{} << false << QStringList{};
    }
    void droppedFileLists() {
        QFETCH(QList<QUrl>, urls);
        QFETCH(bool, fileList);
        QFETCH(QStringList, paths);
        QMimeData data;
        // The text is set so that the rows without addresses show it is not taken as a path: they
        // expect no file list and no paths.
        data.setText(QStringLiteral("c:\\top.txt"));
        if (!urls.isEmpty())
            data.setUrls(urls);
        QCOMPARE(carriesFileList(data), fileList);
        const FileDrop drop = fileDropFromMimeData(data, m_tree.table());
        QCOMPARE(drop.hasFileList, fileList);
        QCOMPARE(drop.paths, paths);
    }

    void messageBoxesAreModalWithTheirTitle_data() {
        QTest::addColumn<int>("icon");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("shownTitle");
        QTest::newRow("no title") << int(MessageIcon::None) << ""
                                  << "Tarnwick";
        QTest::newRow("title and icon")
            << int(MessageIcon::Information) << "Copied File Details Error"
            << "Copied File Details Error";
    }
    // ShowMessage blocks in the modal box, so the single shot, run from inside that box's event
    // loop, reads the box and presses Return to close it and let ShowMessage return. The seen
    // values start on values no row expects, so a box never seen fails the checks.
    void messageBoxesAreModalWithTheirTitle() {
        QFETCH(int, icon);
        QFETCH(QString, title);
        QFETCH(QString, shownTitle);
        MessageBoxService messages;
        QString seenText;
        QString seenTitle;
        QMessageBox::Icon seenIcon = QMessageBox::Warning;
        bool modal = false;
        int buttons = 0;
        QTimer::singleShot(0, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            seenText = box->text();
            seenTitle = box->windowTitle();
            seenIcon = box->icon();
            modal = box->isModal();
            buttons = int(box->buttons().size());
            QTest::keyClick(box, Qt::Key_Return);
        });
        // The "\r\n" in the text must come out as "\n"; an empty title shows "Tarnwick", and the
        // None icon shows no icon.
        messages.ShowMessage(QStringLiteral("first line\r\nsecond line"), MessageIcon(icon), title);
        QCOMPARE(seenText, QStringLiteral("first line\nsecond line"));
        QCOMPARE(seenTitle, shownTitle);
        QCOMPARE(seenIcon, icon == int(MessageIcon::Information) ? QMessageBox::Information
                                                                 : QMessageBox::NoIcon);
        QVERIFY(modal);
        QCOMPARE(buttons, 1);
    }
};

// The test class is declared in this file, so its meta-object code comes from the included .moc;
// QTEST_MAIN runs initTestCase before the other slots.
QTEST_MAIN(TestWidgetServices)
#include "test_widget_services.moc"
