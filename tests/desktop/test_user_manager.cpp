/*
 * Tests the user service manager client and the scheduler over it against UserManagerStandIn on
 * its bus: unit name escaping checked against systemd-escape, the names of a job's units, a
 * missing bus or manager, and how each schedule choice becomes enable, disable, start and stop
 * requests. Each scheduling test builds a fresh Desk through START_DESK, drives JobScheduler
 * through apply or read, which wait in the event loop for the callback, and checks the requests
 * UserManagerStandIn recorded and the ScheduleState given back. init clears the skip and failure
 * reasons and cleanup drops the Desk, so no test sees another test's bus or unit folder.
 */
#include "desktop/job_schedule.h"
#include "desktop/unit_names.h"
#include "desktop/user_manager.h"
#include "tests/support/user_manager_stand_in.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <memory>
#include <optional>

using namespace std::chrono_literals;

namespace tarnwick::testing {

namespace {

// 2030-01-01 00:00:00 UTC, as the manager keeps times: microseconds since the epoch.
constexpr quint64 NextElapse = 1893456000000000;

// What systemd-escape prints for text (with --path for a path); none where it refuses or
// is not installed.
std::optional<QString> systemdEscape(const QString& text, bool path) {
    // systemd-escape is run as an outside program; 20 s is the most it is given to finish.
    QProcess escape;
    QStringList arguments;
    if (path)
        arguments << QStringLiteral("--path");
    // "--" keeps text beginning with a dash from being read as an option.
    escape.start(QStringLiteral("systemd-escape"), arguments << QStringLiteral("--") << text);
    // A program that cannot start makes waitForFinished return false and a refusal exits non-zero;
    // both give nullopt, which the test compares with our own refusal.
    if (!escape.waitForFinished(20000) || escape.exitStatus() != QProcess::NormalExit ||
        escape.exitCode() != 0)
        return std::nullopt;
    // chopped(1) drops the newline that ends the printed name.
    return QString::fromUtf8(escape.readAllStandardOutput()).chopped(1);
}

} // namespace

class TestUserManager : public QObject {
    Q_OBJECT

    // The stand-in on its bus, the manager's client and the scheduler over it, for a job
    // whose backup volume is mounted at /media/ann/STICK.
    struct Desk {
        // The temporary folder holds the unit folder and the verify folder and is removed with the
        // Desk, so each test starts empty.
        QTemporaryDir scratch;
        UserManagerStandIn standIn;
        std::unique_ptr<UserManager> manager;
        // The scheduler is built over *manager and declared after it, so it is destroyed first.
        std::unique_ptr<JobScheduler> scheduler;
        // Set in startDesk: job name, volume mount point, batch program and unit folder.
        ScheduledJob job;

        // The same folder is given to UserManagerStandIn at start and to the job, so units the
        // scheduler writes are where the tests look.
        QString unitFolder() const { return scratch.filePath(QStringLiteral("units")); }
    };

    std::unique_ptr<Desk> m_desk;

    // Starts the stand-in; false (and the test skipped or failed) where it cannot run.
    bool startDesk(const QString& jobName = QStringLiteral("Work")) {
        // The Desk is made even when the test will be skipped; cleanup then resets it either way.
        m_desk = std::make_unique<Desk>();
        // A reason from missing() means the test cannot run here and is skipped; a start that
        // fails is a failure instead.
        if (const auto reason = UserManagerStandIn::missing()) {
            m_skip = *reason;
            return false;
        }
        // start gives an empty text on success, else the reason START_DESK passes to QFAIL.
        m_failure = m_desk->standIn.start(m_desk->unitFolder(), NextElapse);
        if (!m_failure.isEmpty())
            return false;
        // 10 s is how long the client waits for each answer.
        m_desk->manager = std::make_unique<UserManager>(m_desk->standIn.bus(), 10s);
        m_desk->scheduler = std::make_unique<JobScheduler>(*m_desk->manager);
        // /media/ann/STICK escapes to media-ann-STICK, the mount unit pluggedInWritesItsUnit looks
        // for.
        m_desk->job = {jobName, QStringLiteral("/media/ann/STICK"),
                       QStringLiteral(TARNWICK_BATCH_PROGRAM), m_desk->unitFolder()};
        return true;
    }

