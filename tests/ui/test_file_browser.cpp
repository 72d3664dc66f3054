/*
 * Checks the main window's file browser through the Program fixture. Each slot writes a few files
 * on c: and d:, starts the program and works Drive1, Dir1, File1 and the Combo2 path box with Go,
 * then compares where the browser stands as a Place. placeOf gathers the four parts of that place
 * in one value, and the toString overload lets QCOMPARE print a Place that does not match.
 * AccessibilitySpy records the focus events heard while the drive box or Go moves the browser.
 */
#include "tests/support/accessibility_spy.h"
#include "ui_fixture.h"

using namespace tarnwick;
using namespace tarnwick::testing;

// Where the browser stands: drive box, open folder, listed folder and its files.
struct Place {
    // Drive letter and colon as shown in the drive box.
    QString drive;
    // Path of the folder open in the tree.
    QString folder;
    // Path the file list shows; after a run it can differ from the open folder.
    QString listed;
    // Names listed in the file list, in row order.
    QStringList files;
    // The defaulted comparison checks all four members, which QCOMPARE relies on.
    bool operator==(const Place&) const = default;
};
// Registers Place so that it can serve as a column type of test data.
Q_DECLARE_METATYPE(Place)

char* toString(const Place& place) {
    // Joins the parts with " | " and the file names with commas, so QCOMPARE can print a Place
    // that did not match.
    return QTest::toString(
        QStringLiteral("%1 | %2 | %3 | %4")
            .arg(place.drive, place.folder, place.listed, place.files.join(u',')));
}

// The browser of the main window: the drive box, the folder tree, the file list and the
// path box with "Go", over the drives c:, d: and the unready e:.
class TestFileBrowser : public QObject {
    Q_OBJECT

    static Place placeOf(const Program& p) {
        // Only the first two characters of the drive text are kept, dropping whatever label
        // follows the letter.
        return {p.c().Drive1->currentText().left(2), p.c().Dir1->path(), p.c().File1->path(),
                rowTexts(*p.c().File1)};
    }

    static void prepare(Program& p) {
        p.writeFile(QStringLiteral("c/autoexec.bat"), "x");
        // readme has no dot; the root listing expected at start includes it, so names without an
        // extension are listed too.
        p.writeFile(QStringLiteral("c/readme"), "no dot in the name");
        p.writeFile(QStringLiteral("c/Work/b.doc"), "b");
        // The nested x/y lets the tree show y under x and the file list show c.ini in y.
        p.writeFile(QStringLiteral("c/Work/x/y/c.ini"), "c");
        // Docs is empty, yet it is expected in the tree under Work.
        p.makeFolder(QStringLiteral("c/Work/Docs"));
        p.writeFile(QStringLiteral("d/Bak/old.bck"), "o");
        p.writeFile(QStringLiteral("d/top.txt"), "t");
        // e: gets no folder, which makes it the drive that is not ready.
        p.start();
    }

private slots:
    void startsAtTheRootOfC() {
        Program p;
        prepare(p);
        QVERIFY(p.c().Drive1->currentText().startsWith(QStringLiteral("c:")));
        QCOMPARE(placeOf(p), (Place{"c:", "c:\\", "c:\\", {"autoexec.bat", "readme"}}));
        // folderTree indents two spaces per level.
        QCOMPARE(folderTree(*p.c().Dir1), (QStringList{"c:\\", "  Work"}));
        QCOMPARE(p.c().Combo2->currentText(), QString());
        QStringList presets;
        for (int i = 0; i < p.c().Combo2->count(); ++i)
            presets.append(p.c().Combo2->itemText(i));
        // The preset paths are fixed; they need not exist on these drives.
        QCOMPARE(presets,
                 (QStringList{"d:\\MyDoc-Vemla", "d:\\MyDoc-Vemla\\Others", "f:\\MyDoc-Quorran",
                              "g:\\MyDoc-Quorran", "h:\\MyDoc-Quorran", "i:\\MyDoc-Quorran",
                              "j:\\MyDoc-Quorran", "k:\\MyDoc-Quorran",
                              "d:\\MyDoc-Vemla\\Webpage\\Attachment\\Business"}));
        // Starting raises no message.
        QVERIFY(p.messages.messages().isEmpty());
    }

