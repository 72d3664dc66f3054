// What a screen reader finds on the accessibility bus: every control's name, role, label
// and description; where Tab takes the focus; and the notices that tell results shown away
// from the focus.
#include "core/run_report.h"
#include "tests/support/accessibility_spy.h"
#include "ui/about_form.h"
#include "ui/copied_details_form.h"
#include "ui/guide_forms.h"
#include "ui/path_details_form.h"
#include "ui/restore_form.h"
#include "ui/run_summary.h"
#include "ui/shortcut_menu_item_accessible.h"
#include "ui_fixture.h"
#include "widgets/spoken_notice.h"

#include <QAccessible>
#include <QCheckBox>
#include <QSignalSpy>
#include <QTreeWidget>

#include <utility>

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {

// What Orca says a control is called: the text of the label tied to it, else its name. The
// frame a control stands in labels it too, but is heard as the group it enters.
QString heardName(QAccessibleInterface* face) {
    for (const auto& [label, relation] : face->relations(QAccessible::Label)) {
        auto* labelWidget = qobject_cast<QWidget*>(label->object());
        if (!labelWidget || !labelWidget->isAncestorOf(qobject_cast<QWidget*>(face->object())))
            return label->text(QAccessible::Name).simplified();
    }
    return face->text(QAccessible::Name).simplified();
}

// Counts the times a widget is shown: each is the moment a screen reader hears a notice.
class ShowCount : public QObject {
public:
    explicit ShowCount(QWidget& widget) { widget.installEventFilter(this); }
    int count() const { return m_count; }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        m_count += event->type() == QEvent::Show;
        return false;
    }

private:
    int m_count = 0;
};

RestoreForm& form8(const Program& p) {
    return *p.windows().form8;
}

// The main window in its ready phase, where every control but the list buttons shows.
void makeReady(Program& p) {
    p.writeFile(QStringLiteral("c/a.txt"), "a");
    p.start();
    selectRows(*p.c().File1, {QStringLiteral("a.txt")});
    click(p.c().Addfile);
    click(p.c().FSelectedCmd);
    click(p.c().PPBCmd);
}

// The windows by their design names, shown, as a user would open them.
QWidget* openWindow(Program& p, const QString& name) {
    const AuxiliaryWindows& w = p.windows();
    if (name == u"Form1")
        return &p.form1();
    if (name == u"Form8") {
        choose(p.c().mnuRestore);
        return w.form8;
    }
    if (name == u"Form4") {
        click(p.c().CopiedDCmd);
        return w.form4;
    }
    if (name == u"Form7") {
        click(p.c().ListViewCmd);
        return w.form7;
    }
    if (name == u"Form3") {
        choose(p.c().mnuAbout);
        return w.form3;
    }
    if (name == u"Form5") {
        choose(p.c().mnuMSlc);
        return w.form5;
    }
    choose(p.c().mnuDrag);
    return w.form6;
}

// The controls of a window that the keyboard reaches, by design name.
QStringList focusableControls(const QWidget& window) {
    QStringList names;
    for (const QWidget* widget : window.findChildren<QWidget*>())
        if ((widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !widget->focusProxy() &&
            !widget->objectName().isEmpty() && !widget->objectName().startsWith(u"qt_"))
            names.append(widget->objectName());
    names.sort();
    return names;
}

// Every design name in the program's windows.
QStringList designNames(const Program& p) {
    QStringList names{p.frame->objectName()};
    for (const QWidget* widget : p.frame->findChildren<QWidget*>())
        if (!widget->objectName().isEmpty() && !widget->objectName().startsWith(u"qt_"))
            names.append(widget->objectName());
    for (const QWindow* window : QGuiApplication::topLevelWindows())
        if (!window->objectName().isEmpty())
            names.append(window->objectName());
    names.removeDuplicates();
    return names;
}

// The design name of the widget with the focus, or "none".
QString focused() {
    const QWidget* widget = QApplication::focusWidget();
    return widget ? widget->objectName() : QStringLiteral("none");
}

} // namespace

