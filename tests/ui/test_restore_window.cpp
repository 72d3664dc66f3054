// The restore window: opened from the Action menu, the backups listed with the files they
// restore to, a restore of the selected rows by mouse, keyboard and the accessibility bus,
// a file in the way, and Stop.

#include "tests/support/scoped_mount.h"
#include "tests/support/stick_file_system.h"
#include "ui/copied_details_form.h"
#include "ui/restore_form.h"
#include "ui/run_status.h"
#include "ui_fixture.h"

#include <QAccessible>
#include <QCheckBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTimer>
#include <QTreeWidget>

#include <fcntl.h>
#include <sys/stat.h>

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {

// A moment with whole seconds, well in the past, for modification times.
const QDateTime Then = QDateTime(QDate(2026, 3, 5), QTime(14, 7, 0));

void setModified(const Program& p, const QString& relative, const QDateTime& time) {
    // Both times at once: the FAT driver of FUSE (fusefat) drops a modification time given
    // alone.
    const struct timespec times[2] = {{time_t(time.toSecsSinceEpoch()), 0},
                                      {time_t(time.toSecsSinceEpoch()), 0}};
    QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(p.path(relative)).constData(), times, 0) == 0);
}

QDateTime modified(const Program& p, const QString& relative) {
    return QFileInfo(p.path(relative)).lastModified();
}

RestoreForm& form8(const Program& p) {
    return *p.windows().form8;
}

// The rows of the restore list, one text a row: the chosen columns joined by " | ".
QStringList listed(const Program& p, const QList<int>& columns) {
    QStringList rows;
    const QTreeWidget& list = *form8(p).RestoreList();
    for (int i = 0; i < list.topLevelItemCount(); ++i) {
        QStringList cells;
        for (int column : columns)
            cells.append(list.topLevelItem(i)->text(column));
        rows.append(cells.join(QStringLiteral(" | ")));
    }
    return rows;
}

// The bus presses a button as a short animated click: this waits for the click.
void pressThroughTheBus(QAbstractButton* button) {
    QSignalSpy clicked(button, &QAbstractButton::clicked);
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(button);
    QVERIFY(face && face->actionInterface());
    face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QTRY_COMPARE(clicked.count(), 1);
}

void toggleThroughTheBus(QWidget* control) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
    QVERIFY(face && face->actionInterface());
    face->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
}

// A screen reader picks an item of a drop-down list by toggling it in the box's item list.
void pickThroughTheBus(QComboBox* box, const QString& text) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(box);
    QVERIFY(face && face->childCount() == 1);
    QAccessibleInterface* item = nullptr;
    for (int i = 0; i < face->child(0)->childCount(); ++i)
        if (face->child(0)->child(i)->text(QAccessible::Name).startsWith(text))
            item = face->child(0)->child(i);
    QVERIFY2(item && item->actionInterface(), qPrintable(text));
    item->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
}

// The restore window open over the backups below d:\Bak, restoring below c:.
void openOverBackups(Program& p) {
    p.start();
    p.frame->show();
    reachMenuItem(p, p.c().mnuAct, p.c().mnuRestore, QStringLiteral("mouse"));
    QVERIFY(form8(p).RestoreDir()->setPath(QStringLiteral("d:\\Bak")));
    click(form8(p).RestorePivotBCmd());
}

} // namespace

class TestRestoreWindow : public QObject {
    Q_OBJECT

    // Three backups of c:\Work\ in d:\Bak\Work, none of whose files is there any more.
    static void writeThreeBackups(const Program& p) {
        for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
            const QString backup = QStringLiteral("d/Bak/Work/%1.bck").arg(QLatin1String(name));
            p.writeFile(backup, QByteArray("backup of ") + name);
            setModified(p, backup, Then);
        }
    }

