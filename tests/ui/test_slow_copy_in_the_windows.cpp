// A big file from a slow drive, copied in the windows: they answer while the one file's
// copy goes on, also while a read of it is held inside the system, and Stop, by the mouse or
// through the accessibility bus, ends the run with the old backup whole. The slow drive is a FUSE
// file system of the test's (skipped where the machine has no FUSE or python3-fusepy).

#include "tests/support/held_source_drive.h"
#include "ui/copied_details_form.h"
#include "ui/run_status.h"
#include "ui_fixture.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTimer>
#include <QWindow>

#include <future>
#include <mutex>
#include <optional>
#include <thread>

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {

constexpr qint64 FilmSize = qint64(6) << 20;
// About a second and a half for the film: many answers of the windows fall within it.
constexpr qint64 FilmRate = qint64(4) << 20;

// What the status bar showed at one moment of the run.
struct Moment {
    QString text;
    int value = 0;
    int maximum = 0;
};

} // namespace

class TestSlowCopyInTheWindows : public QObject {
    Q_OBJECT

    // c:\Work\a.txt, c:\Slow\film.bin (slow) and c:\Work\c.txt, ready to be backed up to
    // d:; the film has an old backup. None where the slow drive cannot be made.
    static std::unique_ptr<HeldSourceDrive> prepare(Program& p) {
        HeldSourceDrive::Options options;
        options.rate = FilmRate;
        return prepare(p, options);
    }
    static std::unique_ptr<HeldSourceDrive> prepare(Program& p,
                                                    const HeldSourceDrive::Options& options) {
        p.writeFile(QStringLiteral("c/Work/a.txt"), "alpha");
        p.writeFile(QStringLiteral("c/Work/c.txt"), "charlie");
        p.writeFile(QStringLiteral("d/Slow/film.bin.bck"), "the old backup");
        p.makeFolder(QStringLiteral("c/Slow"));
        QByteArray reason;
        std::unique_ptr<HeldSourceDrive> slow =
            HeldSourceDrive::mount(p.path(QStringLiteral("c/Slow")), QStringLiteral("film.bin"),
                                   FilmSize, options, &reason);
        if (!slow) {
            qInfo("skipped: %s", reason.constData());
            return nullptr;
        }
        p.start();
        if (!QTest::qWaitForWindowExposed(p.frame.get()))
            return nullptr;
        const auto add = [&](const QString& folder, const QString& name) {
            goTo(p, folder);
            selectRows(*p.c().File1, {name});
            click(p.c().Addfile);
        };
        add(QStringLiteral("c:\\Work"), QStringLiteral("a.txt"));
        add(QStringLiteral("c:\\Slow"), QStringLiteral("film.bin"));
        add(QStringLiteral("c:\\Work"), QStringLiteral("c.txt"));
        click(p.c().FSelectedCmd);
        click(p.c().OvwrY);
        goTo(p, QStringLiteral("c:\\"));
        click(p.c().PPSCmd);
        goTo(p, QStringLiteral("d:\\"));
        click(p.c().PPBCmd);
        return slow;
    }

    // The film's reads wait half-way, until the test lets them go.
    static HeldSourceDrive::Options heldHalfWay() {
        HeldSourceDrive::Options options;
        options.holdFrom = FilmSize / 2;
        options.holdTimeoutSeconds = 20;
        return options;
    }

