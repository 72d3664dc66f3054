#include "ui_fixture.h"

#include <QAccessible>
#include <QSignalSpy>

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {

// The ways a user reaches a choice: the mouse, the keyboard, and a screen reader or an
// automation tool through the accessibility interface; and the program itself.
void runAccessibleAction(QWidget* widget, const QString& action) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(face && face->actionInterface());
    QVERIFY2(face->actionInterface()->actionNames().contains(action), qPrintable(action));
    face->actionInterface()->doAction(action);
    finishRuns();
}

// A screen reader picks an item of a drop-down list by toggling it in the box's item list.
void toggleAccessibleItem(QComboBox* box, int row) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(box);
    QVERIFY(face && face->childCount() == 1);
    QAccessibleInterface* list = face->child(0);
    QVERIFY(list && row < list->childCount());
    QAccessibleInterface* item = list->child(row);
    QCOMPARE(item->text(QAccessible::Name), box->itemText(row));
    QVERIFY(item->actionInterface());
    item->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
}

// Chooses an option button in one way; partner is the chosen button of its group, where
// the focus stands for the arrow keys.
void chooseOption(OptionButton* option, OptionButton* partner, const QString& way) {
    if (way == u"mouse") {
        QTest::mouseClick(option, Qt::LeftButton);
    } else if (way == u"space bar") {
        option->setFocus();
        QTest::keyClick(option, Qt::Key_Space);
    } else if (way == u"arrow key") {
        // Along the row, each button passed on the way being chosen in turn.
        partner->setFocus();
        QCOMPARE(QApplication::focusWidget(), partner);
        const Qt::Key key = option->x() > partner->x() ? Qt::Key_Right : Qt::Key_Left;
        const QList<OptionButton*> row = option->parentWidget()->findChildren<OptionButton*>();
        for (qsizetype step = 0; step < row.size() && QApplication::focusWidget() != option; ++step)
            QTest::keyClick(QApplication::focusWidget(), key);
        QCOMPARE(QApplication::focusWidget(), option);
    } else if (way == u"accessible toggle") {
        runAccessibleAction(option, QAccessibleActionInterface::toggleAction());
    } else if (way == u"program") {
        option->setChecked(true);
    } else {
        QFAIL(qPrintable(QStringLiteral("unknown way ") + way));
    }
}

// Picks an item of a drop-down list in one way.
void pickItem(QComboBox* box, int row, const QString& way) {
    if (way == u"mouse in the list") {
        box->showPopup();
        QAbstractItemView* list = box->view();
        QTRY_VERIFY(list->isVisible());
        // A release right after the list opened belongs to the press that opened it.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        const QPoint at(list->viewport()->width() / 2,
                        list->visualRect(list->model()->index(row, 0)).center().y());
        QTest::mouseMove(list->viewport(), at);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    } else if (way == u"keys in the list") {
        box->setFocus();
        box->showPopup();
        QAbstractItemView* list = box->view();
        QTRY_VERIFY(list->isVisible());
        list->setCurrentIndex(list->model()->index(0, 0));
        for (int i = 0; i < row; ++i)
            QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Return);
    } else if (way == u"accessible press") {
        // The box's own action opens its list, where the item is taken with the Enter key.
        runAccessibleAction(box, QAccessibleActionInterface::pressAction());
        QAbstractItemView* list = box->view();
        QTRY_VERIFY(list->isVisible());
        list->setCurrentIndex(list->model()->index(row, 0));
        QTest::keyClick(list, Qt::Key_Return);
    } else if (way == u"arrow keys") {
        box->setFocus();
        const int steps = row - box->currentIndex();
        for (int i = 0; i < std::abs(steps); ++i)
            QTest::keyClick(box, steps > 0 ? Qt::Key_Down : Qt::Key_Up);
    } else if (way == u"typing") {
        // A blank would open the list.
        box->setFocus();
        QTest::keyClicks(box, box->itemText(row).section(u' ', 0, 0));
    } else if (way == u"accessible item") {
        toggleAccessibleItem(box, row);
    } else if (way == u"program") {
        box->setCurrentIndex(row);
    } else {
        QFAIL(qPrintable(QStringLiteral("unknown way ") + way));
    }
    QTRY_VERIFY(!box->view()->isVisible());
}

} // namespace

// Every way of choosing an option button or an item of a drop-down list runs the same
// handler once: the option buttons, the extension box and the drive box.
class TestWaysOfChoosing : public QObject {
    Q_OBJECT

    static QStringList optionWays() {
        return {"mouse", "space bar", "arrow key", "accessible toggle", "program"};
    }
    static QStringList pickWays() {
        return {"mouse in the list", "keys in the list", "accessible press", "arrow keys", "typing",
                "accessible item",   "program"};
    }

