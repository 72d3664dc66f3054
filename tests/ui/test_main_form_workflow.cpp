/*
 * Drives the main window through a Program fixture the way a user would: it writes files into a
 * scratch disk layout, clicks controls, chooses menu items, and then checks which controls are
 * hidden or disabled, the shared backup state, and the files left on disk. Two small helpers build
 * the usual path. addFiles opens a folder and adds the chosen rows to the list, and readyToRun
 * presses Files Selected and sets both pivots, which leads to the ready phase where Start shows.
 * Data-driven tests pair a _data function with rows of expected values. Every test builds a fresh
 * Program, so no state carries from one test to the next. Runs started with StartCmd are judged by
 * the copies written, the BCKList log rows, the list entries left and the messages recorded.
 */
#include "core/backup_state.h"
#include "ui/run_status.h"
#include "ui_fixture.h"

#include <QAccessible>
#include <QCheckBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>

using namespace tarnwick;
using namespace tarnwick::testing;

// The phases of the main window, its options and pivots, and runs from "Start", checked on
// the windows and on the disk.
class TestMainFormWorkflow : public QObject {
    Q_OBJECT

    static void addFiles(Program& p, const QString& folder, const QStringList& names) {
        // The folder is opened first so that File1 lists the names to select, and Addfile then
        // adds the selected rows. Calling this twice with the same names adds them twice, which
        // overwriteReplacesAndMarkedEntriesLeave relies on.
        goTo(p, folder);
        selectRows(*p.c().File1, names);
        click(p.c().Addfile);
    }

    // From the selection phase with entries to the ready phase.
    static void readyToRun(Program& p, const QString& sourcePivot, const QString& backupPivot) {
        // Each pivot button takes the folder that is open when it is pressed, so each goTo must
        // come before its press. The backup pivot is set last because that press is what shows
        // Start in the options phase.
        click(p.c().FSelectedCmd);
        goTo(p, sourcePivot);
        click(p.c().PPSCmd);
        goTo(p, backupPivot);
        click(p.c().PPBCmd);
    }

    // Keeps the first two CRLF-separated sections of each recorded message, joined by their
    // separator, so a title line plus one body line is compared whole and any further lines are
    // dropped; for example "A\r\nB\r\nC" gives "A\r\nB".
    static QStringList messageTexts(const Program& p) {
        QStringList texts;
        for (const RecordedMessage& message : p.messages.messages())
            texts.append(message.text.section(QStringLiteral("\r\n"), 0, 1));
        return texts;
    }

private slots:
    // Each row gives a phase number, which controlsByPhase turns into that many cumulative steps
    // from start-up, plus the names of the controls expected hidden and disabled, built from named
    // groups so each phase shows what it adds or removes.
    void controlsByPhase_data() {
        QTest::addColumn<int>("phase");
        QTest::addColumn<QStringList>("hiddenControls");
        QTest::addColumn<QStringList>("disabledControls");
        const QStringList options = {"Frame1",   "Frame2", "Option1",  "Option2",
                                     "OvwrC",    "OvwrN",  "OvwrY",    "PPBCmd",
                                     "PPBLabel", "PPSCmd", "PPSLabel", "VerifyChk"};
        const QStringList extension = {"ComboExtFile", "LabelExtFile"};
        const QStringList proceed = {"BackCmd", "FSelectedCmd"};
        const QStringList selectionControls = {
            "Addfile", "ClearSelectedFiles", "Clearfile", "File1", "List2", "mnuAFL", "mnuCSL",
            "mnuEFL"};
        // QCOMPARE on two QStringLists checks order as well as content, so expected lists joined
        // from several groups are sorted first.
        const auto sorted = [](QStringList names) {
            names.sort();
            return names;
        };
        // A job holds files: Save Job waits for the first entry. Check Backups is offered
        // where Start is.
        QTest::newRow("selection phase, no entry")
            << 0 << sorted(options + extension + proceed + QStringList{"StartCmd"})
            << QStringList{"mnuCheck", "mnuSaveJob"};
        // An entry in the list brings in the proceed group (Back, Files Selected) and enables Save
        // Job, while the options stay hidden.
        QTest::newRow("selection phase with entries")
            << 1 << sorted(options + extension + QStringList{"StartCmd"})
            << QStringList{"mnuCheck"};
        // After Files Selected the options show, the selection controls and Check Backups are
        // disabled, and Start stays hidden until the backup pivot is pressed.
        QTest::newRow("options phase")
            << 2 << QStringList{"StartCmd"} << sorted(selectionControls + QStringList{"mnuCheck"});
        // Pressing PPBCmd alone is enough to show Start here, because the source pivot already
        // holds the drive of the open folder.
        QTest::newRow("ready phase") << 3 << QStringList{} << selectionControls;
        // Choosing extension No (Option2) hides only the extension combo and its label.
        QTest::newRow("extension No in the ready phase") << 4 << extension << selectionControls;
        // BackCmd returns the window to the same controls as the selection phase with entries.
        QTest::newRow("back to selection")
            << 5 << sorted(options + extension + QStringList{"StartCmd"})
            << QStringList{"mnuCheck"};
    }
    void controlsByPhase() {
        QFETCH(int, phase);
        QFETCH(QStringList, hiddenControls);
        QFETCH(QStringList, disabledControls);
        // A fresh Program for each row, with one file to add, so earlier rows leave nothing
        // behind.
        Program p;
        p.writeFile(QStringLiteral("c/a.txt"), "a");
        p.start();
        // Phases are cumulative: phase n first performs every step of the lower phases. For
        // example, phase 4 adds a.txt, presses Files Selected, sets the backup pivot and then
        // chooses No.
        if (phase >= 1)
            addFiles(p, QStringLiteral("c:\\"), {QStringLiteral("a.txt")});
        if (phase >= 2)
            click(p.c().FSelectedCmd);
        if (phase >= 3)
            click(p.c().PPBCmd);
        if (phase >= 4)
            click(p.c().Option2);
        if (phase >= 5)
            click(p.c().BackCmd);

        QCOMPARE(hidden(p), hiddenControls);
        QCOMPARE(disabled(p), disabledControls);
        // The log label keeps the same caption in every phase.
        QCOMPARE(p.c().BCKLabel->text(), QStringLiteral("Completed Backup Files"));
    }