    // A run stopped within the film: its copy dropped, its old backup whole with nothing left
    // beside it, the copy made before it kept and the one after it not made.
    static void checkStoppedWithinTheFilm(const Program& p) {
        QCOMPARE(p.readFile(QStringLiteral("d/Slow/film.bin.bck")), QByteArray("the old backup"));
        QCOMPARE(
            QDir(p.path(QStringLiteral("d/Slow")))
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("film.bin.bck")});
        QCOMPARE(p.readFile(QStringLiteral("d/Work/a.txt.bck")), QByteArray("alpha"));
        QVERIFY(!p.exists(QStringLiteral("d/Work/c.txt.bck")));
    }

    // Whether the moment falls within the film's copy, with some of it written.
    static bool withinTheFilm(const Moment& moment) {
        return moment.text.contains(QStringLiteral("film.bin")) && moment.value > 0 &&
               moment.value < moment.maximum;
    }

    // A question of another thread's, answered on the window thread as the accessibility
    // bus's are. Posted by name, so that the event carries nothing of the asking thread's.
    std::mutex m_asking;
    std::function<QString()> m_question;
    std::promise<QString> m_answer;
    Q_INVOKABLE void answerQuestion() {
        const std::lock_guard lock(m_asking);
        m_answer.set_value(m_question());
    }

