/*
 * Checks the frame window that holds the child windows. The tests cover what start-up shows, which
 * menus stand in the frame's bar, and how Start, Restart and the two Exit items reset or end the
 * program. They also cover keyboard access to the menu bar, the title-bar buttons and fixed sizes
 * of each child window, and scrolling the client area to bring a child window into sight,
 * including through the accessibility interfaces. Each test builds its own Program, whose frame
 * stays hidden until start().
 */
#include "ui/child_window.h"
#include "ui/path_details_form.h"
#include "ui_fixture.h"

#include <QAccessible>
#include <QScrollBar>

#include <QEventLoop>
#include <QLabel>
#include <QListView>
#include <QScrollBar>
#include <QTimer>

using namespace tarnwick;
using namespace tarnwick::testing;

// The frame MDIForm1: start-up, its menu bar, "&Restart", "&Start" and the two "E&xit"s.
class TestMainFrame : public QObject {
    Q_OBJECT

private slots:
    void startUpShowsTheMainWindowAlone() {
        Program p;
        // A Program stays hidden until start() is called.
        QVERIFY(p.frame->isHidden());
        p.start();

        // start() shows the frame with Form1 as the only child window shown, an empty list, and
        // Form1's four menus in the bar.
        QCOMPARE(p.frame->windowTitle(), QStringLiteral("Tarnwick Ver 4.6"));
        QVERIFY(p.frame->isVisible());
        QCOMPARE(shownWindows(*p.frame), QStringList{QStringLiteral("Form1")});
        QCOMPARE(p.form1().windowTitle(), QStringLiteral("Main Program"));
        QCOMPARE(p.c().NumlistLabel->text(), QStringLiteral("Quantity selected is 0"));
        QCOMPARE(p.c().List2->model()->rowCount(), 0);
        QVERIFY(p.c().FSelectedCmd->isHidden());
        QVERIFY(p.c().StartCmd->isHidden());
        QCOMPARE(menuBarCaptions(*p.frame), (QStringList{"&File", "&Action", "&Guide", "&About"}));
    }

    void frameMenuStandsInTheBarOnlyWithoutChildWindows() {
        Program p;
        // The frame's own two items stand in the bar only while no child window is shown.
        QCOMPARE(menuBarCaptions(*p.frame), (QStringList{"&Start", "E&xit"}));
        p.start();
        QCOMPARE(menuBarCaptions(*p.frame), (QStringList{"&File", "&Action", "&Guide", "&About"}));

        // The title bar's close control only hides the main window.
        QVERIFY(!p.form1().subWindow()->close());
        QVERIFY(!p.form1().isShown());
        QVERIFY(p.frame->isVisible());
        QCOMPARE(menuBarCaptions(*p.frame), (QStringList{"&Start", "E&xit"}));
    }

    void activeChildWindowsMenusStandInTheBar() {
        Program p;
        p.start();
        // Opening Form7 puts it first among the shown windows and its single Close menu in the
        // bar.
        click(p.c().ListViewCmd);
        QCOMPARE(shownWindows(*p.frame).first(), QStringLiteral("Form7"));
        QCOMPARE(menuBarCaptions(*p.frame), QStringList{QStringLiteral("Close")});

        // The bar's first action is Form7's Close; choosing it leaves Form1 alone and brings
        // Form1's menus back.
        choose(p.frame->menuBar()->actions().first());
        QCOMPARE(shownWindows(*p.frame), QStringList{QStringLiteral("Form1")});
        QCOMPARE(menuBarCaptions(*p.frame), (QStringList{"&File", "&Action", "&Guide", "&About"}));
    }

