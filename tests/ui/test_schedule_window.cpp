#include "desktop/unit_names.h"
#include "tests/support/user_manager_stand_in.h"
#include "ui/job_files.h"
#include "ui/schedule_form.h"
#include "ui_fixture.h"
#include "widgets/spoken_notice.h"

#include <QCheckBox>
#include <QLocale>
#include <QTemporaryDir>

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

} // namespace

class TestScheduleWindow : public QObject {
    Q_OBJECT

    QTemporaryDir m_config;

    static QString jobPath(const QString& name) { return jobFolder() + u'/' + name + ".job"; }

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
        const QString next = QLocale().toString(
            QDateTime::fromMSecsSinceEpoch(qint64(NextElapse / 1000)).toLocalTime(),
            QLocale::LongFormat);
        QCOMPARE(w.form.ScheduleNextRun()->text(), QStringLiteral("Next run: ") + next);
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
};

QTEST_MAIN(TestScheduleWindow)
#include "test_schedule_window.moc"