    void openingASubFolderListsItAndKeepsTheDrive() {
        Program p;
        prepare(p);
        openFolder(*p.c().Dir1, QStringLiteral("Work"));
        openFolder(*p.c().Dir1, QStringLiteral("x"));
        QCOMPARE(placeOf(p), (Place{"c:", "c:\\Work\\x", "c:\\Work\\x", {}}));
        // With x open the tree shows the path down to it and its child y; Work's other child Docs
        // is not listed.
        QCOMPARE(folderTree(*p.c().Dir1), (QStringList{"c:\\", "  Work", "    x", "      y"}));

        openFolder(*p.c().Dir1, QStringLiteral("Work"));
        QCOMPARE(placeOf(p), (Place{"c:", "c:\\Work", "c:\\Work", {"b.doc"}}));
        // Opening Work again shows both its children, Docs and x.
        QCOMPARE(folderTree(*p.c().Dir1), (QStringList{"c:\\", "  Work", "    Docs", "    x"}));
    }

    void aHighlightedFolderIsNotOpen() {
        Program p;
        prepare(p);
        const QList<QTreeWidgetItem*> work =
            p.c().Dir1->findItems(QStringLiteral("Work"), Qt::MatchExactly | Qt::MatchRecursive);
        // A single click highlights Work without opening it, so the place stays at c:\.
        QTest::mouseClick(p.c().Dir1->viewport(), Qt::LeftButton, Qt::NoModifier,
                          p.c().Dir1->visualItemRect(work.first()).center());
        QCOMPARE(p.c().Dir1->currentItem(), work.first());
        QCOMPARE(placeOf(p), (Place{"c:", "c:\\", "c:\\", {"autoexec.bat", "readme"}}));

        // Enter opens the highlighted folder, as a double-click does.
        QTest::keyClick(p.c().Dir1, Qt::Key_Return);
        // Enter opened the highlighted Work.
        QCOMPARE(p.c().Dir1->path(), QStringLiteral("c:\\Work"));
    }

    void pickingAReadyDriveOpensItsCurrentFolder() {
        Program p;
        prepare(p);
        p.c().Drive1->setFocus();
        // Down moves the drive box from c: to the next drive, d:.
        QTest::keyClick(p.c().Drive1, Qt::Key_Down);
        QCOMPARE(placeOf(p), (Place{"d:", "d:\\", "d:\\", {"top.txt"}}));
    }

    void pickingAnUnreadyDriveIsRefusedSilently() {
        Program p;
        prepare(p);
        goTo(p, QStringLiteral("d:\\Bak"));
        QCOMPARE(placeOf(p), (Place{"d:", "d:\\Bak", "d:\\Bak", {"old.bck"}}));

        p.c().Drive1->setFocus();
        QTest::keyClick(p.c().Drive1, Qt::Key_Down); // e:, whose folder is missing
        // The drive box comes back to d:, whose current folder (its root, as nothing made
        // another one current) the folder tree opens.
        QCOMPARE(placeOf(p), (Place{"d:", "d:\\", "d:\\", {"top.txt"}}));
        // The refused drive raises no message.
        QVERIFY(p.messages.messages().isEmpty());
    }