    // The window of the program in its options phase, with one file selected.
    static void toOptionsPhase(Program& p) {
        p.writeFile(QStringLiteral("c/Src/a.txt"), "payload");
        p.makeFolder(QStringLiteral("d/Bak"));
        p.start();
        p.frame->show();
        QApplication::setActiveWindow(p.frame.get());
        goTo(p, QStringLiteral("c:\\Src"));
        selectRows(*p.c().File1, {QStringLiteral("a.txt")});
        click(p.c().Addfile);
        click(p.c().FSelectedCmd);
    }

private slots:
    void optionButtonReportsEachChoiceOnce_data() {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("chosenBefore");
        for (const QString& way : optionWays())
            QTest::addRow("%s", qPrintable(way)) << way << false;
        // A click on the chosen button is a choice again; a toggle of it changes nothing (a
        // chosen option cannot be cleared but by choosing another).
        for (const char* way : {"mouse", "space bar"})
            QTest::addRow("%s, already chosen", way) << QString::fromLatin1(way) << true;
        QTest::addRow("accessible toggle, already chosen") << "accessible toggle" << true;
    }
    void optionButtonReportsEachChoiceOnce() {
        QFETCH(QString, way);
        QFETCH(bool, chosenBefore);
        QWidget window;
        QGroupBox group(&window);
        auto* no = new OptionButton(QStringLiteral("No"), &group);
        auto* yes = new OptionButton(QStringLiteral("Yes"), &group);
        no->setGeometry(8, 20, 60, 20);
        yes->setGeometry(80, 20, 60, 20);
        (chosenBefore ? yes : no)->setChecked(true);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QSignalSpy yesChosen(yes, &OptionButton::chosen);
        QSignalSpy noChosen(no, &OptionButton::chosen);

        chooseOption(yes, no, way);

        QVERIFY(yes->isChecked());
        QVERIFY(!no->isChecked());
        const bool toggledChosen = chosenBefore && way == u"accessible toggle";
        QCOMPARE(yesChosen.count(), toggledChosen ? 0 : 1);
        QCOMPARE(noChosen.count(), 0);
    }

    void pickBoxReportsEachPickOnce_data() {
        QTest::addColumn<QString>("way");
        QTest::addColumn<int>("shownBefore");
        QTest::addColumn<int>("picks"); // how many times the item is reported picked
        // Each arrow key and each typed letter that moves to another item is a pick: the keys
        // start from the item before.
        for (const QString& way : pickWays())
            QTest::addRow("%s", qPrintable(way)) << way << 1 << 1;
        // The item shown, picked again, is a pick again; the program setting the item shown
        // again changes nothing.
        for (const char* way : {"mouse in the list", "keys in the list", "accessible item"})
            QTest::addRow("%s, item shown", way) << QString::fromLatin1(way) << 2 << 1;
        QTest::addRow("accessible item twice") << "accessible item twice" << 0 << 2;
        QTest::addRow("program, item shown") << "program" << 2 << 0;
    }
    void pickBoxReportsEachPickOnce() {
        QFETCH(QString, way);
        QFETCH(int, shownBefore);
        QFETCH(int, picks);
        QWidget window;
        auto* box = new PickComboBox(&window);
        box->setGeometry(10, 10, 120, 24);
        {
            const QSignalBlocker filling(box);
            box->addItems(
                {QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("gamma")});
            box->setCurrentIndex(shownBefore);
        }
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QSignalSpy picked(box, &PickComboBox::picked);

        if (way == u"accessible item twice") {
            toggleAccessibleItem(box, 2);
            toggleAccessibleItem(box, 2);
        } else {
            pickItem(box, 2, way);
        }
        QCoreApplication::processEvents();

        QCOMPARE(box->currentIndex(), 2);
        QCOMPARE(picked.count(), picks);
        for (const QList<QVariant>& pick : picked)
            QCOMPARE(pick.at(0).toInt(), 2);

        // Emptying the box is no pick.
        box->clear();
        QCOMPARE(picked.count(), picks);
    }