private slots:
    void opensFromTheActionMenu_data() {
        QTest::addColumn<QString>("way");
        for (const char* way : {"mouse", "access keys", "accessibility bus"})
            QTest::newRow(way) << QString::fromLatin1(way);
    }
    // It opens in front with the main window's source pivot and extension and overwriting
    // off, whatever was chosen in it before; "Close" hides it.
    void opensFromTheActionMenu() {
        QFETCH(QString, way);
        Program p;
        p.writeFile(QStringLiteral("c/Work/a.txt"));
        p.start();
        p.frame->show();
        goTo(p, QStringLiteral("c:\\Work"));
        selectRows(*p.c().File1, {"a.txt"});
        click(p.c().Addfile);
        click(p.c().FSelectedCmd);
        p.c().ComboExtFile->setCurrentIndex(1); // ".bkp"
        click(p.c().PPSCmd);
        QCOMPARE(p.state().SourcePivot, QStringLiteral("c:\\Work"));
        form8(p).RestoreOvwrY()->setChecked(true);

        reachMenuItem(p, p.c().mnuAct, p.c().mnuRestore, way);

        QTRY_COMPARE(shownWindows(*p.frame).value(0), QStringLiteral("Form8"));
        QCOMPARE(form8(p).subWindow()->windowTitle(), QStringLiteral("Restore Backup Files"));
        QCOMPARE(form8(p).restorePivot(), QStringLiteral("c:\\Work"));
        QCOMPARE(form8(p).RestoreToLbl()->text(), QStringLiteral("Restore to: c:\\Work"));
        QCOMPARE(form8(p).RestoreExtCombo()->currentText(), QStringLiteral(".bkp"));
        QCOMPARE(form8(p).extension(), QStringLiteral(".bkp"));
        QVERIFY(form8(p).RestoreOvwrN()->isChecked());
        QCOMPARE(form8(p).overwrite(), OverwriteChoice::No);
        QCOMPARE(form8(p).backupPivot(), QString());
        QVERIFY(!form8(p).RestoreCmd()->isEnabled());

        click(form8(p).cmdCloseF8());
        QVERIFY(!form8(p).isShown());
    }

    // Every control is found by its design name.
    void everyControlCarriesItsDesignName() {
        Program p;
        p.start();
        QStringList names;
        for (const QWidget* widget : form8(p).findChildren<QWidget*>())
            if (hasDesignName(*widget))
                names.append(widget->objectName());
        names.sort();
        QCOMPARE(names,
                 (QStringList{"RestoreCmd", "RestoreDir", "RestoreDrive", "RestoreExtCombo",
                              "RestoreExtLbl", "RestoreList", "RestoreOvwrC", "RestoreOvwrFrame",
                              "RestoreOvwrN", "RestoreOvwrY", "RestorePivotBCmd",
                              "RestorePivotBLbl", "RestoreToCmd", "RestoreToLbl",
                              "RestoreVerifyChk", "SelectAllCmd", "cmdCloseF8"}));
        QVERIFY(!form8(p).RestoreCmd()->whatsThis().isEmpty());
        QVERIFY(!form8(p).RestoreVerifyChk()->whatsThis().isEmpty());
        QCOMPARE(form8(p).RestoreVerifyChk()->text(), QStringLiteral("Verify Copies"));
    }

    void tabOrderReachesEveryControl() {
        Program p;
        p.writeFile(QStringLiteral("d/Bak/a.txt.bck"));
        openOverBackups(p);
        QWidget* first = form8(p).RestoreDrive();
        first->setFocus(Qt::TabFocusReason);
        QStringList names{first->objectName()};
        for (int i = 0; i < 20 && names.size() < 20; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            if (QApplication::focusWidget() == first)
                break;
            names.append(QApplication::focusWidget()->objectName());
        }
        // The option buttons are one stop, at the chosen one.
        QCOMPARE(names,
                 (QStringList{"RestoreDrive", "RestoreDir", "RestorePivotBCmd", "RestoreToCmd",
                              "RestoreExtCombo", "RestoreOvwrN", "RestoreVerifyChk", "RestoreList",
                              "SelectAllCmd", "cmdCloseF8"}));
    }

    // What the list says of the file a backup restores to is what a restore with If Changed
    // makes of it: the same where it leaves the file, times apart by less than the target's
    // drive keeps them counting as one time.
    void listsEachBackupWithTheFileItRestoresTo_data() {
        QTest::addColumn<QString>("drive");     // c:'s: the test's folder, "tmpfs" or "FAT32"
        QTest::addColumn<QByteArray>("target"); // empty: no file there
        QTest::addColumn<int>("targetLaterBySeconds");
        QTest::addColumn<int>("targetMode"); // its permission bits; 0: as written
        QTest::addColumn<QString>("state");
        QTest::newRow("no file there") << "" << QByteArray() << 0 << 0 << "missing";
        QTest::newRow("the same file") << "" << QByteArray("backup") << 0 << 0 << "same";
        QTest::newRow("changed since") << "" << QByteArray("changed") << 60 << 0 << "newer";
        QTest::newRow("older than the backup") << "" << QByteArray("old") << -60 << 0 << "older";
        QTest::newRow("same time, other size")
            << "" << QByteArray("longer file") << 0 << 0 << "other size";
        // FAT keeps times to two seconds: one second apart is the same time.
        QTest::newRow("a second later, same size, FAT")
            << "FAT32" << QByteArray("backup") << 1 << 0 << "same";
        QTest::newRow("a second earlier, other size, FAT")
            << "FAT32" << QByteArray("longer file") << -1 << 0 << "other size";
        // A drive that keeps times to the nanosecond tells a second apart.
        QTest::newRow("a second later, same size, tmpfs")
            << "tmpfs" << QByteArray("backup") << 1 << 0 << "newer";
        QTest::newRow("a second earlier, same size, tmpfs")
            << "tmpfs" << QByteArray("backup") << -1 << 0 << "older";
        QTest::newRow("same size and time, other permission bits")
            << "tmpfs" << QByteArray("backup") << 0 << 0600 << "other permissions";
    }
    void listsEachBackupWithTheFileItRestoresTo() {
        QFETCH(QString, drive);
        QFETCH(QByteArray, target);
        QFETCH(int, targetLaterBySeconds);
        QFETCH(int, targetMode);
        QFETCH(QString, state);
        Program p;
        QByteArray reason;
        std::unique_ptr<ScopedMount> tmpfs;
        std::unique_ptr<StickFileSystem> stick;
        if (drive == u"tmpfs" &&
            !(tmpfs = ScopedMount::tmpfs(p.path(QStringLiteral("c")), "size=1m", &reason)))
            QSKIP(reason.constData());
        if (drive == u"FAT32" &&
            !(stick = StickFileSystem::mount(StickFormat::Fat32, p.path(QStringLiteral("c")), 40,
                                             &reason)))
            QSKIP(reason.constData());
        // An odd second, which FAT cannot keep: a target on FAT a second apart from it is
        // kept as it is given.
        const QDateTime backupTime = Then.addSecs(1);
        p.writeFile(QStringLiteral("d/Bak/Work/a.txt.bck"), "backup");
        setModified(p, QStringLiteral("d/Bak/Work/a.txt.bck"), backupTime);
        if (!target.isEmpty()) {
            p.writeFile(QStringLiteral("c/Work/a.txt"), target);
            setModified(p, QStringLiteral("c/Work/a.txt"),
                        backupTime.addSecs(targetLaterBySeconds));
            if (targetMode != 0)
                QVERIFY(::chmod(QFile::encodeName(p.path(QStringLiteral("c/Work/a.txt"))),
                                mode_t(targetMode)) == 0);
        }
        openOverBackups(p);
        QCOMPARE(form8(p).RestorePivotBLbl()->text(), QStringLiteral("Backups below: d:\\Bak"));
        const QTreeWidget& list = *form8(p).RestoreList();
        QCOMPARE(list.headerItem()->text(4), QStringLiteral("Restores To"));
        QCOMPARE(list.headerItem()->text(5), QStringLiteral("File There"));
        QCOMPARE(listed(p, {0, 1, 2, 3, 4, 5}),
                 QStringList{"a.txt.bck | d:\\Bak\\Work | 6 | 3/05/26 14:07 | c:\\Work\\a.txt | " +
                             state});
    }

    // The extension chooses what is a backup; changing it lists anew.
    void extensionChoosesTheBackups_data() {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow(".bck") << ".bck" << QStringList{"a.txt.bck | c:\\a.txt"};
        QTest::newRow(".bkp, in any case") << ".bkp" << QStringList{"b.txt.BKP | c:\\b.txt"};
        QTest::newRow("none: every file, as it is")
            << "none"
            << QStringList{"a.txt.bck | c:\\a.txt.bck", "b.txt.BKP | c:\\b.txt.BKP",
                           "notes.txt | c:\\notes.txt", "x.txt | c:\\Sub\\x.txt"};
    }
    void extensionChoosesTheBackups() {
        QFETCH(QString, extension);
        QFETCH(QStringList, rows);
        Program p;
        for (const char* name :
             {"d/Bak/a.txt.bck", "d/Bak/b.txt.BKP", "d/Bak/notes.txt", "d/Bak/Sub/x.txt"})
            p.writeFile(QString::fromLatin1(name));
        p.start();
        p.frame->show();
        reachMenuItem(p, p.c().mnuAct, p.c().mnuRestore, QStringLiteral("mouse"));
        click(form8(p).RestoreToCmd()); // the browser stands at c:\ .
        QCOMPARE(form8(p).restorePivot(), QStringLiteral("c:"));
        QVERIFY(form8(p).RestoreDir()->setPath(QStringLiteral("d:\\Bak")));
        click(form8(p).RestorePivotBCmd());
        form8(p).RestoreExtCombo()->setCurrentIndex(
            form8(p).RestoreExtCombo()->findText(extension));
        QCOMPARE(listed(p, {0, 4}), rows);
    }

    void restoresTheSelectedRows_data() {
        QTest::addColumn<QString>("way");
        for (const char* way : {"mouse", "keyboard", "accessibility bus"})
            QTest::newRow(way) << QString::fromLatin1(way);
    }
    // The restore takes the selected rows only; with none selected it is off. The restored
    // files are the backups' bytes and times, their rows leave the list, and the log tells
    // of the run in the main window and in "Copied File Details".
    void restoresTheSelectedRows() {
        QFETCH(QString, way);
        Program p;
        writeThreeBackups(p);
        openOverBackups(p);
        RestoreForm& form = form8(p);
        QCOMPARE(listed(p, {0}), (QStringList{"a.txt.bck", "b.txt.bck", "c.txt.bck"}));
        QVERIFY(!form.RestoreCmd()->isEnabled());

        QTreeWidget* list = form.RestoreList();
        if (way == u"mouse") {
            clickRow(*list, 0);
            clickRow(*list, 2, Qt::ControlModifier);
            click(form.RestoreCmd());
        } else if (way == u"keyboard") {
            list->setFocus();
            // Space selects the first row; Ctrl moves on without selecting, and Ctrl+Space
            // adds the row it stands on.
            QTest::keyClick(list, Qt::Key_Home);
            QTest::keyClick(list, Qt::Key_Space);
            QTest::keyClick(list, Qt::Key_Down, Qt::ControlModifier);
            QTest::keyClick(list, Qt::Key_Down, Qt::ControlModifier);
            QTest::keyClick(list, Qt::Key_Space, Qt::ControlModifier);
            QTest::keyClick(list, Qt::Key_Tab);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); // past "Select All"
            QCOMPARE(QApplication::focusWidget(), form.RestoreCmd());
            QTest::keyClick(form.RestoreCmd(), Qt::Key_Space);
            finishRuns();
        } else {
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(list);
            QVERIFY(face && face->tableInterface());
            // As a screen reader finds them once the list is laid out.
            QTRY_COMPARE(face->tableInterface()->rowCount(), 3);
            QVERIFY(face->tableInterface()->selectRow(0));
            QVERIFY(face->tableInterface()->selectRow(2));
            pressThroughTheBus(form.RestoreCmd());
            finishRuns();
        }

        for (const char* name : {"a.txt", "c.txt"}) {
            const QString restored = QStringLiteral("c/Work/") + QLatin1String(name);
            QCOMPARE(p.readFile(restored), QByteArray("backup of ") + name);
            QCOMPARE(modified(p, restored), Then);
        }
        QVERIFY(!p.exists(QStringLiteral("c/Work/b.txt")));
        QCOMPARE(listed(p, {0, 6}), QStringList{"b.txt.bck | "});
        QVERIFY(!form.RestoreCmd()->isEnabled());
        const QStringList log = rowTexts(*p.c().BCKList);
        QCOMPARE(log.value(0), QStringLiteral("Restore from d:\\Bak to c:"));
        QCOMPARE(log.last(), QStringLiteral("END ------------------------------------"));
        click(p.c().CopiedDCmd);
        QVERIFY(p.windows().form4->Text1()->toPlainText().startsWith(
            QStringLiteral("Restore from d:\\Bak to c:")));
        // The backups stay as they were.
        QCOMPARE(p.readFile(QStringLiteral("d/Bak/Work/b.txt.bck")), QByteArray("backup of b.txt"));
    }

    // "Verify Copies" by the mouse, the keyboard and the accessibility bus sets the restore's
    // choice and clears it again; a restore that verifies restores as any does. Every opening
    // starts from the main window's "Verify Copies".
    void verifyCopiesEveryWay_data() {
        QTest::addColumn<QString>("way");
        for (const char* way : {"mouse", "Space", "accessibility bus"})
            QTest::newRow(way) << QString::fromLatin1(way);
    }
    void verifyCopiesEveryWay() {
        QFETCH(QString, way);
        Program p;
        writeThreeBackups(p);
        openOverBackups(p);
        RestoreForm& form = form8(p);
        QCheckBox* verify = form.RestoreVerifyChk();
        QVERIFY(!verify->isChecked());
        QVERIFY(!form.verify());
        const auto toggle = [&] {
            if (way == u"mouse") {
                click(verify);
            } else if (way == u"Space") {
                verify->setFocus();
                QTest::keyClick(verify, Qt::Key_Space);
            } else {
                toggleThroughTheBus(verify);
            }
        };

        toggle();
        QVERIFY(form.verify());
        toggle();
        QVERIFY(!form.verify());
        toggle();
        QVERIFY(verify->isChecked());
        QVERIFY(form.verify());
        click(form.SelectAllCmd());
        click(form.RestoreCmd());

        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            QCOMPARE(p.readFile(QStringLiteral("c/Work/") + QLatin1String(name)),
                     QByteArray("backup of ") + name);
        QCOMPARE(listed(p, {0}), QStringList{});

        // Opened again: the main window's choice, which is off.
        choose(p.c().mnuRestore);
        QVERIFY(!form.verify());
        QVERIFY(!verify->isChecked());
    }

    void opensWithTheMainWindowsVerifyChoice() {
        Program p;
        p.writeFile(QStringLiteral("c/Work/a.txt"));
        p.start();
        p.frame->show();
        goTo(p, QStringLiteral("c:\\Work"));
        selectRows(*p.c().File1, {"a.txt"});
        click(p.c().Addfile);
        click(p.c().FSelectedCmd);
        click(p.c().VerifyChk);
        QVERIFY(p.state().VerifyCopies);

        reachMenuItem(p, p.c().mnuAct, p.c().mnuRestore, QStringLiteral("mouse"));

        QTRY_COMPARE(shownWindows(*p.frame).value(0), QStringLiteral("Form8"));
        QVERIFY(form8(p).RestoreVerifyChk()->isChecked());
        QVERIFY(form8(p).verify());
        // The restore's own choice is its own: the main window's stays.
        click(form8(p).RestoreVerifyChk());
        QVERIFY(!form8(p).verify());
        QVERIFY(p.state().VerifyCopies);
        QVERIFY(p.c().VerifyChk->isChecked());
    }

    void fileInTheWay_data() {
        QTest::addColumn<int>("choice"); // OverwriteChoice
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("overwriting off: kept, with its reason")
            << int(OverwriteChoice::No) << QByteArray("mine")
            << QStringList{"a.txt.bck | kept: a file stands there and overwriting is off"};
        QTest::newRow("overwriting on: replaced")
            << int(OverwriteChoice::Yes) << QByteArray("backup") << QStringList{};
        QTest::newRow("if changed: replaced where it differs")
            << int(OverwriteChoice::IfChanged) << QByteArray("backup") << QStringList{};
    }
    void fileInTheWay() {
        QFETCH(int, choice);
        QFETCH(QByteArray, content);
        QFETCH(QStringList, rows);
        Program p;
        p.writeFile(QStringLiteral("d/Bak/Work/a.txt.bck"), "backup");
        setModified(p, QStringLiteral("d/Bak/Work/a.txt.bck"), Then);
        p.writeFile(QStringLiteral("c/Work/a.txt"), "mine");
        openOverBackups(p);
        OptionButton* options[] = {form8(p).RestoreOvwrN(), form8(p).RestoreOvwrY(),
                                   form8(p).RestoreOvwrC()};
        click(options[choice]);
        QCOMPARE(int(form8(p).overwrite()), choice);
        click(form8(p).SelectAllCmd());
        click(form8(p).RestoreCmd());
        QCOMPARE(p.readFile(QStringLiteral("c/Work/a.txt")), content);
        QCOMPARE(listed(p, {0, 6}), rows);
    }

    void stopEndsTheRun_data() {
        QTest::addColumn<QString>("way");
        QTest::newRow("mouse") << "mouse";
        QTest::newRow("Esc") << "Esc";
        QTest::newRow("accessibility bus") << "accessibility bus";
    }
    // Stopped before its first entry: nothing restored, every row stays and says why.
    void stopEndsTheRun() {
        QFETCH(QString, way);
        Program p;
        writeThreeBackups(p);
        openOverBackups(p);
        QPushButton* stop = p.frame->runStatus().stopButton();
        bool shown = false;
        click(form8(p).SelectAllCmd());
        QTimer::singleShot(0, p.frame.get(), [&] {
            shown = stop->isVisible();
            if (way == u"mouse")
                QTest::mouseClick(p.frame->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                                  stop->mapTo(p.frame.get(), stop->rect().center()));
            else if (way == u"Esc")
                QTest::keyClick(p.frame->windowHandle(), Qt::Key_Escape);
            else
                pressThroughTheBus(stop);
        });
        click(form8(p).RestoreCmd());

        QVERIFY(shown);
        QVERIFY(stop->isHidden());
        const QString status = p.frame->runStatus().text();
        QVERIFY2(status.startsWith(QStringLiteral("Restore stopped: 0 of 3 files done")),
                 qPrintable(status));
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            QVERIFY(!p.exists(QStringLiteral("c/Work/") + QLatin1String(name)));
        const QString stopped = QStringLiteral(" | not restored: the run was stopped");
        QCOMPARE(listed(p, {0, 6}), (QStringList{"a.txt.bck" + stopped, "b.txt.bck" + stopped,
                                                 "c.txt.bck" + stopped}));
        QCOMPARE(rowTexts(*p.c().BCKList).last(),
                 QStringLiteral("END ------------------------------------"));
    }

    // A choice made during the run, here as the bus makes it (which the held input lets
    // through), waits until the run is over: the list the run works on stays as it was. The
    // bus's press ends in the button's click a tenth of a second later, when this short run
    // may be over: the click is made at once.
    void choicesDuringARunWaitForItsEnd() {
        Program p;
        writeThreeBackups(p);
        openOverBackups(p);
        QString pivotDuringTheRun;
        click(form8(p).SelectAllCmd());
        QTimer::singleShot(0, p.frame.get(), [&] {
            form8(p).RestoreToCmd()->click();
            pivotDuringTheRun = form8(p).restorePivot();
        });
        click(form8(p).RestoreCmd());

        QCOMPARE(pivotDuringTheRun, QStringLiteral("c:"));
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            QVERIFY(p.exists(QStringLiteral("c/Work/") + QLatin1String(name)));
        // Then the browser's folder became the restore pivot, and the list was made anew.
        QCOMPARE(form8(p).restorePivot(), QStringLiteral("d:\\Bak"));
        QCOMPARE(listed(p, {4}), (QStringList{"d:\\Bak\\Work\\a.txt", "d:\\Bak\\Work\\b.txt",
                                              "d:\\Bak\\Work\\c.txt"}));
    }

    // Every step through the accessibility bus alone: the menu, the drive box, the pivot
    // buttons, the extension, the overwrite choice, Select All and Restore.
    void drivenThroughTheAccessibilityBus() {
        Program p;
        p.writeFile(QStringLiteral("d/Work/a.txt.bkp"), "backup");
        p.writeFile(QStringLiteral("d/Work/b.txt.bck"), "other");
        p.writeFile(QStringLiteral("c/Work/a.txt"), "mine");
        setModified(p, QStringLiteral("c/Work/a.txt"), Then);
        setModified(p, QStringLiteral("d/Work/a.txt.bkp"), Then.addSecs(60));
        p.start();
        p.frame->show();
        reachMenuItem(p, p.c().mnuAct, p.c().mnuRestore, QStringLiteral("accessibility bus"));
        RestoreForm& form = form8(p);
        QTRY_VERIFY(form.isShown());

        pickThroughTheBus(form.RestoreDrive(), QStringLiteral("d:"));
        QCOMPARE(form.RestoreDir()->path(), QStringLiteral("d:\\"));
        pressThroughTheBus(form.RestorePivotBCmd());
        pickThroughTheBus(form.RestoreDrive(), QStringLiteral("c:"));
        pressThroughTheBus(form.RestoreToCmd());
        pickThroughTheBus(form.RestoreExtCombo(), QStringLiteral(".bkp"));
        toggleThroughTheBus(form.RestoreOvwrY());
        QCOMPARE(listed(p, {0, 4, 5}), QStringList{"a.txt.bkp | c:\\Work\\a.txt | older"});
        pressThroughTheBus(form.SelectAllCmd());
        pressThroughTheBus(form.RestoreCmd());
        finishRuns();

        QCOMPARE(p.readFile(QStringLiteral("c/Work/a.txt")), QByteArray("backup"));
        QCOMPARE(listed(p, {0}), QStringList{});
        pressThroughTheBus(form.cmdCloseF8());
        QVERIFY(!form.isShown());
    }
};

QTEST_MAIN(TestRestoreWindow)
#include "test_restore_window.moc"
