#include "core/last_run.h"
#include "desktop/unit_names.h"
#include "files/job_result_file.h"
#include "tests/support/user_manager_stand_in.h"
#include "ui/job_files.h"
#include "ui/schedule_form.h"
#include "ui_fixture.h"
#include "widgets/spoken_notice.h"

#include <QCheckBox>
#include <QDBusMessage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimeZone>

#include <memory>

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {

// 2030-01-01 00:00:00 UTC, in microseconds since the epoch.
constexpr quint64 NextElapse = 1893456000000000;

// Drives of a machine where e: is a stick mounted at /media/ann/STICK.
class StickDrives : public HostDrives {
public:
    const DriveTable& driveTable() const override { return m_table; }
    bool takeMounts(const QByteArray&) override { return false; }
    std::optional<QByteArray> HostPath(const QString&) const override { return std::nullopt; }

private:
    DriveTable m_table{{{u'c', QStringLiteral("/home/ann"), false},
                        {u'e', QStringLiteral("/media/ann/STICK"), true}}};
};

// A kept result of a run that ended some days ago, to the second as it is kept.
JobResult resultOf(RunEnd end, int daysAgo) {
    JobResult result;
    result.ended = QDateTime::currentDateTimeUtc().addDays(-daysAgo);
    result.ended.setTime(QTime(result.ended.time().hour(), result.ended.time().minute(),
                               result.ended.time().second()));
    result.end = end;
    if (end == RunEnd::Done)
        result.lastSuccess = result.ended;
    return result;
}

} // namespace

Q_DECLARE_METATYPE(std::optional<tarnwick::JobResult>)

class TestScheduleWindow : public QObject {
    Q_OBJECT

    QTemporaryDir m_config;
    QTemporaryDir m_state;

    static QString jobPath(const QString& name) { return jobFolder() + u'/' + name + ".job"; }

    // A saved job in the job folder (the reminder lists the folder; what it holds is not
    // read) and, where given, its kept result.
    static void saveJob(const QString& name, const std::optional<JobResult>& result) {
        QVERIFY(QDir().mkpath(jobFolder()));
        QFile job(jobPath(name));
        QVERIFY(job.open(QIODevice::WriteOnly));
        QFile::remove(jobResultPath(name));
        if (result)
            QCOMPARE(writeJobResultFile(jobResultPath(name), *result), QString());
    }

    // Enables a timer in the stand-in, as the Schedule window does.
    static void enableTimer(const UserManagerStandIn& standIn, const QString& timer) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.systemd1"), QStringLiteral("/org/freedesktop/systemd1"),
            QStringLiteral("org.freedesktop.systemd1.Manager"), QStringLiteral("EnableUnitFiles"));
        call.setArguments({QStringList{timer}, false, false});
        const QDBusMessage reply = standIn.bus().call(call);
        QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
    }

    // The window on its own, over the stick's drives, asking the stand-in.
    struct Window {
        StickDrives drives;
        QWidget host;
        SpokenNotice* notice = new SpokenNotice(&host);
        ScheduleForm form{drives, *notice, TwipsScale::forScreen()};
    };

    static bool choicesOff(const ScheduleForm& form) {
        return !form.ScheduleOff()->isEnabled() && !form.ScheduleDaily()->isEnabled() &&
               !form.ScheduleWeekly()->isEnabled() && !form.SchedulePlugged()->isEnabled() &&
               !form.ScheduleApply()->isEnabled();
    }