    // The options of the main window: the window and the backup state follow the choice,
    // however it was made.
    void optionsFollowEveryWay_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("way");
        for (const QString& way : optionWays()) {
            for (const char* control : {"Option2", "OvwrY", "Option1 after No", "OvwrN after Yes",
                                        "OvwrC", "OvwrY after If Changed"})
                QTest::addRow("%s by %s", control, qPrintable(way)) << control << way;
        }
    }
    void optionsFollowEveryWay() {
        QFETCH(QString, control);
        QFETCH(QString, way);
        Program p;
        toOptionsPhase(p);
        const MainFormControls& c = p.c();
        QCOMPARE(p.state().BackupExtension, QStringLiteral(".bck"));
        QCOMPARE(p.state().OverwriteFiles, OverwriteChoice::No);

        if (control == u"Option2") {
            chooseOption(c.Option2, c.Option1, way);
            QCOMPARE(p.state().BackupExtension, QString());
            QVERIFY(!c.ComboExtFile->isVisibleTo(&p.form1()));
            QVERIFY(!c.LabelExtFile->isVisibleTo(&p.form1()));
        } else if (control == u"Option1 after No") {
            click(c.Option2);
            chooseOption(c.Option1, c.Option2, way);
            QCOMPARE(p.state().BackupExtension, QStringLiteral(".bck"));
            QVERIFY(c.ComboExtFile->isVisibleTo(&p.form1()));
            QCOMPARE(c.LabelExtFile->text(), QStringLiteral("Backup File\nExtension \n\".bck\""));
        } else if (control == u"OvwrY") {
            chooseOption(c.OvwrY, c.OvwrN, way);
            QCOMPARE(p.state().OverwriteFiles, OverwriteChoice::Yes);
        } else if (control == u"OvwrC") {
            chooseOption(c.OvwrC, c.OvwrN, way);
            QCOMPARE(p.state().OverwriteFiles, OverwriteChoice::IfChanged);
            QVERIFY(!c.OvwrN->isChecked() && !c.OvwrY->isChecked());
        } else if (control == u"OvwrY after If Changed") {
            click(c.OvwrC);
            chooseOption(c.OvwrY, c.OvwrC, way);
            QCOMPARE(p.state().OverwriteFiles, OverwriteChoice::Yes);
            QVERIFY(!c.OvwrC->isChecked());
        } else {
            click(c.OvwrY);
            chooseOption(c.OvwrN, c.OvwrY, way);
            QCOMPARE(p.state().OverwriteFiles, OverwriteChoice::No);
        }
    }

    // "No" chosen and "Start" pressed through the accessibility interface: the run appends
    // no extension.
    void runFollowsAnAccessibleChoice() {
        Program p;
        toOptionsPhase(p);
        runAccessibleAction(p.c().Option2, QAccessibleActionInterface::toggleAction());
        goTo(p, QStringLiteral("c:\\Src"));
        click(p.c().PPSCmd);
        goTo(p, QStringLiteral("d:\\Bak"));
        click(p.c().PPBCmd);
        runAccessibleAction(p.c().StartCmd, QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(QDir(p.path(QStringLiteral("d/Bak"))).entryList(QDir::Files),
                     QStringList{"a.txt"});
    }

    // The extension box: every way of picking sets the extension, also the item still shown
    // after "Yes" has put ".bck" back.
    void extensionFollowsEveryWay_data() {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("pickedBefore");
        for (const QString& way : pickWays())
            QTest::addRow("%s", qPrintable(way)) << way << false;
        for (const char* way : {"mouse in the list", "keys in the list", "accessible item"})
            QTest::addRow("%s, the item shown after Yes", way) << QString::fromLatin1(way) << true;
    }
    void extensionFollowsEveryWay() {
        QFETCH(QString, way);
        QFETCH(bool, pickedBefore);
        Program p;
        toOptionsPhase(p);
        const MainFormControls& c = p.c();
        const int bcp = c.ComboExtFile->findText(QStringLiteral(".bcp"));
        if (pickedBefore) {
            pickItem(c.ComboExtFile, bcp, QStringLiteral("arrow keys"));
            QCOMPARE(p.state().BackupExtension, QStringLiteral(".bcp"));
            click(c.Option1);
            QCOMPARE(p.state().BackupExtension, QStringLiteral(".bck"));
            QCOMPARE(c.ComboExtFile->currentText(), QStringLiteral(".bcp"));
        }

        pickItem(c.ComboExtFile, bcp, way);

        QCOMPARE(c.ComboExtFile->currentText(), QStringLiteral(".bcp"));
        QCOMPARE(p.state().BackupExtension, QStringLiteral(".bcp"));
        QCOMPARE(c.LabelExtFile->text(), QStringLiteral("Backup File\nExtension \n\".bcp\""));
    }

    // The drive box: every way of picking a drive opens it in the folder tree; a drive that
    // is not ready is refused, whichever way it was picked, and the box shows the drive of
    // the open folder again.
    void driveBoxFollowsEveryWay_data() {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("drive");
        for (const QString& way : pickWays()) {
            QTest::addRow("%s, ready", qPrintable(way)) << way << "d";
            QTest::addRow("%s, not ready", qPrintable(way)) << way << "e";
        }
    }
    void driveBoxFollowsEveryWay() {
        QFETCH(QString, way);
        QFETCH(QString, drive);
        const bool ready = drive == u"d";
        Program p;
        p.start();
        p.frame->show();
        QApplication::setActiveWindow(p.frame.get());
        DriveListBox* box = p.c().Drive1;
        const QString before = ready ? QStringLiteral("c:\\") : QStringLiteral("d:\\");
        QVERIFY(box->setDrive(before));
        QCOMPARE(p.c().Dir1->path(), before);

        pickItem(box, box->findData(QVariant(drive.front())), way);
        QCoreApplication::processEvents();

        const QString after = ready ? QStringLiteral("d:\\") : before;
        QCOMPARE(p.c().Dir1->path(), after);
        QCOMPARE(box->drive(), after.front());
        QCOMPARE(box->currentIndex(), box->findData(QVariant(after.front())));
        QCOMPARE(p.messages.messages().size(), 0);
    }
};

QTEST_MAIN(TestWaysOfChoosing)
#include "test_ways_of_choosing.moc"
