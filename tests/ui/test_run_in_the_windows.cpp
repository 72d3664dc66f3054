// A backup run in the windows: Stop by the mouse and the keyboard, the user's other input
// waiting until the run is over, and the figures of the status bar; and a check of the
// backups, which runs the same way.

#include "tests/support/tree_snapshot.h"
#include "ui/about_form.h"
#include "ui/copied_details_form.h"
#include "ui/path_details_form.h"
#include "ui/run_status.h"
#include "ui/window_run_follower.h"
#include "ui_fixture.h"

#include <QAccessible>
#include <QCloseEvent>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStatusBar>
#include <QTimer>
#include <QWindow>

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {

// A click as the window system brings it: to the window, at the widget's place in it.
void clickThroughWindow(QWidget* widget, QPoint at = {}) {
    QWidget* top = widget->window();
    if (at.isNull())
        at = widget->rect().center();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier, widget->mapTo(top, at));
}

// The lines of "Copied File Details".
QStringList copiedDetails(const Program& p) {
    QStringList lines = p.windows().form4->Text1()->toPlainText().split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

const QString EndLine = QStringLiteral("END ------------------------------------");

} // namespace

class TestRunInTheWindows : public QObject {
    Q_OBJECT

    // Three files in c:\Work, ready to be backed up to d:\Bak; the frame shown.
    static void prepare(Program& p) {
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            p.writeFile(QStringLiteral("c/Work/") + QLatin1String(name), name);
        p.start();
        QVERIFY(QTest::qWaitForWindowExposed(p.frame.get()));
        goTo(p, QStringLiteral("c:\\Work"));
        selectRows(*p.c().File1, {"a.txt", "b.txt", "c.txt"});
        click(p.c().Addfile);
        click(p.c().FSelectedCmd);
        goTo(p, QStringLiteral("c:\\Work"));
        click(p.c().PPSCmd);
        goTo(p, QStringLiteral("d:\\"));
        click(p.c().PPBCmd);
    }

    // Runs what a user does once the run has begun: the first moment the run lets the
    // windows answer.
    static void duringTheRun(Program& p, const std::function<void()>& action) {
        QTimer::singleShot(0, p.frame.get(), action);
        click(p.c().StartCmd);
    }

private slots:
    void stopEndsTheRun_data() {
        QTest::addColumn<QString>("way");
        QTest::newRow("mouse") << "mouse";
        QTest::newRow("Esc") << "Esc";
        QTest::newRow("Space on the focused Stop") << "Space";
        // Tab waits for the run's end: the focus stays on Stop.
        QTest::newRow("Tab, then Enter") << "Tab Enter";
        QTest::newRow("closing the window") << "close";
    }

    void stopEndsTheRun() {
        QFETCH(QString, way);
        Program p;
        prepare(p);
        RunStatus& status = p.frame->runStatus();
        QPushButton* stop = status.stopButton();
        QCOMPARE(stop->objectName(), QStringLiteral("StopCmd"));
        // A screen reader reads its help after its name.
        QVERIFY(!stop->whatsThis().isEmpty());
        QCOMPARE(stop->accessibleDescription(), stop->whatsThis());
        QVERIFY(stop->isHidden());
        bool shown = false;

        duringTheRun(p, [&] {
            shown = stop->isVisible() && stop->hasFocus();
            QWindow* window = p.frame->windowHandle();
            if (way == u"mouse")
                clickThroughWindow(stop);
            else if (way == u"Esc")
                QTest::keyClick(window, Qt::Key_Escape);
            else if (way == u"Space")
                QTest::keyClick(window, Qt::Key_Space);
            else if (way == u"Tab Enter") {
                QTest::keyClick(window, Qt::Key_Tab);
                QTest::keyClick(window, Qt::Key_Return);
            } else {
                // As the window system asks the window to close.
                QCloseEvent close;
                QCoreApplication::sendEvent(window, &close);
            }
        });

        QVERIFY(shown);
        // Stopped before its first entry: nothing copied, every entry still listed, and
        // the log ends as after any run.
        QCOMPARE(rowTexts(*p.c().BCKList), QStringList{"END ------------------------------------"});
        QCOMPARE(rowTexts(*p.c().List2), (QStringList{"a.txt", "b.txt", "c.txt"}));
        QVERIFY(!p.exists(QStringLiteral("d/a.txt.bck")));
        QVERIFY(stop->isHidden());
        QVERIFY2(status.text().startsWith(QStringLiteral("Backup stopped: 0 of 3 files done")),
                 qPrintable(status.text()));
        QVERIFY(!p.c().FSelectedCmd->isHidden()); // back in the selection phase
        // A window closed during the run closes once the run is over.
        QTRY_COMPARE(p.frame->isVisible(), way != u"close");
    }