    // Gives the state the scheduler reported, or none if it came back within the call or not
    // within 30 s.
    std::optional<ScheduleState> apply(JobScheduleChoice choice) {
        std::optional<ScheduleState> state;
        m_desk->scheduler->apply(m_desk->job, choice,
                                 [&state](const ScheduleState& s) { state = s; });
        // The window's thread never waits: nothing has come back yet.
        if (state)
            return std::nullopt;
        (void)QTest::qWaitFor([&state] { return state.has_value(); }, 30000);
        // Empty if qWaitFor gave up; callers check this with QVERIFY.
        return state;
    }

    std::optional<ScheduleState> read() {
        std::optional<ScheduleState> state;
        // Like apply, but without the check that nothing came back within the call.
        m_desk->scheduler->read(m_desk->job, [&state](const ScheduleState& s) { state = s; });
        (void)QTest::qWaitFor([&state] { return state.has_value(); }, 30000);
        return state;
    }

    // Set by startDesk and read by START_DESK; init clears both so an earlier test's reason is not
    // reused.
    QString m_skip;
    QString m_failure;

// A macro, not a function, because QSKIP and QFAIL return from the test function itself; a skip
// reason wins over a failure.
#define START_DESK(...)                                                                            \
    if (!startDesk(__VA_ARGS__)) {                                                                 \
        if (!m_skip.isEmpty())                                                                     \
            QSKIP(qPrintable(m_skip));                                                             \
        QFAIL(qPrintable(m_failure));                                                              \
    }

private slots:
    // Runs before each test function and each of its data rows.
    void init() {
        m_skip.clear();
        m_failure.clear();
    }
    void cleanup() {
        // Destroys scheduler, manager, UserManagerStandIn and the temporary folder after every
        // test.
        m_desk.reset();
    }

    // Instance names as systemd-escape makes them, and what %I gives back.
    void escapesAsSystemd_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("path");
        QTest::addColumn<QString>("escaped"); // empty where both refuse it
        QTest::newRow("plain") << "Work" << false << "Work";
        // Outside a path, a space or dash becomes \x and two lower-case hex digits: space 0x20
        // gives \x20, dash \x2d.
        QTest::newRow("space") << "Work files" << false << "Work\\x20files";
        QTest::newRow("dash") << "my-job" << false << "my\\x2djob";
        QTest::newRow("backslash") << "a\\b" << false << "a\\x5cb";
        // A leading dot is escaped; dots, colons and underscores inside are kept.
        QTest::newRow("leading dot") << ".hidden" << false << "\\x2ehidden";
        QTest::newRow("dot inside") << "a.b:c_d" << false << "a.b:c_d";
        // A slash becomes a dash, which is why a real dash must be escaped.
        QTest::newRow("slash") << "a/b" << false << "a-b";
        // Non-ASCII is escaped per UTF-8 byte: ä is C3 A4, giving \xc3\xa4.
        QTest::newRow("two bytes") << QStringLiteral("B\u00e4r") << false << "B\\xc3\\xa4r";
        // As a path, the leading slash, doubled and trailing slashes are dropped and the parts
        // joined by dashes.
        QTest::newRow("mount point") << "/media/ann/STICK" << true << "media-ann-STICK";
        QTest::newRow("root") << "/" << true << "-";
        QTest::newRow("slashes") << "//media//ann/STICK/" << true << "media-ann-STICK";
        // A "." folder is dropped; ".." makes the path refused, so escapeUnitPath gives none,
        // shown as empty.
        QTest::newRow("dot folder") << "/mnt/./x" << true << "mnt-x";
        QTest::newRow("volume with space and dash")
            << "/run/media/ann/My Stick-2" << true << "run-media-ann-My\\x20Stick\\x2d2";
        // A dot starting a later part of a path is kept, unlike a dot starting a plain text.
        QTest::newRow("hidden folder") << "/mnt/.x" << true << "mnt-.x";
        QTest::newRow("climbs") << "/mnt/../x" << true << "";
    }
    void escapesAsSystemd() {
        QFETCH(QString, text);
        QFETCH(bool, path);
        QFETCH(QString, escaped);
        // escapeUnitText always gives text while escapeUnitPath may refuse, so both become
        // optionals to compare with systemdEscape.
        const std::optional<QString> ours =
            path ? escapeUnitPath(text) : std::optional<QString>(escapeUnitText(text));
        // Checked against the row first, so the test still means something where systemd-escape is
        // missing.
        QCOMPARE(ours.value_or(QString()), escaped);
        if (QStandardPaths::findExecutable(QStringLiteral("systemd-escape")).isEmpty())
            QSKIP("systemd-escape is not installed (package systemd)");
        // Where installed, our result must equal its output exactly, including refusals on both
        // sides.
        QCOMPARE(ours, systemdEscape(text, path));
    }