class TestSpokenNames : public QObject {
    Q_OBJECT

private slots:
    void init() { QAccessible::setActive(true); }

    // Each control the keyboard reaches, in the window where it stands: what a screen reader
    // calls it, its role and what it says after that. A design name is never heard.
    void everyControlHasAName_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("description");
        const auto row = [](const char* window, const char* control, const char* name,
                            QAccessible::Role role, const char* description = "") {
            QTest::addRow("%s %s", window, control)
                << QString::fromLatin1(window) << QString::fromLatin1(control)
                << QString::fromUtf8(name) << int(role) << QString::fromUtf8(description);
        };
        const auto Button = QAccessible::Button;
        const auto Radio = QAccessible::RadioButton;
        row("Form1", "FSelectedCmd", "Files Selected", Button);
        row("Form1", "Addfile", "Add to File List", Button);
        row("Form1", "Drive1", "Drive", QAccessible::ComboBox);
        row("Form1", "Dir1", "Folders", QAccessible::Tree);
        row("Form1", "File1", "Files", QAccessible::List);
        row("Form1", "Combo2", "Customized File Path", QAccessible::ComboBox);
        row("Form1", "GoCmd", "Go", Button);
        row("Form1", "List2", "Selected File Box", QAccessible::List);
        row("Form1", "Clearfile", "Clear Entire File List", Button);
        row("Form1", "Option1", "Yes", Radio);
        row("Form1", "Option2", "No", Radio);
        row("Form1", "ClearSelectedFiles", "Clear Selected File List", Button);
        row("Form1", "ComboExtFile", "Backup File Extension \".bck\"", QAccessible::ComboBox);
        row("Form1", "BackCmd", "Reselect Files", Button);
        row("Form1", "StartCmd", "Start", Button);
        // The pivot stands in a label beside the button, which the focus never reaches.
        row("Form1", "PPSCmd", "Source Path Pivot", Button, "c:");
        row("Form1", "PPBCmd", "Backup Path Pivot", Button, "c:");
        row("Form1", "BCKList", "Completed Backup Files", QAccessible::List);
        row("Form1", "OvwrY", "Yes", Radio);
        row("Form1", "OvwrN", "No", Radio);
        row("Form1", "OvwrC", "If Changed", Radio);
        row("Form1", "VerifyChk", "Verify Copies", QAccessible::CheckBox,
            "Reads each copy back from the backup drive and compares it with its file before "
            "the copy takes its name");
        row("Form1", "CopiedDCmd", "Copied Details", Button);
        row("Form1", "ListViewCmd", "View Path Details", Button);

        row("Form8", "RestoreDrive", "Drive", QAccessible::ComboBox);
        row("Form8", "RestoreDir", "Folders", QAccessible::Tree);
        row("Form8", "RestorePivotBCmd", "Backup Pivot", Button,
            "Takes the open folder as the backup pivot and lists the backups below it");
        row("Form8", "RestoreToCmd", "Restore To", Button,
            "Takes the open folder as the folder the backups are restored below");
        row("Form8", "RestoreExtCombo", "Extension", QAccessible::ComboBox);
        row("Form8", "RestoreOvwrN", "No", Radio);
        row("Form8", "RestoreOvwrY", "Yes", Radio);
        row("Form8", "RestoreOvwrC", "If Changed", Radio);
        row("Form8", "RestoreVerifyChk", "Verify Copies", QAccessible::CheckBox,
            "Reads each restored file back from its drive and compares it with its backup "
            "before it takes the file's name");
        row("Form8", "RestoreList", "Backups", QAccessible::Tree);
        row("Form8", "SelectAllCmd", "Select All", Button, "Selects every backup of the list");
        row("Form8", "RestoreCmd", "Restore", Button,
            "Restores the selected backups; with none selected it is off: Select All selects "
            "every one");
        row("Form8", "cmdCloseF8", "Close", Button);

