#pragma once

#include "core/backup_state.h"
#include "core/recording_message_service.h"
#include "files/drives/drive_table.h"
#include "files/host_file_services.h"
#include "tests/support/drive_tree.h"
#include "ui/main_form.h"
#include "ui/main_form_controls.h"
#include "ui/main_frame.h"
#include "ui/run_scheduler.h"
#include "widgets/drive_list_box.h"
#include "widgets/file_drop_list_view.h"
#include "widgets/file_list_box.h"
#include "widgets/folder_list_box.h"
#include "widgets/option_button.h"
#include "widgets/pick_combo_box.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QUrl>

#include <functional>
#include <memory>

namespace tarnwick::testing {

// The program as a user meets it, over drives made of temporary folders: c: and d: exist,
// e: is listed but not ready (its folder is missing). Messages are recorded, not shown.
class Program : public DriveTree {
public:
    Program()
        : DriveTree({{'c', "c"}, {'d', "d"}, {'e', "e", false}})
        , files(table())
        , frame(std::make_unique<MainFrame>(files, files, messages)) {}

    // Start-up: the frame's load procedure.
    void start() { frame->MDIForm_Load(); }

    MainForm& form1() const { return frame->form1(); }
    const MainFormControls& c() const { return frame->form1().controls(); }
    const BackupState& state() const { return frame->form1().state(); }
    const AuxiliaryWindows& windows() const { return frame->auxiliaryWindows(); }

    // A drop of local files, as a file manager makes it, of paths such as "c/Work/a.txt".
    std::unique_ptr<QMimeData> fileDrop(const QStringList& relatives) const {
        QList<QUrl> urls;
        for (const QString& relative : relatives)
            urls.append(QUrl::fromLocalFile(path(relative)));
        auto data = std::make_unique<QMimeData>();
        data->setUrls(urls);
        return data;
    }

    HostFileServices files;
    RecordingMessageService messages;
    std::unique_ptr<MainFrame> frame;
};

// The texts of a view's rows, in order.
inline QStringList rowTexts(const QAbstractItemView& view) {
    QStringList texts;
    const QAbstractItemModel* model = view.model();
    for (int row = 0; row < model->rowCount(view.rootIndex()); ++row)
        texts.append(model->index(row, 0, view.rootIndex()).data().toString());
    return texts;
}

// A click on a row of a list, as the user makes it (Ctrl adds a row, Shift a range).
inline void clickRow(QAbstractItemView& view, int row,
                     Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const QModelIndex index = view.model()->index(row, 0, view.rootIndex());
    view.scrollTo(index);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, modifiers, view.visualRect(index).center());
}

// Clicks the rows whose text is one of names, each adding to the selection.
inline void selectRows(QAbstractItemView& view, const QStringList& names) {
    const QStringList texts = rowTexts(view);
    bool first = true;
    for (int row = 0; row < texts.size(); ++row) {
        if (!names.contains(texts.at(row)))
            continue;
        clickRow(view, row, first ? Qt::NoModifier : Qt::ControlModifier);
        first = false;
    }
}

// Whether a window's run goes on, or operations wait for one.
inline bool runsBusy() {
    for (const QWidget* top : QApplication::topLevelWidgets())
        for (const RunScheduler* runs : top->findChildren<RunScheduler*>())
            if (runs->isBusy())
                return true;
    return false;
}

// A run goes on a thread of its own: waits, the windows answering meanwhile, until every
// run started is over and what waited for it is done, as a user who waits for the end.
inline void finishRuns() {
    QTRY_VERIFY_WITH_TIMEOUT(!runsBusy(), 120000);
}

// A click, and the run it may start waited for.
inline void click(QAbstractButton* button) {
    QTest::mouseClick(button, Qt::LeftButton);
    finishRuns();
}

// The folder tree as shown: one line per entry, indented by its depth.
inline QStringList folderTree(const FolderListBox& dir1) {
    QStringList lines;
    std::function<void(QTreeWidgetItem*, int)> add = [&](QTreeWidgetItem* item, int depth) {
        lines.append(QString(depth * 2, u' ') + item->text(0));
        for (int i = 0; i < item->childCount(); ++i)
            add(item->child(i), depth + 1);
    };
    for (int i = 0; i < dir1.topLevelItemCount(); ++i)
        add(dir1.topLevelItem(i), 0);
    return lines;
}