private slots:
    void initTestCase() {
        QVERIFY(m_config.isValid());
        // The job folder and the user's unit folder below a folder of the test's own.
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        // The jobs' kept results too.
        QVERIFY(m_state.isValid());
        qputenv("XDG_STATE_HOME", m_state.path().toUtf8());
    }

    // Without a job saved there is nothing to schedule, and the window says why.
    void asksToSaveFirst() {
        Program p;
        p.start();
        QCOMPARE(p.c().mnuSchedule->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_D));
        QVERIFY(p.c().mnuFile->actions().contains(p.c().mnuSchedule));
        p.c().mnuSchedule->trigger();
        const ScheduleForm& form = *p.windows().schedule;
        QVERIFY(form.isShown());
        QCOMPARE(form.objectName(), QStringLiteral("ScheduleForm"));
        QVERIFY2(form.ScheduleStatus()->text().contains(QStringLiteral("Save the job first")),
                 qPrintable(form.ScheduleStatus()->text()));
        QVERIFY(choicesOff(form));
        // Heard as seen: said once, and Tab reaches the reason.
        QCOMPARE(p.frame->notice().lastSaid(), form.ScheduleStatus()->text());
        QCOMPARE(form.ScheduleStatus()->focusPolicy(), Qt::TabFocus);
        QVERIFY(form.ScheduleLastRun()->text().isEmpty());
    }

    void saysWhereThereIsNoManager() {
        if (const auto reason = UserManagerStandIn::missing())
            QSKIP(qPrintable(*reason));
        UserManagerStandIn bus;
        const QString failure = bus.startBus();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        Window w;
        w.form.setBus([&bus] { return bus.bus(); });
        w.form.open(JobAtHand{jobPath(QStringLiteral("Work")), QStringLiteral("e:\\Backup")});
        QCOMPARE(w.form.ScheduleJobLbl()->text(), QStringLiteral("Job: Work"));
        QTRY_VERIFY(w.form.ScheduleStatus()->text().contains(QStringLiteral("not running")));
        QVERIFY(choicesOff(w.form));
        QCOMPARE(w.notice->lastSaid(), w.form.ScheduleStatus()->text());
        QCOMPARE(w.form.ScheduleStatus()->focusPolicy(), Qt::TabFocus);
    }

    // A job saved elsewhere is not found by the units: the window says where to save it.
    void asksForTheJobFolder() {
        Window w;
        w.form.open(
            JobAtHand{m_config.filePath(QStringLiteral("Work.job")), QStringLiteral("c:\\")});
        QVERIFY(w.form.ScheduleStatus()->text().contains(jobFolder()));
        QVERIFY(choicesOff(w.form));
    }

    // By keyboard: Weekly, then Apply; then Off. The manager is asked for exactly that, and
    // the next run shows the timer's time.
    void weeklyThenOff() {
        if (const auto reason = UserManagerStandIn::missing())
            QSKIP(qPrintable(*reason));
        UserManagerStandIn standIn;
        const QString failure = standIn.start(userUnitFolder(), NextElapse);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        Window w;
        w.form.setBus([&standIn] { return standIn.bus(); });
        w.form.open(JobAtHand{jobPath(QStringLiteral("Work files")), QStringLiteral("c:\\Backup")});
        QTRY_VERIFY(w.form.ScheduleApply()->isEnabled());
        QVERIFY(w.form.ScheduleOff()->isChecked());
        // Backups on c:, no removable volume: no "when plugged in".
        QVERIFY(!w.form.SchedulePlugged()->isVisibleTo(&w.form));
        QVERIFY(w.form.ScheduleNextRun()->text().contains(QStringLiteral("not scheduled")));

        w.form.ScheduleWeekly()->setFocus();
        QTest::keyClick(w.form.ScheduleWeekly(), Qt::Key_Space);
        QVERIFY(w.form.ScheduleWeekly()->isChecked());
        QTest::keyClick(w.form.ScheduleApply(), Qt::Key_Space);
        QVERIFY(!w.form.ScheduleApply()->isEnabled()); // while the manager answers
        QTRY_VERIFY(w.form.ScheduleApply()->isEnabled());
        const QString weekly = weeklyTimerName(QStringLiteral("Work files"));
        QCOMPARE(standIn.asked(QStringLiteral("EnableUnitFiles")),
                 QStringList{QStringLiteral("EnableUnitFiles %1 false false").arg(weekly)});
        QVERIFY(standIn.asked(QStringLiteral("DisableUnitFiles"))
                    .contains(QStringLiteral("DisableUnitFiles %1 false")
                                  .arg(dailyTimerName(QStringLiteral("Work files")))));
        const QString next =
            shownRunTime(QDateTime::fromMSecsSinceEpoch(qint64(NextElapse / 1000), Qt::UTC),
                         QTimeZone::systemTimeZone());
        QCOMPARE(w.form.ScheduleNextRun()->text(), QStringLiteral("Next run: ") + next);
        QVERIFY(w.form.takesTab(*w.form.ScheduleNextRun()));
        QVERIFY(w.notice->lastSaid().contains(QStringLiteral("runs weekly")));

        const QString picture = qEnvironmentVariable("TARNWICK_SCHEDULE_PICTURE");
        if (!picture.isEmpty())
            QVERIFY(w.form.grab().save(picture));

        QTest::mouseClick(w.form.ScheduleOff(), Qt::LeftButton);
        QTest::mouseClick(w.form.ScheduleApply(), Qt::LeftButton);
        QTRY_VERIFY(w.form.ScheduleApply()->isEnabled());
        QVERIFY(standIn.asked(QStringLiteral("DisableUnitFiles"))
                    .contains(QStringLiteral("DisableUnitFiles %1 %2 false")
                                  .arg(dailyTimerName(QStringLiteral("Work files")), weekly)));
        QCOMPARE(standIn.asked(QStringLiteral("EnableUnitFiles")).size(), 1);
        QVERIFY(w.form.ScheduleNextRun()->text().contains(QStringLiteral("not scheduled")));
    }

    // Backups on the stick: its own unit, written for the stick's mount point and enabled.
    void whenPluggedIn() {
        if (const auto reason = UserManagerStandIn::missing())
            QSKIP(qPrintable(*reason));
        UserManagerStandIn standIn;
        const QString failure = standIn.start(userUnitFolder(), NextElapse);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        Window w;
        w.form.setBus([&standIn] { return standIn.bus(); });
        w.form.open(JobAtHand{jobPath(QStringLiteral("Stick")), QStringLiteral("E:\\Backup")});
        QTRY_VERIFY(w.form.ScheduleApply()->isEnabled());
        QVERIFY(w.form.SchedulePlugged()->isVisibleTo(&w.form));
        QVERIFY(!w.form.SchedulePlugged()->isEnabled()); // Off has no period to wait for
        QTest::mouseClick(w.form.ScheduleDaily(), Qt::LeftButton);
        QVERIFY(w.form.SchedulePlugged()->isEnabled());
        w.form.SchedulePlugged()->setFocus();
        QTest::keyClick(w.form.SchedulePlugged(), Qt::Key_Space);
        QTest::mouseClick(w.form.ScheduleApply(), Qt::LeftButton);
        QTRY_VERIFY(w.form.ScheduleApply()->isEnabled());
        const QString unit = pluggedUnitName(QStringLiteral("Stick"));
        QCOMPARE(standIn.asked(QStringLiteral("EnableUnitFiles")),
                 QStringList{QStringLiteral("EnableUnitFiles %1 %2 false false")
                                 .arg(dailyTimerName(QStringLiteral("Stick")), unit)});
        QFile file(userUnitFolder() + u'/' + unit);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("\nWantedBy=media-ann-STICK.mount\n"));
        QVERIFY(w.form.SchedulePlugged()->isChecked());
        QVERIFY(w.notice->lastSaid().contains(QStringLiteral("plugged in")));
    }

    // The job's last result, as tarnwick-batch kept it, shows once read, also where no
    // manager answers; Tab reaches it, and a screen reader hears it as it shows.
    void showsTheLastRun_data() {
        QTest::addColumn<std::optional<JobResult>>("result");
        QTest::addColumn<QString>("words");
        JobResult done = resultOf(RunEnd::Done, 1);
        done.copied = 12;
        done.current = 30;
        QTest::newRow("success") << std::optional(done)
                                 << QStringLiteral("12 copied, 30 current, 0 not copied");
        JobResult failed = resultOf(RunEnd::SomeNotCopied, 0);
        failed.copied = 1;
        failed.notCopied = 2;
        failed.firstCause = QStringLiteral("the file may not be read");
        failed.lastSuccess = resultOf(RunEnd::Done, 3).ended;
        QTest::newRow("failure with its cause")
            << std::optional(failed)
            << QStringLiteral("2 not copied: the file may not be read; last success: ") +
                   shownRunTime(*failed.lastSuccess, QTimeZone::systemTimeZone());
        QTest::newRow("none") << std::optional<JobResult>() << QStringLiteral("Last run: none yet");
    }
    void showsTheLastRun() {
        QFETCH(std::optional<JobResult>, result);
        QFETCH(QString, words);
        const QString name = QStringLiteral("Last %1").arg(QTest::currentDataTag());
        saveJob(name, result);
        Window w;
        w.form.setBus([] { return QDBusConnection(QStringLiteral("tarnwick-no-bus")); });
        w.form.open(JobAtHand{jobPath(name), QStringLiteral("c:\\Backup")});
        QLabel* label = w.form.ScheduleLastRun();
        QTRY_VERIFY(!label->text().isEmpty());
        QVERIFY2(label->text().contains(words), qPrintable(label->text()));
        QVERIFY(label->text().startsWith(QStringLiteral("Last run: ")));
        if (result)
            QVERIFY2(
                label->text().contains(shownRunTime(result->ended, QTimeZone::systemTimeZone())),
                qPrintable(label->text()));
        QCOMPARE(QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name),
                 label->text());
        // Tab reaches it: Shift+Tab from the reason why nothing can be scheduled below it.
        QTRY_COMPARE(w.form.ScheduleStatus()->focusPolicy(), Qt::TabFocus);
        QVERIFY(w.form.takesTab(*label));
        QCOMPARE(w.form.nextControl(*w.form.ScheduleStatus(), false), label);

        // Another job's window never shows this one's result.
        saveJob(QStringLiteral("Other"), std::nullopt);
        w.form.open(JobAtHand{jobPath(QStringLiteral("Other")), QStringLiteral("c:\\Backup")});
        QVERIFY(label->text().isEmpty());
        QTRY_COMPARE(label->text(), QStringLiteral("Last run: none yet"));
    }

    // At start, a scheduled job whose last success is more than twice its period ago is named
    // once; one that ran lately is not, nor one whose timer is not enabled.
    void remindsOfTheJobDueAtStart() {
        if (const auto reason = UserManagerStandIn::missing())
            QSKIP(qPrintable(*reason));
        UserManagerStandIn standIn;
        const QString failure = standIn.start(userUnitFolder(), NextElapse);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        saveJob(QStringLiteral("Overdue"), resultOf(RunEnd::Done, 10));
        saveJob(QStringLiteral("Lately"), resultOf(RunEnd::Done, 0));
        saveJob(QStringLiteral("Unscheduled"), resultOf(RunEnd::Done, 30));
        enableTimer(standIn, dailyTimerName(QStringLiteral("Overdue")));
        enableTimer(standIn, dailyTimerName(QStringLiteral("Lately")));

        Program p;
        p.start();
        QSignalSpy checked(p.frame.get(), &MainFrame::overdueJobsChecked);
        p.frame->remindOfOverdueJobs(standIn.bus());
        // The window goes on meanwhile: nothing is asked of the manager within the call.
        QVERIFY(p.messages.messages().isEmpty());
        QVERIFY(checked.wait(30000));
        QCOMPARE(p.messages.messages().size(), 1);
        const QString text = p.messages.texts().first();
        QVERIFY2(text.contains(QStringLiteral("Overdue (daily): last succeeded on ")),
                 qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("10 days ago")), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("Lately")), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("Unscheduled")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Plug in the backup drive")));
    }

    // Without a manager on the bus there is no schedule: nothing is shown.
    void noReminderWithoutManager() {
        if (const auto reason = UserManagerStandIn::missing())
            QSKIP(qPrintable(*reason));
        UserManagerStandIn bus;
        const QString failure = bus.startBus();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        saveJob(QStringLiteral("Overdue"), resultOf(RunEnd::Done, 10));
        Program p;
        p.start();
        QSignalSpy checked(p.frame.get(), &MainFrame::overdueJobsChecked);
        p.frame->remindOfOverdueJobs(bus.bus());
        QVERIFY(checked.wait(30000));
        QCOMPARE(p.messages.texts(), QStringList());
    }
};

QTEST_MAIN(TestScheduleWindow)
#include "test_schedule_window.moc"