        row("Form4", "Text1", "Backup log", QAccessible::EditableText);
        row("Form4", "List1", "Copied files", QAccessible::List);
        row("Form4", "cmdClose", "Close", Button);
        row("Form7", "ListView1", "Path details", QAccessible::Tree);
        row("Form7", "cmdCloseF7", "Close", Button);
        row("Form3", "cmdClose", "Close", Button);
        row("Form5", "Text1", "Guide", QAccessible::EditableText);
        row("Form5", "cmdDrag", "Drag and Drop", Button);
        row("Form5", "cmdClose", "Close", Button);
        row("Form6", "Text1", "Guide", QAccessible::EditableText);
        row("Form6", "cmdMSlc", "Manual Selection", Button);
        row("Form6", "cmdClose", "Close", Button);
    }
    void everyControlHasAName() {
        QFETCH(QString, window);
        QFETCH(QString, control);
        QFETCH(QString, name);
        QFETCH(int, role);
        QFETCH(QString, description);
        Program p;
        makeReady(p);
        QWidget* form = openWindow(p, window);
        auto* widget = form->findChild<QWidget*>(control);
        QVERIFY(widget);
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(face);
        QCOMPARE(heardName(face), name);
        QCOMPARE(int(face->role()), role);
        QCOMPARE(face->text(QAccessible::Description), description);
        const QStringList design = designNames(p);
        QVERIFY2(!design.contains(face->text(QAccessible::Name)),
                 qPrintable(face->text(QAccessible::Name)));
        QVERIFY2(!design.contains(face->text(QAccessible::Description)),
                 qPrintable(face->text(QAccessible::Description)));
    }

    // No control the keyboard reaches is left out of the table above, and no name or
    // description anywhere in the program is a design name.
    void noControlIsNamedByItsDesignName() {
        Program p;
        makeReady(p);
        const QStringList design = designNames(p);
        const QList<std::pair<QString, QStringList>> windows{
            {QStringLiteral("Form1"), {"Addfile",   "BCKList", "BackCmd",      "ClearSelectedFiles",
                                       "Clearfile", "Combo2",  "ComboExtFile", "CopiedDCmd",
                                       "Dir1",      "Drive1",  "FSelectedCmd", "File1",
                                       "GoCmd",     "List2",   "ListViewCmd",  "Option1",
                                       "Option2",   "OvwrC",   "OvwrN",        "OvwrY",
                                       "PPBCmd",    "PPSCmd",  "StartCmd",     "VerifyChk"}},
            {QStringLiteral("Form8"),
             {"RestoreCmd", "RestoreDir", "RestoreDrive", "RestoreExtCombo", "RestoreList",
              "RestoreOvwrC", "RestoreOvwrN", "RestoreOvwrY", "RestorePivotBCmd", "RestoreToCmd",
              "RestoreVerifyChk", "SelectAllCmd", "cmdCloseF8"}},
            {QStringLiteral("Form4"), {"List1", "Text1", "cmdClose"}},
            {QStringLiteral("Form7"), {"ListView1", "cmdCloseF7"}},
            {QStringLiteral("Form3"), {"cmdClose"}},
            {QStringLiteral("Form5"), {"Text1", "cmdClose", "cmdDrag"}},
            {QStringLiteral("Form6"), {"Text1", "cmdClose", "cmdMSlc"}},
        };
        for (const auto& [name, controls] : windows)
            QCOMPARE(focusableControls(*openWindow(p, name)), controls);
        for (QWidget* widget : p.frame->findChildren<QWidget*>()) {
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
            if (!face)
                continue;
            for (const QAccessible::Text text : {QAccessible::Name, QAccessible::Description})
                QVERIFY2(
                    !design.contains(face->text(text)),
                    qPrintable(widget->objectName() + QStringLiteral(": ") + face->text(text)));
        }
    }

    // Tab and Shift+Tab go round each window's own controls: from the last to the first and
    // back, never to the frame of the child window, where the keys would reach no control.
    void tabGoesRoundTheWindow_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::newRow("main window") << "Form1"
                                     << "FSelectedCmd"
                                     << "ListViewCmd";
        QTest::newRow("restore window") << "Form8"
                                        << "RestoreDrive"
                                        << "cmdCloseF8";
        QTest::newRow("copied file details") << "Form4"
                                             << "Text1"
                                             << "cmdClose";
        QTest::newRow("path details") << "Form7"
                                      << "ListView1"
                                      << "cmdCloseF7";
    }
    void tabGoesRoundTheWindow() {
        QFETCH(QString, window);
        QFETCH(QString, first);
        QFETCH(QString, last);
        Program p;
        makeReady(p);
        p.frame->show();
        QApplication::setActiveWindow(p.frame.get());
        QWidget* form = openWindow(p, window);
        auto* lastControl = form->findChild<QWidget*>(last);
        lastControl->setFocus();
        QTRY_COMPARE(focused(), last);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(focused(), first);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(focused(), last);
        // A whole round by Tab visits only the window's controls and comes back.
        QStringList round;
        for (int i = 0; i < 40 && (round.isEmpty() || focused() != last); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY2(form->isAncestorOf(QApplication::focusWidget()), qPrintable(focused()));
            round.append(focused());
        }
        QCOMPARE(round.constFirst(), first);
        QCOMPARE(round.constLast(), last);
    }

    // When the window gets the keys back (after a menu, a message box, a dialog), the bus
    // hears where the focus is, not only that the window is active.
    void focusIsToldWhenTheWindowGetsItBack_data() {
        QTest::addColumn<int>("reason");
        QTest::addColumn<bool>("told");
        QTest::newRow("after a menu") << int(Qt::PopupFocusReason) << true;
        QTest::newRow("window activated") << int(Qt::ActiveWindowFocusReason) << true;
        // A move from control to control Qt tells itself, once.
        QTest::newRow("Tab") << int(Qt::TabFocusReason) << false;
    }
    void focusIsToldWhenTheWindowGetsItBack() {
        QFETCH(int, reason);
        QFETCH(bool, told);
        Program p;
        makeReady(p);
        p.frame->show();
        QApplication::setActiveWindow(p.frame.get());
        p.c().StartCmd->setFocus();
        QTRY_COMPARE(focused(), QStringLiteral("StartCmd"));
        AccessibilitySpy spy;
        QFocusEvent back(QEvent::FocusIn, Qt::FocusReason(reason));
        QApplication::sendEvent(p.c().StartCmd, &back);
        QCoreApplication::processEvents();
        QStringList heard;
        for (const HeardEvent& event : spy.of(QAccessible::Focus))
            heard.append(event.name);
        QCOMPARE(heard, told ? QStringList{"Start"} : QStringList{});
    }

    // After a run the focus is on a control: back where it was, or, where that control went
    // with the run ("Start", once the list is empty), on the next one of its window.
    void theFocusComesBackToAControlAfterARun() {
        Program p;
        makeReady(p);
        p.frame->show();
        QApplication::setActiveWindow(p.frame.get());
        p.c().StartCmd->setFocus();
        QTest::keyClick(p.c().StartCmd, Qt::Key_Space);
        finishRuns();
        QVERIFY(p.c().StartCmd->isHidden());
        QCOMPARE(focused(), QStringLiteral("BCKList"));
    }

    // A menu item with a shortcut gives it where a screen reader reads an accelerator, and
    // acts and reads as any other item.
    void menuItemsSayTheirShortcut_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("binding");
        QTest::newRow("Open Job") << "mnuOpenJob"
                                  << "Open Job\u2026"
                                  << ";;<Control>o";
        QTest::newRow("Save Job") << "mnuSaveJob"
                                  << "Save Job\u2026"
                                  << ";;<Control>s";
        QTest::newRow("no shortcut") << "mnuRestart"
                                     << "Restart"
                                     << "";
    }
    void menuItemsSayTheirShortcut() {
        QFETCH(QString, item);
        QFETCH(QString, name);
        QFETCH(QString, binding);
        Program p;
        makeReady(p);
        QMenu* menu = p.c().mnuFile;
        auto* action = menu->findChild<QAction*>(item);
        if (!action)
            for (QAction* candidate : menu->actions())
                if (candidate->objectName() == item)
                    action = candidate;
        QVERIFY(action);
        QAccessibleInterface* menuFace = QAccessible::queryAccessibleInterface(menu);
        QAccessibleInterface* face = nullptr;
        for (int i = 0; i < menuFace->childCount(); ++i)
            if (menuFace->child(i)->object() == action)
                face = menuFace->child(i);
        QVERIFY(face);
        QCOMPARE(face->role(), QAccessible::MenuItem);
        QCOMPARE(face->text(QAccessible::Name), QString(name));
        QCOMPARE(face->parent()->object(), menu);
        QAccessibleActionInterface* actions = face->actionInterface();
        QVERIFY(actions);
        const QStringList bindings =
            actions->keyBindingsForAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(bindings.value(0), binding);
        // The command is seen given; what it does (a file dialog) is not the point here.
        QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
        QSignalSpy triggered(action, &QAction::triggered);
        actions->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(triggered.size(), 1);
    }

    void acceleratorTexts_data() {
        QTest::addColumn<QKeySequence>("shortcut");
        QTest::addColumn<QString>("text");
        QTest::newRow("Ctrl+O") << QKeySequence(Qt::CTRL | Qt::Key_O) << "<Control>o";
        QTest::newRow("Ctrl+Shift+S")
            << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S) << "<Control><Shift>s";
        QTest::newRow("Alt+F4") << QKeySequence(Qt::ALT | Qt::Key_F4) << "<Alt>f4";
        QTest::newRow("none") << QKeySequence() << "";
    }
    void acceleratorTexts() {
        QFETCH(QKeySequence, shortcut);
        QFETCH(QString, text);
        QCOMPARE(ShortcutMenuItemAccessible::acceleratorText(shortcut), text);
    }

    // Results that show away from the focus are told as notices: the count after the list
    // changes, a pivot as it is set, "Start" as it appears, the run's end and the backups
    // listed in the restore window.
    void resultsAreTold() {
        Program p;
        p.writeFile(QStringLiteral("c/Docs/a.txt"), "a");
        p.writeFile(QStringLiteral("c/Docs/b.txt"), "b");
        p.makeFolder(QStringLiteral("d/Bak"));
        p.start();
        p.frame->show();
        SpokenNotice& notice = p.frame->notice();
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&notice);
        QCOMPARE(face->role(), QAccessible::Notification);
        QVERIFY(!face->state().focusable);
        // Each sentence as the bus shows it: the notice's name when it was shown.
        ShowCount shows(notice);
        QStringList sentences;
        const auto told = [&] {
            if (shows.count() > sentences.size())
                sentences.append(notice.isVisible() ? face->text(QAccessible::Name)
                                                    : QStringLiteral("(not shown)"));
            return sentences;
        };

        goTo(p, QStringLiteral("c:\\Docs"));
        selectRows(*p.c().File1, {QStringLiteral("a.txt"), QStringLiteral("b.txt")});
        click(p.c().Addfile);
        QCOMPARE(told(), QStringList{"2 files added. Quantity selected is 2"});
        p.c().File1->clearSelection();
        click(p.c().Addfile);
        QCOMPARE(told().constLast(), QStringLiteral("No file added. Quantity selected is 2"));
        clickRow(*p.c().List2, 1);
        click(p.c().ClearSelectedFiles);
        QCOMPARE(told().constLast(), QStringLiteral("1 file removed. Quantity selected is 1"));

        click(p.c().FSelectedCmd);
        click(p.c().PPSCmd);
        QCOMPARE(told().constLast(), QStringLiteral("Source Path Pivot: c:\\Docs"));
        goTo(p, QStringLiteral("d:\\Bak"));
        click(p.c().PPBCmd);
        QCOMPARE(told().constLast(), QStringLiteral("Backup Path Pivot: d:\\Bak. Start is ready"));
        // Set again, "Start" is there already.
        click(p.c().PPBCmd);
        QCOMPARE(told().constLast(), QStringLiteral("Backup Path Pivot: d:\\Bak"));

        click(p.c().StartCmd);
        QCOMPARE(told().constLast(), QStringLiteral("Backup finished: 1 of 1 files copied"));
        QVERIFY(p.exists(QStringLiteral("d/Bak/a.txt.bck")));

        choose(p.c().mnuRestore);
        form8(p).RestoreDir()->setPath(QStringLiteral("d:\\Bak"));
        click(form8(p).RestorePivotBCmd());
        QCOMPARE(told().constLast(), QStringLiteral("Backups below: d:\\Bak. 1 backup found"));
        p.makeFolder(QStringLiteral("d/Empty"));
        form8(p).RestoreDir()->setPath(QStringLiteral("d:\\Empty"));
        click(form8(p).RestorePivotBCmd());
        QCOMPARE(told().constLast(), QStringLiteral("Backups below: d:\\Empty. No backups found"));
        // Every notice is shown anew, so a screen reader speaks it each time.
        const int before = shows.count();
        click(form8(p).RestorePivotBCmd());
        QCOMPARE(shows.count(), before + 1);
    }

    // The sentence at a run's end: how many of how many, and for those left, the first cause.
    void runSummaries_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QList<int>>("outcomes");
        QTest::addColumn<bool>("stopped");
        QTest::addColumn<QString>("sentence");
        const int Copied = int(EntryOutcome::Copied);
        const int Kept = int(EntryOutcome::Kept);
        const int Current = int(EntryOutcome::Current);
        const int Failed = int(EntryOutcome::Failed);
        const int Outside = int(EntryOutcome::OutsidePivot);
        const int NotReached = int(EntryOutcome::NotReached);
        const int Same = int(EntryOutcome::Same);
        const int Backup = int(RunKind::Backup);
        QTest::newRow("all copied") << Backup << QList<int>{Copied, Copied} << false
                                    << "Backup finished: 2 of 2 files copied";
        QTest::newRow("first cause of those left")
            << Backup << QList<int>{Copied, Kept, Failed} << false
            << "Backup finished: 1 of 3 files copied; 2 not copied: a backup stands there and "
               "overwriting is off";
        QTest::newRow("failed") << Backup << QList<int>{Failed, Copied} << false
                                << "Backup finished: 1 of 2 files copied; 1 not copied: disk full";
        QTest::newRow("outside the pivot")
            << Backup << QList<int>{Outside} << false
            << "Backup finished: 0 of 1 files copied; 1 not copied: it lies outside the source "
               "pivot";
        QTest::newRow("unchanged files") << Backup << QList<int>{Current, Copied, Current} << false
                                         << "Backup finished: 1 of 3 files copied, 2 already up "
                                            "to date";
        QTest::newRow("stopped") << Backup << QList<int>{Copied, NotReached} << true
                                 << "Backup stopped: 1 of 2 files copied; 1 not copied: the run "
                                    "was stopped";
        QTest::newRow("empty list")
            << Backup << QList<int>{} << false << "Backup finished: 0 of 0 files copied";
        QTest::newRow("restore") << int(RunKind::Restore) << QList<int>{Copied, Kept} << false
                                 << "Restore finished: 1 of 2 backups restored; 1 not restored: "
                                    "a file stands there and overwriting is off";
        QTest::newRow("check") << int(RunKind::Check) << QList<int>{Same, Failed} << false
                               << "Check finished: 1 of 2 backups the same as their files; 1 not "
                                  "the same: disk full";
    }
    void runSummaries() {
        QFETCH(int, kind);
        QFETCH(QList<int>, outcomes);
        QFETCH(bool, stopped);
        QFETCH(QString, sentence);
        RunReport report;
        report.stopped = stopped;
        for (const int outcome : outcomes)
            report.entries.append(
                {EntryOutcome(outcome), EntryOutcome(outcome) == EntryOutcome::Failed
                                            ? QStringLiteral("disk full")
                                            : QString()});
        QCOMPARE(runSummary(RunKind(kind), report), sentence);
    }
};

QTEST_MAIN(TestSpokenNames)
#include "test_spoken_names.moc"
