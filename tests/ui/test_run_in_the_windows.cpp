// A backup run in the windows: Stop by the mouse and the keyboard, the user's other input
// waiting until the run is over, and the figures of the status bar.

#include "ui/about_form.h"
#include "ui/path_details_form.h"
#include "ui/run_status.h"
#include "ui_fixture.h"

#include <QCloseEvent>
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
        // Found by its design name on the accessibility bus, as every other control is.
        QCOMPARE(stop->accessibleDescription(), QStringLiteral("StopCmd"));
        QVERIFY(!stop->whatsThis().isEmpty());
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
};

QTEST_MAIN(TestRunInTheWindows)
#include "test_run_in_the_windows.moc"
