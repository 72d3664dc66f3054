/*
 * Checks the main form, Form1, against its design using a fresh Program fixture in each test:
 * control places in twips converted to pixels, window sizes, captions, fonts, colours and frames,
 * accessible names, the menu bar tree, the Tab cycle in two phases, and that Enter presses no push
 * button. Each `_data` slot adds rows that its test of the same name reads with QFETCH, one run
 * per row. Tests that need the ready phase write c/a.txt, start the program, select that row in
 * File1, then click Addfile, FSelectedCmd and PPBCmd in that order. The placement and size checks
 * skip unless the screen is at 96 dots per inch.
 */
#include "ui_fixture.h"

#include <QCheckBox>
#include <QMenu>
#include <QScreen>

using namespace tarnwick;
using namespace tarnwick::testing;

// The main window as designed: places and sizes, captions, fonts, colours, names, the tab
// order and the menu tree.
class TestMainFormLayout : public QObject {
    Q_OBJECT

    static QWidget* control(const Program& p, const QString& name) {
        // findChild searches every level below Form1, so options inside Frame1 and Frame2 are
        // found too; a name that matches nothing gives null, which each caller checks with
        // QVERIFY.
        return p.form1().findChild<QWidget*>(name);
    }

    // The names of the controls that Tab visits from the focused one, until it comes back.
    static QStringList tabCycle(const Program& p, QWidget* first) {
        // TabFocusReason makes this focus look like one reached by Tab, so the cycle starts the
        // way a keyboard user would meet it.
        first->setFocus(Qt::TabFocusReason);
        QStringList names{first->objectName()};
        // Sixty presses bound the walk: a cycle that never comes back to the first control still
        // ends, with 61 names, and the caller's comparison then fails instead of hanging.
        for (int i = 0; i < 60; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* focus = QApplication::focusWidget();
            // An editable combo box hands its focus to its text field.
            while (focus && focus->objectName().isEmpty() && focus->parentWidget())
                focus = focus->parentWidget();
            // The comparison comes after climbing to a named ancestor, so coming back through a
            // combo box's inner text field still counts as a return to the combo box.
            if (focus == first)
                return names;
            // "(none)" records a press after which no widget holds the focus, so the list shows
            // where the cycle broke.
            names.append(focus ? focus->objectName() : QStringLiteral("(none)"));
        }
        Q_UNUSED(p);
        return names;
    }

private slots:
    void controlsStandAtTheirDesignPlaces_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("twips");
        // Each row's tag is the control name, so a failing row names the control, and the
        // rectangle is kept in twips until the test converts it.
        const auto row = [](const char* name, const char* parent, int l, int t, int w, int h) {
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(parent)
                                << QRect(l, t, w, h);
        };
        // Worked example: FSelectedCmd at 2520, 2280, size 855 by 495 twips becomes 168, 152, 57
        // by 33 pixels at 15 twips a pixel.
        row("FSelectedCmd", "Form1", 2520, 2280, 855, 495);
        row("Addfile", "Form1", 2520, 720, 1815, 375);
        row("Drive1", "Form1", 0, 720, 2415, 315);
        row("Dir1", "Form1", 0, 1080, 2415, 2790);
        row("File1", "Form1", 0, 3840, 2445, 2430);
        row("Combo2", "Form1", 0, 360, 3840, 315);
        row("GoCmd", "Form1", 3840, 360, 420, 330);
        row("InputFilepath", "Form1", 0, 120, 1575, 255);
        row("List2", "Form1", 2520, 3840, 2895, 2400);
        row("Clearfile", "Form1", 2520, 1485, 1815, 375);
        row("NumlistLabel", "Form1", 2520, 3360, 2535, 255);
        row("Frame1", "Form1", 4440, 0, 1695, 615);
        row("Option1", "Frame1", 960, 240, 615, 255);
        row("Option2", "Frame1", 120, 240, 615, 255);
        row("ClearSelectedFiles", "Form1", 2520, 1882, 1815, 375);
        row("ComboExtFile", "Form1", 7320, 0, 975, 315);
        row("LabelExtFile", "Form1", 6240, 0, 855, 735);
        row("BackCmd", "Form1", 3480, 2280, 855, 495);
        row("StartCmd", "Form1", 2520, 2880, 1815, 375);
        row("PPSCmd", "Form1", 4440, 1440, 735, 735);
        row("PPBCmd", "Form1", 4440, 2520, 735, 720);
        row("PPSLabel", "Form1", 5280, 1440, 3135, 1095);
        row("PPBLabel", "Form1", 5280, 2520, 3135, 1095);
        row("BCKList", "Form1", 5520, 4440, 2895, 1815);
        row("BCKLabel", "Form1", 5520, 3720, 1815, 255);
        row("NumBCKLbl", "Form1", 5520, 4080, 495, 255);
        row("Frame2", "Form1", 4440, 720, 3195, 615);
        row("OvwrY", "Frame2", 960, 240, 615, 255);
        row("OvwrN", "Frame2", 120, 240, 615, 255);
        row("OvwrC", "Frame2", 1800, 240, 1275, 255);
        row("VerifyChk", "Form1", 7110, 405, 1350, 255);
        row("CopiedDCmd", "Form1", 7560, 3720, 855, 615);
        row("Label1", "Form1", 2520, 3600, 1455, 255);
        row("ListViewCmd", "Form1", 2520, 1100, 1815, 375);
    }
    void controlsStandAtTheirDesignPlaces() {
        QFETCH(QString, name);
        QFETCH(QString, parent);
        QFETCH(QRect, twips);
        Program p;
        const QScreen* screen = p.form1().screen();
        // Both axes must be at 96 dots per inch, since the expected pixels assume exactly 15 twips
        // each way.
        if (screen->logicalDotsPerInchX() != 96 || screen->logicalDotsPerInchY() != 96)
            QSKIP("the design places are checked at 96 dots per inch (15 twips a pixel)");
        QWidget* widget = control(p, name);
        QVERIFY(widget);
        // The parent is checked by name, so Option1 must sit inside Frame1 and its rectangle is
        // relative to that frame, not to Form1.
        QCOMPARE(widget->parentWidget()->objectName(), parent);
        // Rounds to the nearest pixel by adding a half before truncation: ClearSelectedFiles' top
        // of 1882 gives 125.47, plus 0.5 is 125.97, so 125; 1100 gives 73.33, so 73.
        const auto px = [](int t) { return int(t / 15.0 + 0.5); };
        QCOMPARE(widget->geometry(),
                 QRect(px(twips.x()), px(twips.y()), px(twips.width()), px(twips.height())));
        // Only direct children of Form1 must lie inside the form's own rectangle; for controls
        // inside a frame the second operand makes the check pass.
        QVERIFY(QRect(QPoint(0, 0), p.form1().size()).contains(widget->geometry()) ||
                parent != QStringLiteral("Form1"));
    }

    void windowHasItsDesignSize() {
        Program p;
        const QScreen* screen = p.form1().screen();
        if (screen->logicalDotsPerInchX() != 96 || screen->logicalDotsPerInchY() != 96)
            QSKIP("the design sizes are checked at 96 dots per inch (15 twips a pixel)");
        // The sizes are read after start, so they are the ones the running program shows.
        p.start();
        QCOMPARE(p.form1().size(), QSize(564, 421));
        // Equal minimum and maximum sizes mean the form cannot be resized.
        QCOMPARE(p.form1().minimumSize(), p.form1().maximumSize());
        QCOMPARE(p.frame->mdiArea().size(), QSize(650, 497));
    }

    void captionsAtDesign_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        const QList<std::pair<const char*, const char*>> captions = {
            {"FSelectedCmd", "Files Selected"},
            {"Addfile", "Add to File List"},
            {"GoCmd", "Go"},
            {"InputFilepath", "Customized File Path "},
            {"Clearfile", "Clear Entire File List"},
            {"Frame1", "Add File Extension ?"},
            {"Option1", "Yes"},
            {"Option2", "No"},
            {"ClearSelectedFiles", "Clear Selected File List"},
            {"BackCmd", "Reselect Files"},
            {"StartCmd", "Start"},
            {"PPSCmd", "Source Path Pivot"},
            {"PPBCmd", "Backup Path Pivot"},
            {"Frame2", "Overwrite Files?"},
            {"OvwrY", "Yes"},
            {"OvwrN", "No"},
            {"OvwrC", "If Changed"},
            {"VerifyChk", "Verify Copies"},
            {"CopiedDCmd", "Copied Details"},
            {"Label1", "Selected File Box"},
            {"ListViewCmd", "View Path Details"},
        };
        for (const auto& [name, caption] : captions)
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(caption);
    }
    void captionsAtDesign() {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        Program p;
        QWidget* widget = control(p, name);
        QVERIFY(widget);
        // Buttons of every kind are matched by their text, labels by their text and frames by
        // their group box title; any other type has no caption and fails the row.
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            QCOMPARE(button->text(), caption);
        else if (auto* label = qobject_cast<QLabel*>(widget))
            QCOMPARE(label->text(), caption);
        else if (auto* frame = qobject_cast<QGroupBox*>(widget))
            QCOMPARE(frame->title(), caption);
        else
            QFAIL("no caption");
    }

    // Each option button shows its whole caption beside its indicator, and none covers
    // another of its frame, so that a click lands on the option it is aimed at.
    void optionButtonsShowTheirWholeCaptions() {
        Program p;
        // The five are Option1, Option2, OvwrY, OvwrN and OvwrC, the option rows of the placement
        // table.
        const QList<OptionButton*> options = p.form1().findChildren<OptionButton*>();
        QCOMPARE(options.size(), 5);
        for (const OptionButton* option : options) {
            // A size hint no wider than the button means its caption is not clipped; the object
            // name in the message tells which button failed.
            QVERIFY2(option->sizeHint().width() <= option->width(),
                     qPrintable(option->objectName()));
            QVERIFY(option->parentWidget()->rect().contains(option->geometry()));
            // Only options of the same frame are compared, since options in different frames have
            // separate coordinate spaces.
            for (const OptionButton* other : options)
                QVERIFY(other == option || other->parentWidget() != option->parentWidget() ||
                        !other->geometry().intersects(option->geometry()));
        }
    }

    // "Verify Copies" shows its whole caption in the corner above the overwrite choice, and
    // covers no control of the ready phase, so that a click on either lands where aimed.
    void verifyBoxShowsItsWholeCaption() {
        Program p;
        // One file is enough to reach the ready phase, where VerifyChk is shown.
        p.writeFile(QStringLiteral("c/a.txt"), "a");
        p.start();
        selectRows(*p.c().File1, {QStringLiteral("a.txt")});
        click(p.c().Addfile);
        click(p.c().FSelectedCmd);
        click(p.c().PPBCmd);
        const QWidget* verify = p.c().VerifyChk;
        QVERIFY(verify->isVisibleTo(&p.form1()));
        QVERIFY(verify->sizeHint().width() <= verify->width());
        QVERIFY(p.form1().rect().contains(verify->geometry()));
        // Only direct children of Form1 are compared, so a frame is checked as a whole rather than
        // each of its options.
        for (const QWidget* other : p.form1().findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (other != verify && hasDesignName(*other) && other->isVisibleTo(&p.form1()))
                QVERIFY2(!other->geometry().intersects(verify->geometry()),
                         qPrintable(other->objectName()));
    }

    void fontsColoursAndBorders() {
        Program p;
        // The form itself is at 12 points, while every named control below is set to 8.25 points,
        // or 9.75 bold for StartCmd.
        QCOMPARE(p.form1().font().pointSizeF(), 12.0);
        const QList<QWidget*> controls = p.form1().findChildren<QWidget*>();
        int named = 0;
        for (QWidget* widget : controls) {
            // Menus are skipped, so they do not count toward the total.
            if (!hasDesignName(*widget) || qobject_cast<QMenu*>(widget))
                continue;
            ++named;
            const bool start = widget->objectName() == QStringLiteral("StartCmd");
            QCOMPARE(widget->font().pointSizeF(), start ? 9.75 : 8.25);
            QCOMPARE(widget->font().bold(), start);
        }
        // 34 is the number of rows in the placement table, so each placed control carries the
        // expected font.
        QCOMPARE(named, 34);
        // QFontInfo reads the font actually resolved, so this holds only if a bold face is really
        // in use, not just requested.
        QCOMPARE(QFontInfo(p.c().StartCmd->font()).bold(), true);
        QCOMPARE(p.c().Label1->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        // List2's background is compared with Drive1's highlighted-text colour from the palette
        // rather than with a fixed colour.
        QCOMPARE(p.c().List2->palette().color(QPalette::Base),
                 p.c().Drive1->palette().color(QPalette::HighlightedText));
        QCOMPARE(p.c().PPSLabel->frameShape(), QFrame::Box);
        QCOMPARE(p.c().PPBLabel->frameShape(), QFrame::Box);
        QCOMPARE(p.c().NumlistLabel->frameShape(), QFrame::NoFrame);
    }

    // Design names are object names; a control with a caption is heard by its caption (what
    // the others are heard by is in test_spoken_names).
    void namesForAccessibility() {
        Program p;
        for (QWidget* widget : p.form1().findChildren<QWidget*>()) {
            if (!hasDesignName(*widget))
                continue;
            const bool captioned = qobject_cast<QAbstractButton*>(widget) ||
                                   qobject_cast<QLabel*>(widget) ||
                                   qobject_cast<QGroupBox*>(widget) || qobject_cast<QMenu*>(widget);
            // An empty accessible name lets the caption be what is heard, instead of a name set
            // separately.
            if (captioned)
                QCOMPARE(widget->accessibleName(), QString());
        }
        QCOMPARE(p.frame->objectName(), QStringLiteral("MDIForm1"));
        QCOMPARE(p.form1().objectName(), QStringLiteral("Form1"));
    }

    void menuTree() {
        Program p;
        p.start();
        QStringList tree;
        // The menu bar is flattened into lines of "name=text"; items are indented by two spaces,
        // separators become "----", and any shortcut follows in portable text form.
        for (QAction* top : p.frame->menuBar()->actions()) {
            tree.append(top->objectName() + u'=' + top->text());
            if (QMenu* menu = top->menu())
                for (QAction* item : menu->actions()) {
                    // No menu item may be checkable, so every item acts as a command.
                    QVERIFY(!item->isCheckable());
                    if (item->isSeparator()) {
                        tree.append(QStringLiteral("  ----"));
                        continue;
                    }
                    QString line = QStringLiteral("  ") + item->objectName() + u'=' + item->text();
                    if (!item->shortcut().isEmpty())
                        line += u' ' + item->shortcut().toString(QKeySequence::PortableText);
                    tree.append(line);
                }
        }
        QCOMPARE(tree, (QStringList{
                           "mnuFile=&File",
                           "  mnuOpenJob=&Open Job\u2026 Ctrl+O",
                           "  mnuSaveJob=&Save Job\u2026 Ctrl+S",
                           "  mnuSchedule=Sche&dule Job\u2026 Ctrl+D",
                           "  ----",
                           "  mnuRestart=&Restart",
                           "  mnuExit=E&xit",
                           "mnuAct=&Action",
                           "  mnuAFL=Add to File List",
                           "  mnuCSL=Clear &Selected List",
                           "  mnuEFL=Clear &Entire File List",
                           "  mnuRestore=Restore from &Backup\u2026",
                           "  mnuCheck=&Check Backups",
                           "mnuGuide=&Guide",
                           "  mnuMSlc=&Manual Selection",
                           "  mnuDrag=&Drag-Drop",
                           "mnuAbout=&About",
                       }));
    }

    void tabOrderInTheSelectionPhase() {
        Program p;
        p.start();
        // The frame is made the active window so that setFocus takes effect and focusWidget
        // reports the control that Tab reaches.
        QApplication::setActiveWindow(p.frame.get());
        // In this phase the cycle starts at Addfile and must return to it after twelve stops.
        QCOMPARE(tabCycle(p, p.c().Addfile),
                 (QStringList{"Addfile", "Drive1", "Dir1", "File1", "Combo2", "GoCmd", "List2",
                              "Clearfile", "ClearSelectedFiles", "BCKList", "CopiedDCmd",
                              "ListViewCmd"}));
    }

    void tabOrderInTheReadyPhase_data() {
        QTest::addColumn<QString>("overwrite");
        // One row per overwrite choice that is clicked; the tag is the option's caption and the
        // value its object name.
        QTest::newRow("No") << "OvwrN";
        QTest::newRow("If Changed") << "OvwrC";
    }
    void tabOrderInTheReadyPhase() {
        QFETCH(QString, overwrite);
        Program p;
        p.writeFile(QStringLiteral("c/a.txt"), "a");
        p.start();
        QApplication::setActiveWindow(p.frame.get());
        selectRows(*p.c().File1, {QStringLiteral("a.txt")});
        click(p.c().Addfile);
        click(p.c().FSelectedCmd);
        click(p.c().PPBCmd);
        // The chosen overwrite option is clicked so that it is the option of Frame2 that takes the
        // focus in the cycle.
        click(qobject_cast<QAbstractButton*>(control(p, overwrite)));
        // Of each group of option buttons only the chosen one takes the focus.
        QCOMPARE(tabCycle(p, p.c().FSelectedCmd),
                 (QStringList{"FSelectedCmd", "Drive1", "Dir1", "Combo2", "GoCmd", "Option1",
                              "ComboExtFile", "BackCmd", "StartCmd", "PPSCmd", "PPBCmd", "BCKList",
                              overwrite, "VerifyChk", "CopiedDCmd", "ListViewCmd"}));
    }

    void noButtonTakesEnterOfTheWindow() {
        Program p;
        p.writeFile(QStringLiteral("c/a.txt"), "a");
        p.start();
        QApplication::setActiveWindow(p.frame.get());
        selectRows(*p.c().File1, {QStringLiteral("a.txt")});
        // A file row is selected first, so a Return that reached Addfile would put a row into
        // List2.
        p.c().Combo2->setFocus();
        QTest::keyClick(p.c().Combo2->lineEdit(), Qt::Key_Return);
        // Escape follows so that a cancel button, if any, would also have had its chance to act.
        QTest::keyClick(p.c().Combo2->lineEdit(), Qt::Key_Escape);
        // List2 staying empty shows that Return in the combo box pressed no button.
        QCOMPARE(p.c().List2->model()->rowCount(), 0);
        for (QPushButton* button : p.form1().findChildren<QPushButton*>()) {
            // Neither flag may be set on any push button, since either would let Enter press it
            // from elsewhere in the window.
            QVERIFY(!button->isDefault());
            QVERIFY(!button->autoDefault());
        }
    }
};

// QTEST_MAIN creates the application and runs each private slot as a test; the moc include is
// needed because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestMainFormLayout)
#include "test_main_form_layout.moc"