    void startBringsTheClosedMainWindowBackReset() {
        Program p;
        p.writeFile(QStringLiteral("c/a.txt"), "a");
        p.start();
        selectRows(*p.c().File1, {QStringLiteral("a.txt")});
        click(p.c().Addfile);
        QCOMPARE(p.c().List2->model()->rowCount(), 1);

        // Form1 is hidden with an entry in its list, so the test can see that Start resets it
        // rather than bringing it back unchanged.
        p.form1().subWindow()->close();
        choose(p.frame->mnuStart());

        QVERIFY(p.form1().isShown());
        QCOMPARE(p.frame->windowTitle(), QStringLiteral("Tarnwick Ver 4.6"));
        QCOMPARE(p.c().List2->model()->rowCount(), 0);
        QCOMPARE(p.c().NumlistLabel->text(), QStringLiteral("Quantity selected is 0"));
        QCOMPARE(menuBarCaptions(*p.frame), (QStringList{"&File", "&Action", "&Guide", "&About"}));
    }

    void restartEmptiesSelectionAndLogAndHidesEveryOtherWindow() {
        Program p;
        p.writeFile(QStringLiteral("c/Work/a.txt"), "alpha");
        p.makeFolder(QStringLiteral("d/Bak"));
        p.start();
        goTo(p, QStringLiteral("c:\\Work"));
        selectRows(*p.c().File1, {QStringLiteral("a.txt")});
        click(p.c().Addfile);
        // The second Addfile adds the same file again. Its copy already exists when its turn comes
        // and overwrite is No, so that entry stays in the list and raises the one message counted
        // below.
        click(p.c().Addfile);
        click(p.c().FSelectedCmd);
        click(p.c().PPSCmd);
        goTo(p, QStringLiteral("d:\\Bak"));
        click(p.c().PPBCmd);
        click(p.c().StartCmd);
        QCOMPARE(p.c().NumBCKLbl->text(), QStringLiteral("1"));
        QCOMPARE(p.c().List2->model()->rowCount(), 1);
        // Three more child windows are opened, bringing the shown windows to four.
        click(p.c().ListViewCmd);
        click(p.c().CopiedDCmd);
        choose(p.c().mnuAbout);
        QCOMPARE(shownWindows(*p.frame).size(), 4);

        choose(p.c().mnuRestart);

        QCOMPARE(shownWindows(*p.frame), QStringList{QStringLiteral("Form1")});
        QCOMPARE(p.c().List2->model()->rowCount(), 0);
        QCOMPARE(p.c().BCKList->model()->rowCount(), 0);
        // NumBCKLbl is emptied, not set to 0.
        QCOMPARE(p.c().NumBCKLbl->text(), QString());
        QCOMPARE(p.c().NumlistLabel->text(), QStringLiteral("Quantity selected is 0"));
        QVERIFY(p.messages.messages().size() == 1); // the kept copy of the second entry
        // Nothing on disk is touched by the reset.
        QCOMPARE(p.readFile(QStringLiteral("d/Bak/a.txt.bck")), QByteArray("alpha"));
    }

    void menusAnswerTheirAccessKeys() {
        Program p;
        p.writeFile(QStringLiteral("c/a.txt"), "a");
        p.start();
        // The frame must be the active window for key presses to reach its menu bar.
        QApplication::setActiveWindow(p.frame.get());
        selectRows(*p.c().File1, {QStringLiteral("a.txt")});
        click(p.c().Addfile);
        QCOMPARE(p.c().List2->model()->rowCount(), 1);

        // Alt+F opens the File menu, and R then picks the item with that access key, which empties
        // the list and closes the menu.
        QTest::keyClick(p.frame->menuBar(), Qt::Key_F, Qt::AltModifier);
        QVERIFY(p.c().mnuFile->isVisible());
        QTest::keyClick(p.c().mnuFile, Qt::Key_R);
        QCOMPARE(p.c().List2->model()->rowCount(), 0);
        QVERIFY(!p.c().mnuFile->isVisible());
    }