    // A drive picked by the keys, or "Go", opens a folder in the tree and lists it while the
    // keys stay with the drive box or "Go": no other control tells the screen reader that
    // it has the focus.
    void theFocusedControlAloneSpeaks_data() {
        // focused is the object name of the control, looked up with findChild.
        QTest::addColumn<QString>("focused");
        QTest::newRow("drive box") << QStringLiteral("Drive1");
        QTest::newRow("Go") << QStringLiteral("GoCmd");
    }
    void theFocusedControlAloneSpeaks() {
        QFETCH(QString, focused);
        Program p;
        prepare(p);
        // The frame is made the active window so that the control can hold the keyboard focus.
        QApplication::setActiveWindow(p.frame.get());
        QVERIFY(QTest::qWaitForWindowActive(p.frame.get()));
        auto* control = p.form1().findChild<QWidget*>(focused);
        control->setFocus();
        QTRY_VERIFY(control->hasFocus());
        // Created once the control has focus, so the events it records follow from the key press.
        AccessibilitySpy spy;

        if (focused == u"Drive1") {
            QTest::keyClick(control, Qt::Key_Down);
        } else {
            p.c().Combo2->setEditText(QStringLiteral("d:\\Bak"));
            // Space presses the focused Go button with d:\Bak in the box.
            QTest::keyClick(control, Qt::Key_Space);
        }
        // Lets pending events, accessibility ones among them, be delivered before the checks.
        QCoreApplication::processEvents();

        QCOMPARE(p.c().Dir1->path().left(2), QStringLiteral("d:"));
        QVERIFY(control->hasFocus());
        // The drive box names its item from its item list, which the box owns.
        for (const HeardEvent& event : spy.of(QAccessible::Focus)) {
            const QObject* owner = event.object;
            // Walks up the parent chain; a focus event from an object that is neither the control
            // nor inside it fails, naming that object.
            while (owner && owner != control)
                owner = owner->parent();
            QVERIFY2(owner, qPrintable(event.object->objectName() + u' ' + event.name));
        }
    }

    void goMovesTheBrowser_data() {
        // from is where goTo goes first, typed what Go is given next, place the expected browser
        // place and box the expected path box text.
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<Place>("place");
        QTest::addColumn<QString>("box");

        // An empty box stays empty and moves nothing.
        QTest::newRow("empty box changes nothing")
            << "c:\\Work"
            << "" << Place{"c:", "c:\\Work", "c:\\Work", {"b.doc"}} << "";
        QTest::newRow("existing folder on another drive")
            << "c:\\Work"
            << "d:\\Bak" << Place{"d:", "d:\\Bak", "d:\\Bak", {"old.bck"}} << "d:\\Bak";
        // Typed in capitals, the folder opens under its stored spelling while the box keeps what
        // was typed.
        QTest::newRow("folder spelt in other letters")
            << "c:\\"
            << "D:\\BAK" << Place{"d:", "d:\\Bak", "d:\\Bak", {"old.bck"}} << "D:\\BAK";
        // A missing folder on another drive still switches to that drive, opening its current
        // folder, and the box is rewritten to d:\.
        QTest::newRow("missing folder on another drive opens its current folder")
            << "c:\\Work"
            << "d:\\MyDoc-Vemla" << Place{"d:", "d:\\", "d:\\", {"top.txt"}} << "d:\\";
        // On the same drive a missing folder moves nothing, and the box shows the open folder.
        QTest::newRow("missing folder on the same drive stays")
            << "d:\\Bak"
            << "d:\\MyDoc-Vemla" << Place{"d:", "d:\\Bak", "d:\\Bak", {"old.bck"}} << "d:\\Bak";
        // An unknown drive letter moves nothing and puts the open folder in the box.
        QTest::newRow("drive that does not exist")
            << "c:\\Work"
            << "q:\\MyDoc-Quorran" << Place{"c:", "c:\\Work", "c:\\Work", {"b.doc"}} << "c:\\Work";
        // An unready drive is treated like an unknown one.
        QTest::newRow("drive that is not ready")
            << "c:\\Work"
            << "e:\\" << Place{"c:", "c:\\Work", "c:\\Work", {"b.doc"}} << "c:\\Work";
        QTest::newRow("sub-folder on the same drive")
            << "c:\\"
            << "c:\\Work\\x\\y" << Place{"c:", "c:\\Work\\x\\y", "c:\\Work\\x\\y", {"c.ini"}}
            << "c:\\Work\\x\\y";
    }
    void goMovesTheBrowser() {
        QFETCH(QString, from);
        QFETCH(QString, typed);
        QFETCH(Place, place);
        QFETCH(QString, box);
        Program p;
        prepare(p);
        goTo(p, from);
        // The first goTo must already have reached from.
        QCOMPARE(p.c().Dir1->path(), from);

        goTo(p, typed);

        QCOMPARE(placeOf(p), place);
        QCOMPARE(p.c().Combo2->currentText(), box);
        // None of the cases raises a message.
        QVERIFY(p.messages.messages().isEmpty());
    }