private slots:
    void windowsAnswerDuringOneFilesCopy() {
        Program p;
        const std::unique_ptr<HeldSourceDrive> slow = prepare(p);
        if (!slow)
            QSKIP("no slow drive here (FUSE, python3-fusepy)");
        RunStatus& status = p.frame->runStatus();
        QList<Moment> moments;
        QTimer ticks;
        ticks.setInterval(20);
        connect(&ticks, &QTimer::timeout, this, [&] {
            if (status.stopButton()->isVisible())
                moments.append({status.text(), status.bar()->value(), status.bar()->maximum()});
        });
        ticks.start();

        click(p.c().StartCmd);

        // The timer fired more than once within the one copy, and the bar moved there.
        QList<int> within;
        for (const Moment& moment : std::as_const(moments))
            if (withinTheFilm(moment) && !within.contains(moment.value))
                within.append(moment.value);
        QVERIFY2(within.size() >= 2, qPrintable(QString::number(moments.size())));
        QCOMPARE(p.readFile(QStringLiteral("d/Slow/film.bin.bck")),
                 HeldSourceDrive::expectedBytes(0, FilmSize));
        QCOMPARE(rowTexts(*p.c().List2), QStringList{});
    }

    // A read of the film held inside the system: the window still answers, as the
    // accessibility bus asks it, from the window thread's event loop, what another thread (a
    // screen reader's request) wants to know. Stop through the bus is heard at once, and once
    // the read returns the run ends with the old backup whole.
    void windowAnswersWhileAReadIsHeld() {
        Program p;
        const std::unique_ptr<HeldSourceDrive> held = prepare(p, heldHalfWay());
        if (!held)
            QSKIP("no held drive here (FUSE, python3-fusepy)");
        QPushButton* stop = p.frame->runStatus().stopButton();
        // Asked of the window thread; none where it did not answer within a second.
        const auto ask = [&](std::function<QString()> question) -> std::optional<QString> {
            std::future<QString> answered;
            {
                const std::lock_guard lock(m_asking);
                m_question = std::move(question);
                m_answer = std::promise<QString>();
                answered = m_answer.get_future();
            }
            QMetaObject::invokeMethod(this, "answerQuestion", Qt::QueuedConnection);
            if (answered.wait_for(std::chrono::seconds(1)) != std::future_status::ready)
                return std::nullopt;
            return answered.get();
        };
        std::optional<QString> heard;
        std::optional<QString> afterStop;
        qint64 answerMs = -1;
        std::thread reader([&] {
            if (!held->waitUntilHeld(20000))
                return;
            QElapsedTimer took;
            took.start();
            heard = ask([&] {
                QAccessibleInterface* face = QAccessible::queryAccessibleInterface(stop);
                return face->text(QAccessible::Name) + u'|' + face->text(QAccessible::Description);
            });
            answerMs = took.elapsed();
            afterStop = ask([&] {
                QAccessibleInterface* face = QAccessible::queryAccessibleInterface(stop);
                face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
                return p.frame->runStatus().text() + u'|' + face->text(QAccessible::Name);
            });
            held->release();
        });

        click(p.c().StartCmd);
        reader.join();

        QVERIFY2(heard.has_value(), "the window did not answer while the read was held");
        QCOMPARE(*heard, QStringLiteral("Stop|") + stop->whatsThis());
        QVERIFY2(answerMs >= 0 && answerMs < 1000, qPrintable(QString::number(answerMs)));
        QVERIFY(afterStop.has_value());
        QVERIFY2(afterStop->startsWith(QStringLiteral("Stopping")), qPrintable(*afterStop));
        // The focused Stop button's own name says it, which a screen reader speaks.
        QVERIFY2(afterStop->endsWith(QStringLiteral("|Stopping\u2026")), qPrintable(*afterStop));
        QCOMPARE(p.readFile(QStringLiteral("d/Slow/film.bin.bck")), QByteArray("the old backup"));
        QCOMPARE(rowTexts(*p.c().List2), (QStringList{"film.bin", "c.txt"}));
        QVERIFY2(p.frame->runStatus().text().startsWith(QStringLiteral("Backup stopped")),
                 qPrintable(p.frame->runStatus().text()));
    }

    // The program ends while a read of the run is held: the run is stopped and waited for,
    // the film's copy dropped and its old backup kept whole, the copy made before it kept.
    void programEndsDuringARun() {
        Program p;
        const std::unique_ptr<HeldSourceDrive> held = prepare(p, heldHalfWay());
        if (!held)
            QSKIP("no held drive here (FUSE, python3-fusepy)");
        QTest::mouseClick(p.c().StartCmd, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(held->isHeld(), 20000);
        std::thread releaser([&] {
            QThread::msleep(200);
            held->release();
        });
        p.frame.reset();
        releaser.join();

        checkStoppedWithinTheFilm(p);
        if (QTest::currentTestFailed())
            return;
    }

    void stopDuringOneFilesCopy_data() {
        QTest::addColumn<bool>("throughTheBus");
        QTest::newRow("mouse") << false;
        QTest::newRow("accessibility bus") << true;
    }

    // Stop within a big file's copy: the copy is discarded and its old backup stays whole,
    // with nothing left beside it; what was copied before stays copied, the rest stays in
    // the list, the log ends with END and the copied-details window shows it.
    void stopDuringOneFilesCopy() {
        QFETCH(bool, throughTheBus);
        Program p;
        const std::unique_ptr<HeldSourceDrive> slow = prepare(p);
        if (!slow)
            QSKIP("no slow drive here (FUSE, python3-fusepy)");
        click(p.c().CopiedDCmd);
        RunStatus& status = p.frame->runStatus();
        QPushButton* stop = status.stopButton();
        bool stopped = false;
        QTimer ticks;
        ticks.setInterval(20);
        connect(&ticks, &QTimer::timeout, this, [&] {
            if (stopped || !stop->isVisible() ||
                !withinTheFilm({status.text(), status.bar()->value(), status.bar()->maximum()}))
                return;
            stopped = true;
            if (throughTheBus) {
                QAccessibleInterface* button = QAccessible::queryAccessibleInterface(stop);
                button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            } else {
                QWidget* top = stop->window();
                QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                                  stop->mapTo(top, stop->rect().center()));
            }
        });
        ticks.start();

        click(p.c().StartCmd);

        QVERIFY(stopped);
        checkStoppedWithinTheFilm(p);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(rowTexts(*p.c().List2), (QStringList{"film.bin", "c.txt"}));
        const QStringList log{"c:\\Work\\a.txt", "------>d:\\Work\\a.txt.bck",
                              "END ------------------------------------"};
        QCOMPARE(rowTexts(*p.c().BCKList), log);
        QVERIFY(p.windows().form4->Text1()->toPlainText().contains(log.last()));
        QVERIFY(stop->isHidden());
    }
};

QTEST_MAIN(TestSlowCopyInTheWindows)
#include "test_slow_copy_in_the_windows.moc"