    // F10, or Alt pressed and released alone, highlights "File" wherever the focus is; the
    // arrow keys go along the bar, to "Action" and to "About", which share their access
    // key, and into the menus; Esc leaves the bar and gives the focus back.
    void menuBarAnswersF10AndAltAlone_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("focused");
        QTest::newRow("F10 in the file list") << int(Qt::Key_F10) << QStringLiteral("File1");
        QTest::newRow("F10 in the path box") << int(Qt::Key_F10) << QStringLiteral("Combo2");
        QTest::newRow("Alt in the file list") << int(Qt::Key_Alt) << QStringLiteral("File1");
    }
    void menuBarAnswersF10AndAltAlone() {
        QFETCH(int, key);
        QFETCH(QString, focused);
        Program p;
        p.start();
        QApplication::setActiveWindow(p.frame.get());
        // Waits until the window system reports the frame active, since the menu bar's key
        // handling depends on it.
        QVERIFY(QTest::qWaitForWindowActive(p.frame.get()));
        auto* control = p.form1().findChild<QWidget*>(focused);
        control->setFocus();
        QTRY_VERIFY(control->hasFocus());
        QMenuBar* bar = p.frame->menuBar();

        // The key goes to whichever widget holds the focus, as a real press would.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QTRY_COMPARE(bar->activeAction(), p.c().mnuFile->menuAction());
        QVERIFY(bar->hasFocus());
        // The bar runs File, Action, Guide, About. Right from File reaches Action, and two Left
        // presses from Action wrap past File to About.
        QTest::keyClick(bar, Qt::Key_Right);
        QCOMPARE(bar->activeAction(), p.c().mnuAct->menuAction());
        QTest::keyClick(bar, Qt::Key_Left);
        QTest::keyClick(bar, Qt::Key_Left);
        QCOMPARE(bar->activeAction(), p.c().mnuAbout);
        // Two Right presses from About wrap to File and then reach Action; Down then opens the
        // Action menu.
        QTest::keyClick(bar, Qt::Key_Right);
        QTest::keyClick(bar, Qt::Key_Right);
        QTest::keyClick(bar, Qt::Key_Down);
        QTRY_VERIFY(p.c().mnuAct->isVisible());
        // The first Escape closes the menu but leaves the bar active. The second leaves the bar
        // and hands the focus back to the control.
        QTest::keyClick(p.c().mnuAct, Qt::Key_Escape);
        QTRY_VERIFY(!p.c().mnuAct->isVisible());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(control->hasFocus());
        QCOMPARE(bar->activeAction(), nullptr);
    }

    void exitOfTheMainWindowEndsTheProgramWithoutWriting_data() {
        QTest::addColumn<bool>("fromFrame");
        QTest::newRow("File menu of Main Program") << false;
        QTest::newRow("frame menu") << true;
    }
    // Both Exit items end the program without writing to the disk or showing a message, and the
    // list keeps its entry.
    void exitOfTheMainWindowEndsTheProgramWithoutWriting() {
        QFETCH(bool, fromFrame);
        Program p;
        p.writeFile(QStringLiteral("c/a.txt"), "a");
        p.start();
        selectRows(*p.c().File1, {QStringLiteral("a.txt")});
        click(p.c().Addfile);
        // For the frame's Exit, Form1 is hidden first so that the frame's menu stands in the bar.
        if (fromFrame)
            p.form1().subWindow()->close();
        // A listing of the scratch folder taken before the exit, compared afterwards to show that
        // nothing was written.
        const QStringList before = QDir(p.path()).entryList(QDir::AllEntries, QDir::Name);

        if (fromFrame) {
            // The frame closes with every child window; the toolkit ends the program once
            // its last window is gone.
            choose(p.frame->mnuMDIExit());
        } else {
            // The main window's "E&xit" also ends the event loop at once.
            QEventLoop loop;
            // The item is chosen from a zero-delay timer so that it runs inside loop.exec();
            // exec() returning 0 shows that the event loop was ended.
            QTimer::singleShot(0, p.frame.get(), [&] { choose(p.c().mnuExit); });
            QCOMPARE(loop.exec(), 0);
        }
        QVERIFY(!p.frame->isVisible());
        QVERIFY(p.messages.messages().isEmpty());
        QCOMPARE(QDir(p.path()).entryList(QDir::AllEntries, QDir::Name), before);
        QCOMPARE(p.c().List2->model()->rowCount(), 1);
    }

    // Each row gives a child window's object name, its title, and whether it has a maximize
    // button. Every window must have a system menu, a minimize button and a close button.
    void childWindowsHaveTheirTitleBarButtonsAndFixedSizes_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("maximize");
        QTest::newRow("Form1") << "Form1"
                               << "Main Program" << true;
        QTest::newRow("Form3") << "Form3"
                               << "About This Program" << false;
        QTest::newRow("Form4") << "Form4"
                               << "Copied File Details" << false;
        QTest::newRow("Form5") << "Form5"
                               << "Manual Guide" << false;
        QTest::newRow("Form6") << "Form6"
                               << "Drag and Drop" << true;
        QTest::newRow("Form7") << "Form7"
                               << "Complete File Path Details" << true;
        QTest::newRow("Form8") << "Form8"
                               << "Restore Backup Files" << false;
    }
    void childWindowsHaveTheirTitleBarButtonsAndFixedSizes() {
        QFETCH(QString, name);
        QFETCH(QString, title);
        QFETCH(bool, maximize);
        Program p;
        p.start();
        QMdiSubWindow* window = nullptr;
        // The sub-window is found by its widget's object name.
        for (QMdiSubWindow* each : p.frame->mdiArea().subWindowList())
            if (each->widget()->objectName() == name)
                window = each;
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), title);
        const Qt::WindowFlags flags = window->windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
        QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QCOMPARE(flags.testFlag(Qt::WindowMaximizeButtonHint), maximize);
        // Equal minimum and maximum sizes, on both the sub-window and its widget, mean the size is
        // fixed.
        QCOMPARE(window->minimumSize(), window->maximumSize());
        QCOMPARE(window->widget()->minimumSize(), window->widget()->maximumSize());
    }

    // A child window at its place can reach past the frame's client area (the About window
    // does); the frame then offers scroll bars that bring every part of it into sight.
    void everyChildWindowCanBeScrolledIntoSight_data() {
        QTest::addColumn<QString>("name");
        for (const char* name : {"Form1", "Form3", "Form4", "Form5", "Form6", "Form7", "Form8"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void everyChildWindowCanBeScrolledIntoSight() {
        QFETCH(QString, name);
        Program p;
        p.start();
        p.frame->show();
        QMdiArea& area = p.frame->mdiArea();
        QMdiSubWindow* window = nullptr;
        for (QMdiSubWindow* each : area.subWindowList())
            if (each->widget()->objectName() == name)
                window = each;
        QVERIFY(window);
        auto* child = qobject_cast<ChildWindow*>(window->widget());
        QVERIFY(child);
        // The window is shown and events are processed so that its geometry and the scroll bars
        // are laid out before they are measured.
        child->showWindow();
        QCoreApplication::processEvents();

        const QSize sight = area.viewport()->size();
        const QRect place = window->geometry();
        // right() and bottom() are the last pixel inside the rectangle, so with a viewport 800
        // wide a window whose right() is 800 already reaches one pixel past it.
        const bool pastRight = place.right() >= sight.width();
        const bool pastBottom = place.bottom() >= sight.height();
        if (name == u"Form3")
            QVERIFY2(pastRight, "the About window no longer reaches past the client area");
        // Each scroll bar shows exactly when the window reaches past that edge.
        QCOMPARE(area.horizontalScrollBar()->isVisible(), pastRight);
        QCOMPARE(area.verticalScrollBar()->isVisible(), pastBottom);

        area.horizontalScrollBar()->setValue(area.horizontalScrollBar()->maximum());
        area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
        const QRect scrolled = window->geometry();
        // The viewport is measured again, since showing scroll bars can shrink it.
        const QSize sightNow = area.viewport()->size();
        // Scrolling moves the window but never resizes it. In a dimension where it fits the
        // viewport, it must then lie wholly inside, for example with left at 0 or more and right
        // below the width.
        QCOMPARE(scrolled.size(), place.size());
        if (scrolled.width() <= sightNow.width())
            QVERIFY2(
                scrolled.left() >= 0 && scrolled.right() < sightNow.width(),
                qPrintable(
                    QStringLiteral("%1 in %2 wide").arg(scrolled.left()).arg(sightNow.width())));
        if (scrolled.height() <= sightNow.height())
            QVERIFY2(
                scrolled.top() >= 0 && scrolled.bottom() < sightNow.height(),
                qPrintable(
                    QStringLiteral("%1 in %2 high").arg(scrolled.top()).arg(sightNow.height())));
    }

    // The frame's scroll bars are on the accessibility bus while they are shown, below the
    // client area as its own children, and scroll the frame as the mouse does.
    void scrollBarsAreOnTheAccessibilityBus() {
        Program p;
        p.start();
        p.frame->show();
        QMdiArea& area = p.frame->mdiArea();
        QAccessibleInterface* client = QAccessible::queryAccessibleInterface(&area);
        QVERIFY(client);
        // The scroll bars below the client's children; consistent turns false where a child
        // is not found back by its index or names another parent.
        bool consistent = true;
        // Collects the scroll bars found one level below the client area's accessible children.
        // Each child is also checked to be found again by its index and to name the area as its
        // parent, which clears consistent if it fails.
        const auto barsOnTheBus = [&] {
            QList<QAccessibleInterface*> bars;
            for (int i = 0; i < client->childCount(); ++i) {
                QAccessibleInterface* child = client->child(i);
                if (!child || client->indexOfChild(child) != i ||
                    child->parent()->object() != &area) {
                    consistent = false;
                    continue;
                }
                for (int k = 0; k < child->childCount(); ++k) {
                    if (child->child(k)->role() == QAccessible::ScrollBar)
                        bars.append(child->child(k));
                }
            }
            return bars;
        };
        // While no window reaches past the area, no scroll bar is shown and none is on the bus.
        QVERIFY(!area.horizontalScrollBar()->isVisible());
        QCOMPARE(barsOnTheBus().size(), 0);

        // The About window at its place reaches past the client area's right edge.
        for (QMdiSubWindow* each : area.subWindowList()) {
            if (each->widget()->objectName() == u"Form3")
                qobject_cast<ChildWindow*>(each->widget())->showWindow();
        }
        // Events are processed so that the area lays out its scroll bars before they are looked
        // for.
        QCoreApplication::processEvents();
        QVERIFY(area.horizontalScrollBar()->isVisible());
        const QList<QAccessibleInterface*> bars = barsOnTheBus();
        QAccessibleInterface* horizontal = nullptr;
        for (QAccessibleInterface* bar : bars) {
            if (bar->object() == area.horizontalScrollBar())
                horizontal = bar;
        }
        QVERIFY2(horizontal, "the horizontal scroll bar is not on the bus");
        QVERIFY(consistent);
        QVERIFY(horizontal->valueInterface());
        // Setting the value through the accessible value interface moves the real scroll bar to
        // its maximum, just as dragging it would.
        horizontal->valueInterface()->setCurrentValue(area.horizontalScrollBar()->maximum());
        QCOMPARE(area.horizontalScrollBar()->value(), area.horizontalScrollBar()->maximum());
    }
};

// The test class is declared in this .cpp with Q_OBJECT, so its moc output is included here.
QTEST_MAIN(TestMainFrame)
#include "test_main_frame.moc"