    // Checks that Files Selected, Back and Save Job follow whether List2 holds any entry, through
    // each way of removing entries: Clear Selected with one of two rows marked, the mnuCSL item,
    // and Clearfile.
    void proceedGroupFollowsTheCountOfEntries() {
        Program p;
        p.writeFile(QStringLiteral("c/a.txt"), "a");
        p.writeFile(QStringLiteral("c/b.txt"), "b");
        p.start();
        addFiles(p, QStringLiteral("c:\\"), {QStringLiteral("a.txt"), QStringLiteral("b.txt")});
        QCOMPARE(p.c().NumlistLabel->text(), QStringLiteral("Quantity selected is 2"));
        QVERIFY(p.c().FSelectedCmd->isVisibleTo(&p.form1()));
        QVERIFY(p.c().BackCmd->isVisibleTo(&p.form1()));
        QVERIFY(p.c().mnuSaveJob->isEnabled());

        // Removing one of two entries leaves b.txt, so the proceed group stays shown.
        clickRow(*p.c().List2, 0);
        click(p.c().ClearSelectedFiles);
        QCOMPARE(rowTexts(*p.c().List2), QStringList{QStringLiteral("b.txt")});
        QVERIFY(p.c().FSelectedCmd->isVisibleTo(&p.form1()));

        // The last entry is marked and removed through the menu; at a count of 0 the proceed group
        // hides and Save Job is disabled.
        clickRow(*p.c().List2, 0);
        choose(p.c().mnuCSL);
        QCOMPARE(p.c().NumlistLabel->text(), QStringLiteral("Quantity selected is 0"));
        QVERIFY(p.c().FSelectedCmd->isHidden());
        QVERIFY(p.c().BackCmd->isHidden());
        QVERIFY(!p.c().mnuSaveJob->isEnabled());

        addFiles(p, QStringLiteral("c:\\"), {QStringLiteral("a.txt")});
        QVERIFY(!p.c().FSelectedCmd->isHidden());
        QVERIFY(p.c().mnuSaveJob->isEnabled());
        // Clearfile empties the list with no row marked, and it hides the group again just as the
        // count reaching 0 does.
        click(p.c().Clearfile);
        QVERIFY(p.c().FSelectedCmd->isHidden());
        QVERIFY(!p.c().mnuSaveJob->isEnabled());
        QCOMPARE(p.c().List2->model()->rowCount(), 0);
    }