// Double-clicks the entry of the folder tree with that text, which opens the folder.
inline void openFolder(FolderListBox& dir1, const QString& text) {
    const QList<QTreeWidgetItem*> items =
        dir1.findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    QVERIFY2(items.size() == 1, qPrintable(text));
    dir1.scrollToItem(items.first());
    // A double-click reaches a widget as press, release, double-click, release.
    const QPoint at = dir1.visualItemRect(items.first()).center();
    QTest::mouseClick(dir1.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(dir1.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(dir1.viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

// Types a text into the path box, replacing what it held, and presses "Go".
inline void goTo(const Program& p, const QString& text) {
    QLineEdit* edit = p.c().Combo2->lineEdit();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
    click(p.c().GoCmd);
}

// The captions on the frame's menu bar, in order.
inline QStringList menuBarCaptions(const MainFrame& frame) {
    QStringList captions;
    for (const QAction* action : frame.menuBar()->actions())
        captions.append(action->text());
    return captions;
}

// Runs a menu item as the user's click on it does.
inline void choose(QAction* item) {
    QVERIFY(item->isEnabled());
    item->trigger();
    finishRuns();
}

// The child of an accessible interface with that name; none where it has no such child.
inline QAccessibleInterface* childNamed(QAccessibleInterface* parent, const QString& name) {
    for (int i = 0; parent && i < parent->childCount(); ++i)
        if (parent->child(i)->text(QAccessible::Name) == name)
            return parent->child(i);
    return nullptr;
}

// A screen reader presses an item of a menu of the frame's bar: the bar, the menu's entry,
// the menu below it, and the item in that menu, found by their names.
inline void pressMenuItemThroughTheBus(const Program& p, const QMenu* menu, const QAction* item) {
    QAccessibleInterface* entry =
        childNamed(QAccessible::queryAccessibleInterface(p.frame->menuBar()),
                   QString(menu->title()).remove(u'&'));
    QVERIFY(entry && entry->childCount() == 1);
    QAccessibleInterface* face = childNamed(entry->child(0), QString(item->text()).remove(u'&'));
    QVERIFY(face && face->actionInterface());
    face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

// The key of a caption's access key: the letter after its '&'.
inline char accessKey(const QString& caption) {
    return caption.at(caption.indexOf(u'&') + 1).toLower().toLatin1();
}

// An item of a menu of the main window, reached in one of the ways a user has: "mouse",
// "access keys", "shortcut" (the item's own) or "accessibility bus".
inline void reachMenuItem(const Program& p, QMenu* menu, QAction* item, const QString& way) {
    // The window system makes the frame active again once a dialog over it is gone.
    QApplication::setActiveWindow(p.frame.get());
    QVERIFY(QTest::qWaitForWindowActive(p.frame.get()));
    QMenuBar* bar = p.frame->menuBar();
    if (way == u"shortcut") {
        QTest::keySequence(p.frame.get(), item->shortcut());
    } else if (way == u"mouse") {
        QTest::mouseClick(bar, Qt::LeftButton, {},
                          bar->actionGeometry(menu->menuAction()).center());
        QTRY_VERIFY(menu->isVisible());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    } else if (way == u"access keys") {
        // Alt+A takes the first menu of that key, "Action", before "About".
        QTest::keyClick(bar, accessKey(menu->title()), Qt::AltModifier);
        QTRY_VERIFY(menu->isVisible());
        QTest::keyClick(menu, accessKey(item->text()));
    } else if (way == u"accessibility bus") {
        pressMenuItemThroughTheBus(p, menu, item);
    } else {
        QFAIL(qPrintable(QStringLiteral("unknown way ") + way));
    }
}

// Whether a widget is one of the program's controls, found by its design name: Qt names some
// parts of its own widgets too, always beginning with "qt_".
inline bool hasDesignName(const QWidget& widget) {
    return !widget.objectName().isEmpty() && !widget.objectName().startsWith(u"qt_");
}

// The design names of the main window's controls that pass a test, sorted.
inline QStringList namedControls(const Program& p, bool (*test)(const QWidget&, const QWidget&)) {
    QStringList names;
    for (const QWidget* widget : p.form1().findChildren<QWidget*>())
        if (hasDesignName(*widget) && widget->parentWidget() && !widget->isWindow() &&
            test(*widget, p.form1()))
            names.append(widget->objectName());
    names.sort();
    return names;
}

// The controls of the main window that are hidden.
inline QStringList hidden(const Program& p) {
    return namedControls(
        p, [](const QWidget& w, const QWidget& form) { return !w.isVisibleTo(&form); });
}

// The controls and menu items of the main window that are disabled.
inline QStringList disabled(const Program& p) {
    QStringList names =
        namedControls(p, [](const QWidget& w, const QWidget&) { return !w.isEnabled(); });
    // The items of the bar's menus, and the commands standing on the bar itself.
    for (QAction* top : p.form1().menuBarActions()) {
        const QList<QAction*> items = top->menu() ? top->menu()->actions() : QList{top};
        for (const QAction* item : items)
            if (!item->isSeparator() && !item->isEnabled())
                names.append(item->objectName());
    }
    names.sort();
    return names;
}

// The names of the visible child windows of the frame, front first.
inline QStringList shownWindows(const MainFrame& frame) {
    QStringList names;
    const QList<QMdiSubWindow*> windows = frame.mdiArea().subWindowList(QMdiArea::StackingOrder);
    for (auto it = windows.crbegin(); it != windows.crend(); ++it)
        if (!(*it)->isHidden())
            names.append((*it)->widget()->objectName());
    return names;
}

} // namespace tarnwick::testing