    void choosingAPresetMovesNothing() {
        Program p;
        prepare(p);
        const Place before = placeOf(p);
        p.c().Combo2->lineEdit()->setFocus();
        // Down in the box's line edit picks the first preset, but without Go nothing moves.
        QTest::keyClick(p.c().Combo2->lineEdit(), Qt::Key_Down);
        QCOMPARE(p.c().Combo2->currentText(), QStringLiteral("d:\\MyDoc-Vemla"));
        QCOMPARE(placeOf(p), before);
    }

    void afterARunTheFileListShowsTheLastDestination() {
        Program p;
        prepare(p);
        goTo(p, QStringLiteral("c:\\Work"));
        selectRows(*p.c().File1, {QStringLiteral("b.doc")});
        click(p.c().Addfile);
        click(p.c().FSelectedCmd);
        click(p.c().PPSCmd);
        goTo(p, QStringLiteral("d:\\Bak"));
        click(p.c().PPBCmd);
        goTo(p, QStringLiteral("c:\\Work\\x"));
        click(p.c().StartCmd);

        // After the run the file list shows the backup folder d:\Bak, with b.doc.bck beside
        // old.bck, while the tree stays in c:\Work\x.
        QCOMPARE(placeOf(p), (Place{"c:", "c:\\Work\\x", "d:\\Bak", {"b.doc.bck", "old.bck"}}));
        // "Add to File List" takes the rows and the folder of the file list; the pivot
        // buttons take the open folder.
        selectRows(*p.c().File1, {QStringLiteral("old.bck")});
        click(p.c().Addfile);
        // The selection holds one entry, old.bck under d:\Bak.
        QCOMPARE(p.state().Selection.size(), 1);
        QCOMPARE(p.state().Selection.first().fullPath(), QStringLiteral("d:\\Bak\\old.bck"));
        click(p.c().FSelectedCmd);
        click(p.c().PPSCmd);
        // The source pivot comes from the folder open in the tree, not from the file list's
        // d:\Bak.
        QCOMPARE(p.c().PPSLabel->text(), QStringLiteral("c:\\Work\\x"));

        // The next change of the folder tree makes the file list follow it again.
        openFolder(*p.c().Dir1, QStringLiteral("y"));
        // Opening y moves both the tree and the file list there.
        QCOMPARE(placeOf(p), (Place{"c:", "c:\\Work\\x\\y", "c:\\Work\\x\\y", {"c.ini"}}));
    }

    void restartPointsTheBrowserAtCAgain() {
        Program p;
        prepare(p);
        goTo(p, QStringLiteral("d:\\Bak"));
        choose(p.c().mnuRestart);
        QCOMPARE(placeOf(p), (Place{"c:", "c:\\", "c:\\", {"autoexec.bat", "readme"}}));
        QCOMPARE(p.c().Combo2->currentText(), QString());
        // All nine presets are back.
        QCOMPARE(p.c().Combo2->count(), 9);
        // The program's current drive is c again as well.
        QCOMPARE(p.files.currentDrive(), QChar(u'c'));
    }
};

QTEST_MAIN(TestFileBrowser)
#include "test_file_browser.moc"