    void unitsOfAJob() {
        // The instance after @ is the escaped job name, as escapesAsSystemd checks.
        QCOMPARE(dailyTimerName(QStringLiteral("Work files-2")),
                 QStringLiteral("tarnwick-batch@Work\\x20files\\x2d2.timer"));
        QCOMPARE(weeklyTimerName(QStringLiteral("Work")),
                 QStringLiteral("tarnwick-batch-weekly@Work.timer"));
        QCOMPARE(pluggedUnitName(QStringLiteral("Work")),
                 QStringLiteral("tarnwick-batch-plugged@Work.service"));
        // The plugged unit for 200 letters is 231 characters long and fits; 80 spaces escape to
        // \x20 each, 320 characters, making 351, and it does not.
        QVERIFY(unitNameFits(pluggedUnitName(QString(200, u'a'))));
        QVERIFY(!unitNameFits(pluggedUnitName(QString(80, u' '))));
    }

    void noBusNoManager() {
        // No bus: a connection that never came up.
        UserManager noBus(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent"),
                                                        QStringLiteral("tarnwick-no-bus")),
                          2s);
        std::optional<ManagerOutcome> outcome;
        noBus.findManager([&outcome](const ManagerOutcome& o) { outcome = o; });
        // findManager answers only later from the event loop, even when the failure is already
        // known.
        QVERIFY(!outcome); // told later, never from within the call
        QTRY_VERIFY(outcome.has_value());
        QCOMPARE(outcome->end, ManagerOutcome::End::NoBus);
        QVERIFY(outcome->text().contains(QStringLiteral("no session bus")));
        // Drops the named connection so its name is free for later tests.
        QDBusConnection::disconnectFromBus(QStringLiteral("tarnwick-no-bus"));