    // A click elsewhere during the run waits until the run is over, then acts.
    void otherInputWaitsForTheRunsEnd() {
        Program p;
        prepare(p);
        QAction* about = p.c().mnuAbout;
        QMenuBar* bar = p.frame->menuBar();
        QVERIFY(bar->actions().contains(about));
        bool aboutDuringTheRun = true;
        bool runWentOn = false;

        duringTheRun(p, [&] {
            clickThroughWindow(bar, bar->actionGeometry(about).center());
            aboutDuringTheRun = p.windows().form3->isShown();
            runWentOn = p.frame->runStatus().stopButton()->isVisible();
        });

        QVERIFY(runWentOn);
        QVERIFY(!aboutDuringTheRun);
        QCOMPARE(rowTexts(*p.c().List2), QStringList{}); // the run copied everything
        QTRY_VERIFY(p.windows().form3->isShown());
    }

    // The status bar ends with what the run did, files and bytes.
    void statusBarShowsFilesAndBytes() {
        Program p;
        prepare(p);

        click(p.c().StartCmd);

        const QString text = p.frame->runStatus().text();
        QVERIFY2(
            text.startsWith(QStringLiteral("Backup: 3 of 3 files done, 15 bytes of 15 bytes")) ||
                text.startsWith(QStringLiteral("Backup: 3 of 3 files done, 15 B of 15 B")),
            qPrintable(text));
        QCOMPARE(p.readFile(QStringLiteral("d/c.txt.bck")), QByteArray("c.txt"));
    }

    // "Check Backups" by the mouse, the access keys and the accessibility bus: it reads each
    // backup and compares it with its file, shows the log in "Copied File Details" and in
    // the main window, leaves the list and the phase as they were, and changes nothing on
    // any drive. The status bar ends with what it checked.
    void checkBackupsEveryWay_data() {
        QTest::addColumn<QString>("way");
        for (const char* way : {"mouse", "access keys", "accessibility bus"})
            QTest::newRow(way) << QString::fromLatin1(way);
    }
    void checkBackupsEveryWay() {
        QFETCH(QString, way);
        Program p;
        prepare(p);
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            p.writeFile(QStringLiteral("d/%1.bck").arg(QLatin1String(name)), name);
        const TreeSnapshot before = snapshotTree(p.path());
        QVERIFY(p.c().mnuCheck->isEnabled());

        reachMenuItem(p, p.c().mnuAct, p.c().mnuCheck, way);

        QTRY_VERIFY(p.windows().form4->isShown());
        QStringList log{"Check of the backups in d:"};
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            log << QStringLiteral("c:\\Work\\%1").arg(QLatin1String(name))
                << QStringLiteral("------>d:->%1.bck is the same as its file.")
                       .arg(QLatin1String(name));
        log << EndLine;
        QCOMPARE(copiedDetails(p), log);
        QCOMPARE(rowTexts(*p.c().BCKList), log);
        QCOMPARE(shownWindows(*p.frame).value(0), QStringLiteral("Form4"));
        QVERIFY(p.messages.messages().isEmpty());
        QCOMPARE(rowTexts(*p.c().List2), (QStringList{"a.txt", "b.txt", "c.txt"}));
        QVERIFY(p.c().StartCmd->isVisibleTo(&p.form1()));
        QVERIFY(p.c().mnuCheck->isEnabled());
        const QString status = p.frame->runStatus().text();
        QVERIFY2(status.startsWith(QStringLiteral("Check: 3 of 3 files done")), qPrintable(status));
        QVERIFY(p.frame->runStatus().stopButton()->isHidden());
        QCOMPARE(treeChanges(before, snapshotTree(p.path())), QStringList{});
    }

    // A backup that is not its file's copy is told in the log, and in one message at the end.
    void checkTellsOfBackupsNotTheSame_data() {
        QTest::addColumn<QByteArray>("backup"); // of b.txt; null: none
        QTest::addColumn<QString>("finding");
        QTest::addColumn<bool>("message");
        QTest::newRow("all the same") << QByteArray("b.txt") << "is the same as its file." << false;
        QTest::newRow("one differs, at its size")
            << QByteArray("b.TXT") << "differs from its file from byte 3." << true;
        QTest::newRow("one shorter")
            << QByteArray("b.t") << "is shorter than its file: it ends before byte 4." << true;
        QTest::newRow("one missing") << QByteArray() << "is missing." << true;
    }
    void checkTellsOfBackupsNotTheSame() {
        QFETCH(QByteArray, backup);
        QFETCH(QString, finding);
        QFETCH(bool, message);
        Program p;
        prepare(p);
        p.writeFile(QStringLiteral("d/a.txt.bck"), "a.txt");
        p.writeFile(QStringLiteral("d/c.txt.bck"), "c.txt");
        if (!backup.isNull())
            p.writeFile(QStringLiteral("d/b.txt.bck"), backup);
        const TreeSnapshot before = snapshotTree(p.path());

        choose(p.c().mnuCheck);

        QCOMPARE(copiedDetails(p).value(4), "------>d:->b.txt.bck " + finding);
        QCOMPARE(copiedDetails(p).size(), 8);
        QCOMPARE(p.messages.texts(),
                 message ? QStringList{"Some backups are not the same as their files.\r\n"
                                       "\"Copied File Details\" shows which."}
                         : QStringList{});
        QCOMPARE(rowTexts(*p.c().List2), (QStringList{"a.txt", "b.txt", "c.txt"}));
        QCOMPARE(treeChanges(before, snapshotTree(p.path())), QStringList{});
    }