    // Each row pairs the name of the overwrite option button clicked with the OverwriteChoice the
    // state must then hold.
    void filesSelectedForcesExtensionAndNoOverwrite_data() {
        QTest::addColumn<QString>("overwrite"); // the user's choice before the second press
        QTest::addColumn<OverwriteChoice>("chosen");
        QTest::newRow("Yes") << "OvwrY" << OverwriteChoice::Yes;
        QTest::newRow("If Changed") << "OvwrC" << OverwriteChoice::IfChanged;
    }
    void filesSelectedForcesExtensionAndNoOverwrite() {
        QFETCH(QString, overwrite);
        QFETCH(OverwriteChoice, chosen);
        Program p;
        p.writeFile(QStringLiteral("c/a.txt"), "a");
        p.start();
        // The frame is made the active window so that focus moves are tracked and the focus check
        // below can see the combo.
        QApplication::setActiveWindow(p.frame.get());
        addFiles(p, QStringLiteral("c:\\"), {QStringLiteral("a.txt")});
        click(p.c().FSelectedCmd);

        // The first Files Selected forces extension Yes, overwrite No and .bck, leaves the combo
        // with no item chosen (index -1), gives it the focus, and shows "c:" for both pivots.
        QVERIFY(p.c().Option1->isChecked());
        QVERIFY(p.c().OvwrN->isChecked());
        QCOMPARE(p.c().ComboExtFile->currentIndex(), -1);
        QCOMPARE(p.c().LabelExtFile->text(), QStringLiteral("Backup File\nExtension \n\".bck\""));
        QCOMPARE(p.state().BackupExtension, QStringLiteral(".bck"));
        QCOMPARE(p.state().OverwriteFiles, OverwriteChoice::No);
        QCOMPARE(p.form1().focusWidget(), p.c().ComboExtFile);
        QCOMPARE(p.c().PPSLabel->text(), QStringLiteral("c:"));
        QCOMPARE(p.c().PPBLabel->text(), QStringLiteral("c:"));

        // The user's choices, then "Files Selected" again: the choices are forced back but
        // the extension box keeps showing the item picked.
        click(p.form1().findChild<OptionButton*>(overwrite));
        // Two Down presses from index -1 reach the second item, .bkp, and the state follows the
        // combo at once.
        p.c().ComboExtFile->setFocus();
        QTest::keyClick(p.c().ComboExtFile, Qt::Key_Down);
        QTest::keyClick(p.c().ComboExtFile, Qt::Key_Down);
        QCOMPARE(p.c().ComboExtFile->currentText(), QStringLiteral(".bkp"));
        QCOMPARE(p.state().BackupExtension, QStringLiteral(".bkp"));
        QCOMPARE(p.state().OverwriteFiles, chosen);
        // A second Files Selected resets the state and the label to .bck and No while the combo
        // still reads .bkp. The label, not the combo text, is what shows the extension that
        // applies.
        click(p.c().FSelectedCmd);
        QVERIFY(p.c().OvwrN->isChecked());
        QVERIFY(!p.c().OvwrY->isChecked() && !p.c().OvwrC->isChecked());
        QCOMPARE(p.state().OverwriteFiles, OverwriteChoice::No);
        QCOMPARE(p.state().BackupExtension, QStringLiteral(".bck"));
        QCOMPARE(p.c().ComboExtFile->currentText(), QStringLiteral(".bkp"));
        QCOMPARE(p.c().LabelExtFile->text(), QStringLiteral("Backup File\nExtension \n\".bck\""));
    }

    // choice is a comma-separated list of steps: Yes clicks Option1, No clicks Option2, and
    // anything else names an item of the extension combo. target is the name the copy of a.txt
    // must get under d/Bak.
    void extensionChoices_data() {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("extensionShown");
        QTest::newRow("Yes") << "Yes"
                             << "a.txt.bck" << true;
        QTest::newRow("No") << "No"
                            << "a.txt" << false;
        QTest::newRow("No then Yes") << "No,Yes"
                                     << "a.txt.bck" << true;
        QTest::newRow(".bcp") << ".bcp"
                              << "a.txt.bcp" << true;
        // Choosing Yes after No restores .bck rather than the .bkp picked before.
        QTest::newRow(".bkp then No then Yes") << ".bkp,No,Yes"
                                               << "a.txt.bck" << true;
    }
    void extensionChoices() {
        QFETCH(QString, choice);
        QFETCH(QString, target);
        QFETCH(bool, extensionShown);
        Program p;
        p.writeFile(QStringLiteral("c/Src/a.txt"), "payload");
        p.makeFolder(QStringLiteral("d/Bak"));
        p.start();
        addFiles(p, QStringLiteral("c:\\Src"), {QStringLiteral("a.txt")});
        // Both pivots are set so that the copy lands directly in d:\Bak under its bare name.
        readyToRun(p, QStringLiteral("c:\\Src"), QStringLiteral("d:\\Bak"));
        for (const QString& step : choice.split(u',')) {
            if (step == QStringLiteral("Yes"))
                click(p.c().Option1);
            else if (step == QStringLiteral("No"))
                click(p.c().Option2);
            else {
                // The item is reached by Down presses from the current index, and the loop stops
                // at the item's index. It only moves forward; each row starts from index -1 here.
                const int index = p.c().ComboExtFile->findText(step);
                p.c().ComboExtFile->setFocus();
                while (p.c().ComboExtFile->currentIndex() < index)
                    QTest::keyClick(p.c().ComboExtFile, Qt::Key_Down);
            }
        }
        QCOMPARE(p.c().ComboExtFile->isVisibleTo(&p.form1()), extensionShown);
        QCOMPARE(p.c().LabelExtFile->isVisibleTo(&p.form1()), extensionShown);
        // target.mid(5) cuts off the "a.txt" prefix; for example "a.txt.bcp" gives ".bcp", the
        // extension the label must quote.
        if (extensionShown)
            QCOMPARE(p.c().LabelExtFile->text(),
                     QStringLiteral("Backup File\nExtension \n\"%1\"").arg(target.mid(5)));

        click(p.c().StartCmd);

        // The copy holds the source bytes, and it is the only file in d/Bak, so no copy under
        // another extension was made.
        QCOMPARE(p.readFile(QStringLiteral("d/Bak/") + target), QByteArray("payload"));
        QCOMPARE(QDir(p.path(QStringLiteral("d/Bak"))).entryList(QDir::Files), QStringList{target});
    }