        // A bus without the manager.
        if (const auto reason = UserManagerStandIn::missing())
            QSKIP(qPrintable(*reason));
        // startBus brings up the bus alone, with no manager on it.
        UserManagerStandIn bus;
        const QString failure = bus.startBus();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        UserManager manager(bus.bus(), 5s);
        outcome.reset();
        manager.findManager([&outcome](const ManagerOutcome& o) { outcome = o; });
        QTRY_VERIFY(outcome.has_value());
        QCOMPARE(outcome->end, ManagerOutcome::End::NoManager);
        QVERIFY(outcome->text().contains(QStringLiteral("not running")));
        // A request sent all the same keeps the bus's answer: the name is unknown, or the
        // bus failed to start the manager where a service file names it.
        outcome.reset();
        manager.reload([&outcome](const ManagerOutcome& o) { outcome = o; });
        QTRY_VERIFY(outcome.has_value());
        QCOMPARE(outcome->end, ManagerOutcome::End::NoManager);
        // Only the prefix is checked, since the error name depends on which of the two cases the
        // bus met.
        QVERIFY2(outcome->errorName.startsWith(QStringLiteral("org.freedesktop.DBus.Error.")),
                 qPrintable(outcome->errorName));
    }

    // Daily and weekly are one timer each: choosing one enables and starts it and takes the
    // other one away.
    void choosesOnePeriod_data() {
        QTest::addColumn<int>("period");
        QTest::addColumn<QString>("jobName");
        QTest::newRow("weekly") << int(SchedulePeriod::Weekly) << "Work";
        QTest::newRow("daily") << int(SchedulePeriod::Daily) << "Work";
        QTest::newRow("weekly, a name with a space and a dash")
            << int(SchedulePeriod::Weekly) << "Work files-2";
    }
    void choosesOnePeriod() {
        QFETCH(int, period);
        QFETCH(QString, jobName);
        START_DESK(jobName);
        // The period is kept as an int in the data table and turned back here.
        const auto chosen = SchedulePeriod(period);
        const auto other =
            chosen == SchedulePeriod::Daily ? SchedulePeriod::Weekly : SchedulePeriod::Daily;
        // The second field false asks for no plugged unit, so only a timer is involved.
        const std::optional<ScheduleState> state = apply({chosen, false});
        QVERIFY(state);
        QVERIFY2(state->outcome.ok(), qPrintable(state->outcome.text()));
        const UserManagerStandIn& standIn = m_desk->standIn;
        const QString timer = timerName(jobName, chosen);
        // Exactly one enable is recorded, and it names only the chosen timer.
        QCOMPARE(standIn.asked(QStringLiteral("EnableUnitFiles")),
                 QStringList{QStringLiteral("EnableUnitFiles %1 false false").arg(timer)});
        // contains rather than equality, so other disable requests are allowed beside this one.
        QVERIFY(
            standIn.asked(QStringLiteral("DisableUnitFiles"))
                .contains(
                    QStringLiteral("DisableUnitFiles %1 false").arg(timerName(jobName, other))));
        QCOMPARE(standIn.asked(QStringLiteral("StartUnit")),
                 QStringList{QStringLiteral("StartUnit %1 replace").arg(timer)});
        // Read back from the manager: the choice and the timer's next time.
        QCOMPARE(state->choice, (JobScheduleChoice{chosen, false}));
        QVERIFY(state->nextRun);
        // NextElapse is in microseconds; divided by 1000 it is 1893456000000 ms, the expected
        // nextRun.
        QCOMPARE(state->nextRun->toMSecsSinceEpoch(), qint64(NextElapse / 1000));
        // Without the plugged choice no plugged unit file is left in the unit folder.
        QVERIFY(!QFile::exists(m_desk->unitFolder() + u'/' + pluggedUnitName(jobName)));

        // Then the other period: only that one stays.
        const std::optional<ScheduleState> again = apply({other, false});
        QVERIFY(again && again->outcome.ok());
        QCOMPARE(again->choice.period, other);
        // Requests are recorded since the Desk started, so this finds the disable and stop of the
        // first timer among all.
        QVERIFY(standIn.asked(QStringLiteral("DisableUnitFiles"))
                    .contains(QStringLiteral("DisableUnitFiles %1 false").arg(timer)));
        QVERIFY(standIn.asked(QStringLiteral("StopUnit"))
                    .contains(QStringLiteral("StopUnit %1 replace").arg(timer)));
    }

    void offTakesBothAway() {
        START_DESK();
        // Daily with plugged first, so off has a timer and a plugged unit to take away.
        QVERIFY(apply({SchedulePeriod::Daily, true}));
        // No period means off: even with the second field true, the choice read back is the empty
        // one.
        const std::optional<ScheduleState> state = apply({std::nullopt, true});
        QVERIFY(state);
        QVERIFY2(state->outcome.ok(), qPrintable(state->outcome.text()));
        const QStringList disabled = m_desk->standIn.asked(QStringLiteral("DisableUnitFiles"));
        // The plugged unit is disabled last and alone; both timers go in one earlier request.
        QCOMPARE(disabled.last(), QStringLiteral("DisableUnitFiles %1 false")
                                      .arg(pluggedUnitName(QStringLiteral("Work"))));
        QVERIFY(disabled.contains(QStringLiteral("DisableUnitFiles %1 %2 false")
                                      .arg(dailyTimerName(QStringLiteral("Work")),
                                           weeklyTimerName(QStringLiteral("Work")))));
        QCOMPARE(state->choice, JobScheduleChoice{});
        QVERIFY(!state->nextRun);
        // Off asks for nothing to be enabled or started; the job's own unit is gone.
        QCOMPARE(m_desk->standIn.asked(QStringLiteral("EnableUnitFiles")).size(), 1);
        QCOMPARE(m_desk->standIn.asked(QStringLiteral("StartUnit")).size(), 1);
        QVERIFY(
            !QFile::exists(m_desk->unitFolder() + u'/' + pluggedUnitName(QStringLiteral("Work"))));
    }

    // The job's own unit: written before the manager is asked to enable it, named by the
    // volume's mount unit, and one that systemd takes.
    void pluggedInWritesItsUnit() {
        START_DESK(QStringLiteral("Work files-2"));
        const std::optional<ScheduleState> state = apply({SchedulePeriod::Weekly, true});
        QVERIFY(state);
        QVERIFY2(state->outcome.ok(), qPrintable(state->outcome.text()));
        const QString unit = pluggedUnitName(QStringLiteral("Work files-2"));
        // Timer and plugged unit are enabled in one request, so the unit file must exist by then.
        QCOMPARE(m_desk->standIn.asked(QStringLiteral("EnableUnitFiles")),
                 QStringList{QStringLiteral("EnableUnitFiles %1 %2 false false")
                                 .arg(weeklyTimerName(QStringLiteral("Work files-2")), unit)});
        QCOMPARE(state->choice, (JobScheduleChoice{SchedulePeriod::Weekly, true}));
        QFile file(m_desk->unitFolder() + u'/' + unit);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
        for (const QString& line :
             {QStringLiteral("After=media-ann-STICK.mount"),
              QStringLiteral("WantedBy=media-ann-STICK.mount"),
              QStringLiteral("ExecStart=\"%1\" --job \"%E/tarnwick/jobs/%I.job\" --scheduled "
                             "weekly --if-older")
                  .arg(QStringLiteral(TARNWICK_BATCH_PROGRAM))})
            QVERIFY2(lines.contains(line), qPrintable(line));
        // verifyUserUnits gives none where systemd-analyze is missing, else its complaints, empty
        // when the unit is accepted.
        const std::optional<QString> said =
            verifyUserUnits(m_desk->scratch.filePath(QStringLiteral("verify")), {file.fileName()});
        if (!said)
            QSKIP("systemd-analyze is not installed (package systemd)");
        QVERIFY2(said->isEmpty(), qPrintable(*said));
    }

    // A refusal keeps its cause, and nothing after it is asked for.
    void refusalKeepsItsCause() {
        START_DESK();
        // The recorded EnableUnitFiles is answered with this error instead.
        m_desk->standIn.failWith(QStringLiteral("EnableUnitFiles"),
                                 QStringLiteral("org.freedesktop.systemd1.UnitMasked"),
                                 QStringLiteral("Unit tarnwick-batch@Work.timer is masked."));
        const std::optional<ScheduleState> state = apply({SchedulePeriod::Daily, false});
        QVERIFY(state);
        // The outcome keeps the manager's own error name and message, not a general failure.
        QCOMPARE(state->outcome.manager.end, ManagerOutcome::End::Failed);
        QCOMPARE(state->outcome.manager.errorName,
                 QStringLiteral("org.freedesktop.systemd1.UnitMasked"));
        QVERIFY(state->outcome.text().contains(QStringLiteral("is masked")));
        // Once enabling is refused, the timer is never started.
        QVERIFY(m_desk->standIn.asked(QStringLiteral("StartUnit")).isEmpty());
    }

    // A manager that does not answer is given up after the timeout.
    void silenceTimesOut() {
        START_DESK();
        // UserManagerStandIn stops answering, so only the client's timeout can end the request.
        m_desk->standIn.silence();
        // A second client with a 300 ms timeout, far below the 10 s wait below.
        UserManager impatient(m_desk->standIn.bus(), 300ms);
        std::optional<ManagerOutcome> outcome;
        impatient.reload([&outcome](const ManagerOutcome& o) { outcome = o; });
        // As with findManager, nothing is reported within the call.
        QVERIFY(!outcome);
        QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 10000);
        QCOMPARE(outcome->end, ManagerOutcome::End::TimedOut);
        QVERIFY(outcome->text().contains(QStringLiteral("did not answer")));
    }

    // What the manager holds is what is read: a schedule made elsewhere shows too.
    void readsTheSchedule() {
        START_DESK();
        std::optional<ScheduleState> state = read();
        QVERIFY(state && state->outcome.ok());
        // A fresh Desk has no schedule: the empty choice.
        QCOMPARE(state->choice, JobScheduleChoice{});
        QVERIFY(apply({SchedulePeriod::Weekly, true}));
        // A second window's scheduler, as after a restart of the program.
        m_desk->scheduler = std::make_unique<JobScheduler>(*m_desk->manager);
        state = read();
        QVERIFY(state && state->outcome.ok());
        QCOMPARE(state->choice, (JobScheduleChoice{SchedulePeriod::Weekly, true}));
        QVERIFY(state->nextRun);
    }
};

} // namespace tarnwick::testing

QTEST_GUILESS_MAIN(tarnwick::testing::TestUserManager)
#include "test_user_manager.moc"