    // Stopped as a backup run is, before its first entry: the log tells no backup, and no
    // message says that any differs.
    void checkStopsAsARunDoes() {
        Program p;
        prepare(p);
        p.writeFile(QStringLiteral("d/a.txt.bck"), "other");
        bool shown = false;
        QTimer::singleShot(0, p.frame.get(), [&] {
            shown = p.frame->runStatus().stopButton()->isVisible();
            QTest::keyClick(p.frame->windowHandle(), Qt::Key_Escape);
        });

        choose(p.c().mnuCheck);

        QVERIFY(shown);
        QCOMPARE(copiedDetails(p), (QStringList{"Check of the backups in d:", EndLine}));
        QVERIFY(p.messages.messages().isEmpty());
        const QString status = p.frame->runStatus().text();
        QVERIFY2(status.startsWith(QStringLiteral("Check stopped: 0 of 3 files done")),
                 qPrintable(status));
    }

    // Asked for through the bus during a backup run, the check waits for the run's end; the
    // run leaves the window in its selection phase, where there is no check to make.
    void checkAskedForDuringARunWaits() {
        Program p;
        prepare(p);
        bool checkedDuringTheRun = true;
        duringTheRun(p, [&] {
            pressMenuItemThroughTheBus(p, p.c().mnuAct, p.c().mnuCheck);
            checkedDuringTheRun = p.windows().form4->isShown();
        });

        QVERIFY(!checkedDuringTheRun);
        QCOMPARE(p.readFile(QStringLiteral("d/a.txt.bck")), QByteArray("a.txt"));
        QTest::qWait(50);
        QVERIFY(!p.windows().form4->isShown());
        QVERIFY(!rowTexts(*p.c().BCKList).contains(QStringLiteral("Check of the backups in d:")));
        QVERIFY(!p.c().mnuCheck->isEnabled());
    }

    // While copies are read back, the status bar says how much of them, with the sizes as
    // it shows every size, and the bar follows; Stop still stops, also once the run writes
    // to the drive.
    void statusBarShowsVerifying_data() {
        QTest::addColumn<bool>("writingToDrive");
        QTest::addColumn<qint64>("verified");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<int>("bar"); // in thousandths
        constexpr qint64 MiB = qint64(1) << 20;
        QTest::newRow("a quarter") << false << MiB / 4 << MiB << 250;
        QTest::newRow("all of it") << false << MiB << MiB << 1000;
        QTest::newRow("none yet, while writing to the drive") << true << qint64(0) << 2 * MiB << 0;
        QTest::newRow("half, while writing to the drive") << true << MiB << 2 * MiB << 500;
    }
    void statusBarShowsVerifying() {
        QFETCH(bool, writingToDrive);
        QFETCH(qint64, verified);
        QFETCH(qint64, total);
        QFETCH(int, bar);
        Program p;
        p.start();
        QVERIFY(QTest::qWaitForWindowExposed(p.frame.get()));
        RunStatus& status = p.frame->runStatus();
        bool stopped = false;
        {
            WindowRunFollower follower(&status, RunKind::Backup);
            follower.runStarted(2, 3 * total);
            follower.fileStarted(QStringLiteral("c:\\Work\\a.txt"), total);
            if (writingToDrive)
                follower.writingToDrive();
            follower.verifying(verified, total);
            // As the window thread takes the figures, a few times a second in a run.
            follower.show();

            const QLocale locale;
            const QString text = status.text();
            QVERIFY2(text.startsWith(QStringLiteral("Verifying %1 of %2")
                                         .arg(locale.formattedDataSize(verified, 1),
                                              locale.formattedDataSize(total, 1))),
                     qPrintable(text));
            QCOMPARE(status.bar()->maximum(), 1000);
            QCOMPARE(status.bar()->value(), bar);
            QVERIFY(status.stopButton()->isEnabled());
            click(status.stopButton());
            stopped = follower.stopRequested();
        }
        QVERIFY(stopped);
        QVERIFY(status.stopButton()->isHidden());
    }
};

QTEST_MAIN(TestRunInTheWindows)
#include "test_run_in_the_windows.moc"