    // Pivots come from the folder open in the window. A drive root shows as "c:" with no
    // backslash, and a folder typed in other case shows as it is spelt on disk.
    void pivotsTakeTheOpenFolder_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("pivot");
        QTest::newRow("drive root") << "c:\\"
                                    << "c:";
        QTest::newRow("folder") << "d:\\mno"
                                << "d:\\mno";
        QTest::newRow("folder spelt as on disk") << "D:\\MNO"
                                                 << "d:\\mno";
    }
    void pivotsTakeTheOpenFolder() {
        QFETCH(QString, folder);
        QFETCH(QString, pivot);
        Program p;
        p.writeFile(QStringLiteral("c/a.txt"), "a");
        p.makeFolder(QStringLiteral("d/mno"));
        p.start();
        addFiles(p, QStringLiteral("c:\\"), {QStringLiteral("a.txt")});
        click(p.c().FSelectedCmd);
        goTo(p, folder);
        click(p.c().PPSCmd);
        QCOMPARE(p.c().PPSLabel->text(), pivot);
        QCOMPARE(p.state().SourcePivot, pivot);
        // With only the source pivot pressed, Start stays hidden; pressing the backup pivot shows
        // it.
        QVERIFY(p.c().StartCmd->isHidden());
        click(p.c().PPBCmd);
        QCOMPARE(p.c().PPBLabel->text(), pivot);
        QCOMPARE(p.state().BackupPivot, pivot);
        QVERIFY(p.c().StartCmd->isVisibleTo(&p.form1()));
    }

    void startNeedsBackupPivotAfterReselect() {
        Program p;
        p.writeFile(QStringLiteral("c/a.txt"), "a");
        p.makeFolder(QStringLiteral("d/mno"));
        p.start();
        addFiles(p, QStringLiteral("c:\\"), {QStringLiteral("a.txt")});
        click(p.c().FSelectedCmd);
        goTo(p, QStringLiteral("d:\\mno"));
        click(p.c().PPBCmd); // the source pivot was never set: it is "c:"
        QVERIFY(p.c().StartCmd->isVisibleTo(&p.form1()));
        QCOMPARE(p.c().PPSLabel->text(), QStringLiteral("c:"));

        // Files Selected pressed again in the options phase forces overwrite back to No, yet Start
        // stays shown.
        click(p.c().OvwrY);
        click(p.c().FSelectedCmd);
        QVERIFY(p.c().StartCmd->isVisibleTo(&p.form1()));
        QVERIFY(p.c().OvwrN->isChecked());

        // After Back and Files Selected, Start is hidden even though PPBLabel still shows d:\mno.
        // Pressing the source pivot does not bring it back; only pressing PPBCmd again does.
        click(p.c().BackCmd);
        QVERIFY(p.c().StartCmd->isHidden());
        click(p.c().FSelectedCmd);
        QVERIFY(p.c().StartCmd->isHidden());
        QCOMPARE(p.c().PPBLabel->text(), QStringLiteral("d:\\mno"));
        click(p.c().PPSCmd);
        QVERIFY(p.c().StartCmd->isHidden());
        click(p.c().PPBCmd);
        QVERIFY(p.c().StartCmd->isVisibleTo(&p.form1()));
    }

    void restartInTheReadyPhaseKeepsTheOverwriteChoice_data() {
        QTest::addColumn<QString>("overwrite");
        QTest::addColumn<OverwriteChoice>("chosen");
        QTest::newRow("Yes") << "OvwrY" << OverwriteChoice::Yes;
        QTest::newRow("If Changed") << "OvwrC" << OverwriteChoice::IfChanged;
    }
    // Restart from the ready phase clears the pivots, the extension, the list and the other
    // windows, but OverwriteFiles and its option button keep the user's choice.
    void restartInTheReadyPhaseKeepsTheOverwriteChoice() {
        QFETCH(QString, overwrite);
        QFETCH(OverwriteChoice, chosen);
        Program p;
        p.writeFile(QStringLiteral("c/a.txt"), "a");
        p.makeFolder(QStringLiteral("d/mno"));
        p.start();
        addFiles(p, QStringLiteral("c:\\"), {QStringLiteral("a.txt")});
        readyToRun(p, QStringLiteral("d:\\mno"), QStringLiteral("d:\\mno"));
        auto* option = p.form1().findChild<OptionButton*>(overwrite);
        click(option);
        // Extension No and an opened Form7 give Restart more to reset than the pivots.
        click(p.c().Option2);
        click(p.c().ListViewCmd);

        choose(p.c().mnuRestart);

        // Start is hidden again, since Restart returns the window to the selection phase with an
        // empty list.
        QCOMPARE(hidden(p).contains(QStringLiteral("StartCmd")), true);
        QCOMPARE(p.state().SourcePivot, QStringLiteral("c:"));
        QCOMPARE(p.state().BackupPivot, QStringLiteral("c:"));
        QCOMPARE(p.state().BackupExtension, QStringLiteral(".bck"));
        QCOMPARE(p.c().PPSLabel->text(), QStringLiteral("c:"));
        QCOMPARE(p.c().PPBLabel->text(), QStringLiteral("c:"));
        QCOMPARE(p.c().LabelExtFile->text(), QStringLiteral("Backup File\nExtension \n\".bck\""));
        QCOMPARE(p.c().List2->model()->rowCount(), 0);
        QCOMPARE(shownWindows(*p.frame), QStringList{QStringLiteral("Form1")});
        QCOMPARE(p.state().OverwriteFiles, chosen);
        QVERIFY(option->isChecked());
        QCOMPARE(p.c().ComboExtFile->currentIndex(), -1);
        // The combo keeps its three items, with none chosen.
        QCOMPARE(p.c().ComboExtFile->count(), 3);
        // The list is empty.
        QCOMPARE(disabled(p),
                 (QStringList{QStringLiteral("mnuCheck"), QStringLiteral("mnuSaveJob")}));
    }

    // The typical run: files below the source pivot are copied to the same relative folders
    // below the backup pivot; a kept copy and a file outside the pivot stay in the list.
    void typicalRun() {
        Program p;
        p.writeFile(QStringLiteral("c/Work/Docs/a.txt"), "alpha");
        p.writeFile(QStringLiteral("c/Work/b.doc"), "bravo");
        p.writeFile(QStringLiteral("c/Work/x/y/c.ini"), "charlie");
        p.writeFile(QStringLiteral("d/Other/e.txt"), "echo");
        p.writeFile(QStringLiteral("d/Bak/b.doc.bck"), "old copy");
        p.start();
        // Four entries: three below c:\Work at different depths, and e.txt on d:, which lies
        // outside the source pivot.
        addFiles(p, QStringLiteral("c:\\Work\\Docs"), {QStringLiteral("a.txt")});
        addFiles(p, QStringLiteral("c:\\Work"), {QStringLiteral("b.doc")});
        addFiles(p, QStringLiteral("c:\\Work\\x\\y"), {QStringLiteral("c.ini")});
        addFiles(p, QStringLiteral("d:\\Other"), {QStringLiteral("e.txt")});
        QCOMPARE(p.c().NumlistLabel->text(), QStringLiteral("Quantity selected is 4"));
        readyToRun(p, QStringLiteral("c:\\Work"), QStringLiteral("d:\\Bak"));
        QCOMPARE(p.c().PPSLabel->text(), QStringLiteral("c:\\Work"));
        QCOMPARE(p.c().PPBLabel->text(), QStringLiteral("d:\\Bak"));

        click(p.c().StartCmd);

        // The path below the pivot is kept, so c:\Work\x\y\c.ini lands at d:\Bak\x\y\c.ini.bck
        // with its folders created. b.doc.bck already existed and, with overwrite No, keeps its
        // old bytes.
        QCOMPARE(p.readFile(QStringLiteral("d/Bak/Docs/a.txt.bck")), QByteArray("alpha"));
        QCOMPARE(p.readFile(QStringLiteral("d/Bak/b.doc.bck")), QByteArray("old copy"));
        QCOMPARE(p.readFile(QStringLiteral("d/Bak/x/y/c.ini.bck")), QByteArray("charlie"));
        // e.txt lies outside the source pivot and is copied nowhere, so no Other folder appears
        // below d:\Bak.
        QVERIFY(!p.exists(QStringLiteral("d/Bak/Other")));
        // The log has two rows for each copied or kept file (the source, then an arrow row with
        // the target) and ends with one END row. A kept copy's row joins the backup pivot and the
        // file name with "->". e.txt gets no rows.
        QCOMPARE(rowTexts(*p.c().BCKList),
                 (QStringList{
                     "c:\\Work\\Docs\\a.txt",
                     "------>d:\\Bak\\Docs\\a.txt.bck",
                     "c:\\Work\\b.doc",
                     "------>d:\\Bak->b.doc.bck EXISTS!. NOT Copied, Overwrite disabled.",
                     "c:\\Work\\x\\y\\c.ini",
                     "------>d:\\Bak\\x\\y\\c.ini.bck",
                     "END ------------------------------------",
                 }));
        // NumBCKLbl counts copies actually made: 2 of the 3 files logged.
        QCOMPARE(p.c().NumBCKLbl->text(), QStringLiteral("2"));
        // One message for each kind of skip: the file outside the pivot and the kept copy.
        QCOMPARE(messageTexts(p),
                 (QStringList{"Some files are not copied.\r\nPivot Path for Source Does not Exist.",
                              "At least one destination file exists and overwrite function \r\n"
                              "is disabled. The affected files are not copied."}));
        // Entries that were not copied stay in List2 in their order, and copied ones leave it.
        QCOMPARE(rowTexts(*p.c().List2), (QStringList{"b.doc", "e.txt"}));
        QCOMPARE(p.c().NumlistLabel->text(), QStringLiteral("Quantity selected is 2"));
        // File1 is left on the last destination folder written, and Dir1 on the backup pivot.
        QCOMPARE(p.c().File1->path(), QStringLiteral("d:\\Bak\\x\\y"));
        QCOMPARE(rowTexts(*p.c().File1), QStringList{QStringLiteral("c.ini.bck")});
        QCOMPARE(p.c().Dir1->path(), QStringLiteral("d:\\Bak"));
        // The status bar keeps the run's last figures; Stop is gone with the run.
        QVERIFY2(
            p.frame->runStatus().text().startsWith(QStringLiteral("Backup: 4 of 4 files done, ")),
            qPrintable(p.frame->runStatus().text()));
        // The status line counts all four entries as done, including the two that were skipped.
        QVERIFY(p.frame->runStatus().stopButton()->isHidden());

        // The run ends in the selection phase with the entries left, the log and pivots kept.
        QVERIFY(p.c().StartCmd->isHidden());
        QVERIFY(p.c().PPSCmd->isHidden());
        QVERIFY(!p.c().FSelectedCmd->isHidden());
        QVERIFY(p.c().List2->isEnabled());
        QCOMPARE(p.state().SourcePivot, QStringLiteral("c:\\Work"));
    }

    // During a run File1 is pointed at each destination folder and the windows are
    // repainted on the way; it reads a folder once, the last one, when the run is done.
    void runReadsFile1sFolderOnceAtItsEnd() {
        Program p;
        const QStringList names{"a.txt", "b.txt", "c.txt", "d.txt"};
        for (const QString& name : names)
            p.writeFile(QStringLiteral("c/Src/") + name, name.toUtf8());
        p.writeFile(QStringLiteral("d/Bak/old.txt"), "old");
        p.start();
        addFiles(p, QStringLiteral("c:\\Src"), names);
        readyToRun(p, QStringLiteral("c:\\Src"), QStringLiteral("d:\\Bak"));
        // Each modelReset of File1's model counts as one folder read. The spy is made after setup,
        // so only resets during the run are counted.
        QSignalSpy reads(p.c().File1->model(), &QAbstractItemModel::modelReset);

        click(p.c().StartCmd);

        // Exactly one reset for four copies: the folder is read only when the run ends.
        QCOMPARE(reads.count(), 1);
        QCOMPARE(p.c().File1->path(), QStringLiteral("d:\\Bak"));
        // The listing includes old.txt, which was there before, so it is a real read of d:\Bak.
        QCOMPARE(rowTexts(*p.c().File1),
                 (QStringList{"a.txt.bck", "b.txt.bck", "c.txt.bck", "d.txt.bck", "old.txt"}));
    }

    void overwriteReplacesAndMarkedEntriesLeave() {
        Program p;
        p.writeFile(QStringLiteral("c/Src/a.txt"), "new a");
        p.writeFile(QStringLiteral("c/Src/b.txt"), "new b");
        p.writeFile(QStringLiteral("d/Bak/a.txt.bck"), "old a");
        p.writeFile(QStringLiteral("d/Bak/b.txt.bck"), "old b");
        p.start();
        addFiles(p, QStringLiteral("c:\\Src"), {QStringLiteral("a.txt"), QStringLiteral("b.txt")});
        // Two entries for each file, giving four rows: a.txt, b.txt, a.txt, b.txt.
        addFiles(p, QStringLiteral("c:\\Src"), {QStringLiteral("a.txt"), QStringLiteral("b.txt")});
        // The user marks the last row; a kept copy that was marked leaves the list as well.
        clickRow(*p.c().List2, 3);
        readyToRun(p, QStringLiteral("c:\\Src"), QStringLiteral("d:\\Bak"));

        click(p.c().StartCmd);

        // With overwrite No nothing is copied. Of the four entries, the marked row 3 (the second
        // b.txt) leaves even though its copy was kept, so three remain.
        QCOMPARE(p.readFile(QStringLiteral("d/Bak/a.txt.bck")), QByteArray("old a"));
        QCOMPARE(rowTexts(*p.c().List2), (QStringList{"a.txt", "b.txt", "a.txt"}));
        QCOMPARE(p.c().NumBCKLbl->text(), QStringLiteral("0"));

        // readyToRun is needed again because the run ends in the selection phase.
        readyToRun(p, QStringLiteral("c:\\Src"), QStringLiteral("d:\\Bak"));
        click(p.c().OvwrY);
        click(p.c().StartCmd);

        // With overwrite Yes all three entries are copied, and both a.txt entries write a.txt.bck.
        // The list empties, NumBCKLbl shows 3 and the proceed group hides.
        QCOMPARE(p.readFile(QStringLiteral("d/Bak/a.txt.bck")), QByteArray("new a"));
        QCOMPARE(p.readFile(QStringLiteral("d/Bak/b.txt.bck")), QByteArray("new b"));
        QCOMPARE(p.c().List2->model()->rowCount(), 0);
        QCOMPARE(p.c().NumBCKLbl->text(), QStringLiteral("3"));
        QVERIFY(p.c().FSelectedCmd->isHidden());
    }

    // The overwrite choice of the window reaches the run: a backup of the same size and
    // time as its file counts as current under "If Changed" and is left as it is, even
    // with other bytes; one that differs is replaced.
    void overwriteChoiceReachesTheRun_data() {
        // Each row gives an overwrite option and the bytes expected in each backup afterwards,
        // together with the entries expected to remain.
        QTest::addColumn<QString>("overwrite");
        QTest::addColumn<QByteArray>("sameSizeAndTime"); // the backup a.txt.bck after the run
        QTest::addColumn<QByteArray>("older");           // the backup b.txt.bck after the run
        QTest::addColumn<QStringList>("left");           // the list after the run
        QTest::newRow("No") << "OvwrN" << QByteArray("ALPHA") << QByteArray("old b")
                            << QStringList{"a.txt", "b.txt"};
        QTest::newRow("Yes") << "OvwrY" << QByteArray("alpha") << QByteArray("bravo")
                             << QStringList{};
        QTest::newRow("If Changed")
            << "OvwrC" << QByteArray("ALPHA") << QByteArray("bravo") << QStringList{};
    }
    void overwriteChoiceReachesTheRun() {
        QFETCH(QString, overwrite);
        QFETCH(QByteArray, sameSizeAndTime);
        QFETCH(QByteArray, older);
        QFETCH(QStringList, left);
        Program p;
        p.writeFile(QStringLiteral("c/Src/a.txt"), "alpha");
        p.writeFile(QStringLiteral("c/Src/b.txt"), "bravo");
        p.writeFile(QStringLiteral("d/Bak/a.txt.bck"), "ALPHA");
        p.writeFile(QStringLiteral("d/Bak/b.txt.bck"), "old b");
        // Only a.txt and its backup get the same modification time, a day back. The two hold
        // different bytes of equal length, so only size and time can make the backup count as
        // current.
        const QDateTime time = QDateTime::currentDateTime().addDays(-1);
        for (const char* name : {"c/Src/a.txt", "d/Bak/a.txt.bck"}) {
            QFile file(p.path(QString::fromLatin1(name)));
            // setFileTime acts on an open file, so each one is opened first.
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(time, QFileDevice::FileModificationTime));
        }
        p.start();
        addFiles(p, QStringLiteral("c:\\Src"), {QStringLiteral("a.txt"), QStringLiteral("b.txt")});
        readyToRun(p, QStringLiteral("c:\\Src"), QStringLiteral("d:\\Bak"));
        // The overwrite choice is clicked after readyToRun because Files Selected forces it back
        // to No.
        click(p.form1().findChild<OptionButton*>(overwrite));

        click(p.c().StartCmd);

        QCOMPARE(p.readFile(QStringLiteral("d/Bak/a.txt.bck")), sameSizeAndTime);
        QCOMPARE(p.readFile(QStringLiteral("d/Bak/b.txt.bck")), older);
        QCOMPARE(rowTexts(*p.c().List2), left);
    }

    // "Verify Copies" by the mouse, the keyboard and the accessibility bus: each sets the
    // state and clears it again. "Files Selected" and "Restart" keep it, as the state does.
    void verifyCopiesEveryWay_data() {
        QTest::addColumn<QString>("way");
        for (const char* way : {"mouse", "Space", "accessibility bus"})
            QTest::newRow(way) << QString::fromLatin1(way);
    }
    void verifyCopiesEveryWay() {
        QFETCH(QString, way);
        Program p;
        p.writeFile(QStringLiteral("c/a.txt"), "a");
        p.start();
        // The frame is shown and made active so the Space press and the accessible action reach a
        // visible check box that can take focus.
        p.frame->show();
        QApplication::setActiveWindow(p.frame.get());
        addFiles(p, QStringLiteral("c:\\"), {QStringLiteral("a.txt")});
        readyToRun(p, QStringLiteral("c:\\"), QStringLiteral("d:\\"));
        QCheckBox* verify = p.c().VerifyChk;
        QCOMPARE(verify->objectName(), QStringLiteral("VerifyChk"));
        QVERIFY(!verify->isChecked());
        QVERIFY(!p.state().VerifyCopies);
        // Toggles the check box by the way under test: a click, a Space press on the focused box,
        // or the toggle action of its accessible interface.
        const auto toggle = [&] {
            if (way == u"mouse") {
                click(verify);
            } else if (way == u"Space") {
                verify->setFocus();
                QTest::keyClick(verify, Qt::Key_Space);
            } else {
                QAccessibleInterface* face = QAccessible::queryAccessibleInterface(verify);
                QVERIFY(face && face->actionInterface());
                face->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
            }
        };

        toggle();
        QVERIFY(verify->isChecked());
        QVERIFY(p.state().VerifyCopies);
        toggle();
        QVERIFY(!verify->isChecked());
        QVERIFY(!p.state().VerifyCopies);
        // A third toggle leaves it checked, so the steps below can see that Files Selected and
        // Restart keep it.
        toggle();

        click(p.c().FSelectedCmd);
        QVERIFY(p.state().VerifyCopies);
        QVERIFY(verify->isChecked());
        choose(p.c().mnuRestart);
        QVERIFY(p.state().VerifyCopies);
        QVERIFY(verify->isChecked());
        QVERIFY(verify->isHidden()); // with the other options, until "Files Selected"
        // After Restart the list is empty, so an entry is needed before Files Selected shows the
        // options again.
        addFiles(p, QStringLiteral("c:\\"), {QStringLiteral("a.txt")});
        click(p.c().FSelectedCmd);
        QVERIFY(verify->isVisibleTo(&p.form1()));
        QVERIFY(verify->isChecked());
    }

    // On a drive that stores what it is given, a run that verifies copies as any run does.
    void verifiedRunCopiesAsUsual() {
        Program p;
        p.writeFile(QStringLiteral("c/Src/a.txt"), "alpha");
        p.writeFile(QStringLiteral("c/Src/b.txt"), "bravo");
        p.writeFile(QStringLiteral("d/Bak/b.txt.bck"), "old b");
        p.start();
        addFiles(p, QStringLiteral("c:\\Src"), {QStringLiteral("a.txt"), QStringLiteral("b.txt")});
        readyToRun(p, QStringLiteral("c:\\Src"), QStringLiteral("d:\\Bak"));
        // Overwrite Yes lets b.txt.bck be replaced, so both files are copied and verified.
        click(p.c().OvwrY);
        click(p.c().VerifyChk);
        QVERIFY(p.state().VerifyCopies);

        click(p.c().StartCmd);

        QCOMPARE(p.readFile(QStringLiteral("d/Bak/a.txt.bck")), QByteArray("alpha"));
        QCOMPARE(p.readFile(QStringLiteral("d/Bak/b.txt.bck")), QByteArray("bravo"));
        QCOMPARE(
            rowTexts(*p.c().BCKList),
            (QStringList{"c:\\Src\\a.txt", "------>d:\\Bak\\a.txt.bck", "c:\\Src\\b.txt",
                         "------>d:\\Bak\\b.txt.bck", "END ------------------------------------"}));
        QCOMPARE(rowTexts(*p.c().List2), QStringList{});
        // A verified run on this disk raises no message.
        QVERIFY(p.messages.messages().isEmpty());
    }

    void failedCopiesAreReportedOnceEach() {
        Program p;
        p.writeFile(QStringLiteral("c/Src/a.txt"), "a");
        p.writeFile(QStringLiteral("c/Src/b.txt"), "b");
        p.writeFile(QStringLiteral("c/Src/c.txt"), "c");
        // Folders stand where two of the copies would go: no file is listed there, and the
        // copy cannot be made.
        p.makeFolder(QStringLiteral("d/Bak/a.txt.bck"));
        p.makeFolder(QStringLiteral("d/Bak/c.txt.bck"));
        p.start();
        addFiles(p, QStringLiteral("c:\\Src"),
                 {QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt")});
        readyToRun(p, QStringLiteral("c:\\Src"), QStringLiteral("d:\\Bak"));

        click(p.c().StartCmd);

        const QString failed = QStringLiteral("Error copying files, files not copied.\r\n"
                                              "Copying of directories is not allowed, only "
                                              "files are allowed.");
        // Each failed copy raises its own message, so there are two identical ones rather than one
        // for the run.
        QCOMPARE(messageTexts(p), (QStringList{failed, failed}));
        // b.txt, between the two failures, is still copied.
        QCOMPARE(p.readFile(QStringLiteral("d/Bak/b.txt.bck")), QByteArray("b"));
        // Entries whose copy failed stay in the list, and only the successful copy is logged and
        // counted.
        QCOMPARE(rowTexts(*p.c().List2), (QStringList{"a.txt", "c.txt"}));
        QCOMPARE(rowTexts(*p.c().BCKList),
                 (QStringList{"c:\\Src\\b.txt", "------>d:\\Bak\\b.txt.bck",
                              "END ------------------------------------"}));
        QCOMPARE(p.c().NumBCKLbl->text(), QStringLiteral("1"));
    }
};

// The test class is declared in this .cpp with Q_OBJECT, so the moc output for it is included
// here.
QTEST_MAIN(TestMainFormWorkflow)
#include "test_main_form_workflow.moc"
