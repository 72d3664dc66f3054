/*
 * Shows and changes how the systemd user manager runs a saved job. open first checks, in
 * scheduledJob, that the job at hand can be scheduled, then has a JobScheduler read its state;
 * ScheduleApply_Click has the scheduler apply choice(). Both answers come back by callback and are
 * dropped unless m_request still holds the number they were sent with, so a late answer never
 * overwrites a newer opening or change; showLastRun guards its own read the same way with
 * m_lastRunRequest. m_ready, set only by showState, and the scheduler's busy state decide in
 * updateControls whether the choices can be used.
 */
#include "schedule_form.h"
#include "core/last_run.h"
#include "core/path_text.h"
#include "desktop/user_manager.h"
#include "files/host_drives.h"
#include "files/job_result_file.h"
#include "files/job_results_reader.h"
#include "job_files.h"
#include "widgets/control_names.h"
#include "widgets/design_font.h"
#include "widgets/option_button.h"
#include "widgets/spoken_notice.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTimeZone>

#include <chrono>

namespace tarnwick {

namespace {

// Long enough for a busy manager, short enough that a window never seems stuck.
constexpr std::chrono::milliseconds ManagerTimeout{5000};

// Without a dot, as QFileInfo::suffix returns it.
const QString JobSuffix = QStringLiteral("job");

// No period means not scheduled; a period without a known next run means the manager has given no
// time yet.
QString nextRunText(const ScheduleState& state) {
    if (!state.choice.period)
        return QStringLiteral("Next run: none, the job is not scheduled");
    if (!state.nextRun)
        return QStringLiteral("Next run: not known yet");
    // Read as the last run's time is, the line below it.
    return QStringLiteral("Next run: ") + shownRunTime(*state.nextRun, QTimeZone::systemTimeZone());
}

QString scheduledText(const JobScheduleChoice& choice) {
    if (!choice.period)
        return QStringLiteral("The job is not scheduled.");
    switch (*choice.period) {
    case SchedulePeriod::Daily:
        return choice.whenPlugged
                   ? QStringLiteral("The job runs daily, and when its backup drive is plugged in.")
                   : QStringLiteral("The job runs daily.");
    case SchedulePeriod::Weekly:
        return choice.whenPlugged
                   ? QStringLiteral("The job runs weekly, and when its backup drive is plugged in.")
                   : QStringLiteral("The job runs weekly.");
    }
    // Reached only for a period value not listed above.
    return QString();
}

} // namespace

// m_bus only describes the bus: the connection is taken when open first makes the manager, so
// setBus can still replace it before then.
ScheduleForm::ScheduleForm(const HostDrives& drives, SpokenNotice& notice, const TwipsScale& twips,
                           QWidget* parent)
    : ChildWindow({QStringLiteral("ScheduleForm"), QStringLiteral("Schedule Job"), 5400, 3600, 1800,
                   1200, false},
                  twips, parent)
    , m_drives(drives)
    , m_notice(notice)
    , m_bus([] { return QDBusConnection::sessionBus(); })
    , m_batchProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/tarnwick-batch"))
    , m_results(new JobResultsReader(this))
    , m_jobLabel(new QLabel(this))
    , m_frame(new QGroupBox(QStringLiteral("Run the Job"), this))
    , m_off(new OptionButton(QStringLiteral("&Off"), m_frame))
    , m_daily(new OptionButton(QStringLiteral("&Daily"), m_frame))
    , m_weekly(new OptionButton(QStringLiteral("&Weekly"), m_frame))
    , m_plugged(new QCheckBox(QStringLiteral("Also when the backup drive is &plugged in"), this))
    , m_nextRun(new QLabel(this))
    , m_lastRun(new QLabel(this))
    , m_status(new QLabel(this))
    , m_apply(addButton(QStringLiteral("ScheduleApply"), QStringLiteral("&Apply")))
    , m_close(addCloseCommands(QStringLiteral("ScheduleClose"), QStringLiteral("mnuScheduleClose"),
                               QStringLiteral("&Close"), [this] { mnuScheduleClose_Click(); })) {
    // updateControls runs last, with m_ready still false, so the choices start disabled until the
    // manager answers.
    buildControls();
    connect(m_apply, &QPushButton::clicked, this, &ScheduleForm::ScheduleApply_Click);
    // Any choice refreshes the controls, so the plugged box turns off with Off and back on with
    // Daily or Weekly.
    for (OptionButton* option : {m_off, m_daily, m_weekly})
        connect(option, &OptionButton::chosen, this, &ScheduleForm::updateControls);
    updateControls();
}

ScheduleForm::~ScheduleForm() = default;

void ScheduleForm::buildControls() {
    setFont(designFont(8.25));
    for (QLabel* label : {m_jobLabel, m_nextRun, m_lastRun, m_status}) {
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    nameControl(*m_jobLabel, QStringLiteral("ScheduleJobLbl"));
    place(*m_jobLabel, 120, 120, 5160, 255);
    nameControl(*m_frame, QStringLiteral("ScheduleFrame"));
    place(*m_frame, 120, 480, 5160, 615);
    nameControl(*m_off, QStringLiteral("ScheduleOff"));
    place(*m_off, 120, 240, 1000, 255);
    nameControl(*m_daily, QStringLiteral("ScheduleDaily"));
    place(*m_daily, 1500, 240, 1000, 255);
    nameControl(*m_weekly, QStringLiteral("ScheduleWeekly"));
    place(*m_weekly, 2880, 240, 1200, 255);
    // Off until the manager's answer sets what it holds.
    m_off->setChecked(true);
    nameControl(*m_plugged, QStringLiteral("SchedulePlugged"));
    place(*m_plugged, 120, 1200, 5160, 255);
    giveHelp(*m_plugged, QStringLiteral("Also runs the job as soon as its backup drive is plugged "
                                        "in, where its last run is older than a day or a week"));
    nameControl(*m_nextRun, QStringLiteral("ScheduleNextRun"));
    place(*m_nextRun, 120, 1560, 5160, 255);
    // The next run, the job's last result and the status: Tab reaches each while it says
    // something (showLine), so that a screen reader reads it where the eye does.
    nameControl(*m_lastRun, QStringLiteral("ScheduleLastRun"));
    place(*m_lastRun, 120, 1860, 5160, 555);
    // The reason why nothing can be scheduled, or what the last change did.
    nameControl(*m_status, QStringLiteral("ScheduleStatus"));
    place(*m_status, 120, 2460, 5160, 555);
    // Selectable by keyboard as well, so a line that Tab reaches can be read and copied.
    for (QLabel* label : {m_nextRun, m_lastRun, m_status})
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    place(*m_apply, 2100, 3105, 1455, 375);
    giveHelp(*m_apply, QStringLiteral("Asks the systemd user manager to run the job as chosen"));
    place(*m_close, 3705, 3105, 1575, 375);
    // The tab order runs through the choices, then the lines, then the buttons, the way the eye
    // reads the window.
    QWidget::setTabOrder(m_off, m_daily);
    QWidget::setTabOrder(m_daily, m_weekly);
    QWidget::setTabOrder(m_weekly, m_plugged);
    QWidget::setTabOrder(m_plugged, m_nextRun);
    QWidget::setTabOrder(m_nextRun, m_lastRun);
    QWidget::setTabOrder(m_lastRun, m_status);
    QWidget::setTabOrder(m_status, m_apply);
    QWidget::setTabOrder(m_apply, m_close);
}

void ScheduleForm::setBus(std::function<QDBusConnection()> bus) {
    m_bus = std::move(bus);
    // Both are dropped, so the next open builds a manager, and a scheduler, on the new bus.
    m_scheduler.reset();
    m_manager.reset();
}

JobScheduleChoice ScheduleForm::choice() const {
    const std::optional<SchedulePeriod> period =
        m_weekly->isChecked()  ? std::optional(SchedulePeriod::Weekly)
        : m_daily->isChecked() ? std::optional(SchedulePeriod::Daily)
                               : std::nullopt;
    // whenPlugged counts only with a period and a visible box, that is, a job with a mount point;
    // a box left checked but hidden gives false. isVisibleTo(this) holds even while the window
    // itself is hidden.
    return {period, period && m_plugged->isVisibleTo(this) && m_plugged->isChecked()};
}

// refusal must not be null: each path that returns nullopt writes the reason through it.
std::optional<ScheduledJob> ScheduleForm::scheduledJob(QString* refusal) const {
    if (!m_job) {
        *refusal = QStringLiteral("Save the job first (File, Save Job): only a saved job can be "
                                  "scheduled.");
        return std::nullopt;
    }
    const QFileInfo file(m_job->path);
    // The units find a job by its name in the job folder alone.
    if (QDir::cleanPath(file.absolutePath()) != QDir::cleanPath(jobFolder()) ||
        file.suffix() != JobSuffix) {
        *refusal = QStringLiteral("Save the job as NAME.job in %1 first: the scheduler finds "
                                  "jobs there alone.")
                       .arg(QDir::toNativeSeparators(jobFolder()));
        return std::nullopt;
    }
    ScheduledJob job{jobNameOf(m_job->path), QString(), m_batchProgram, userUnitFolder()};
    // The length is checked on the plugged unit's name.
    if (!unitNameFits(pluggedUnitName(job.name))) {
        *refusal = QStringLiteral("The job's name is too long to be scheduled: save it under a "
                                  "shorter one.");
        return std::nullopt;
    }
    // A volume's drive is where the backup drive is mounted now.
    if (const auto letter = DriveLetterOf(m_job->backupPivot)) {
        for (const Drive& drive : m_drives.driveTable().drives())
            if (drive.letter == letter->toLower() && drive.volume &&
                escapeUnitPath(drive.hostFolder))
                job.mountPoint = drive.hostFolder;
    }
    return job;
}

void ScheduleForm::open(const std::optional<JobAtHand>& job) {
    m_job = job;
    // Clearing m_ready and raising m_request first drops any answer still under way from an
    // earlier opening or apply.
    m_ready = false;
    ++m_request;
    showLine(*m_nextRun, QString());
    // Another job's result never shows meanwhile.
    showLine(*m_lastRun, QString());
    showLastRun();
    QString refusal;
    m_scheduled = scheduledJob(&refusal);
    m_jobLabel->setText(m_scheduled ? QStringLiteral("Job: ") + m_scheduled->name
                                    : QStringLiteral("Job: none saved"));
    // The plugged choice is offered only where a mount point was found.
    m_plugged->setVisible(m_scheduled && !m_scheduled->mountPoint.isEmpty());
    showWindow();
    bringToFront();
    if (!m_scheduled) {
        // With a refusal the manager is never asked, and the choices stay off.
        showUnavailable(refusal);
        return;
    }
    setStatus(QStringLiteral("Asking the systemd user manager\u2026"));
    updateControls();
    if (!m_manager)
        m_manager = std::make_unique<UserManager>(m_bus(), ManagerTimeout);
    // A request of an earlier opening may still be under way: its answer goes with it.
    m_scheduler = std::make_unique<JobScheduler>(*m_manager);
    const int request = m_request;
    m_scheduler->read(*m_scheduled, [this, request](const ScheduleState& state) {
        // An answer to an older request is ignored.
        if (request != m_request)
            return;
        if (!state.outcome.ok()) {
            showUnavailable(state.outcome.text());
            return;
        }
        setStatus(QString());
        showState(state);
    });
}

void ScheduleForm::showState(const ScheduleState& state) {
    m_ready = true;
    // Daily is only a placeholder for the comparison below: with no period, Off is chosen.
    const SchedulePeriod period = state.choice.period.value_or(SchedulePeriod::Daily);
    OptionButton* const chosen = !state.choice.period              ? m_off
                                 : period == SchedulePeriod::Daily ? m_daily
                                                                   : m_weekly;
    chosen->setChecked(true);
    // Set even for Off, so the box shows what the manager holds once Daily or Weekly is chosen.
    m_plugged->setChecked(state.choice.whenPlugged);
    showLine(*m_nextRun, nextRunText(state));
    updateControls();
}

void ScheduleForm::showUnavailable(const QString& reason) {
    m_ready = false;
    setStatus(reason);
    updateControls();
    m_notice.say(reason);
    // The choices are now disabled, so the focus goes to Close, a control that still works.
    m_close->setFocus();
}

void ScheduleForm::showLastRun() {
    // The number goes up before the check on m_job, so a read still under way for an earlier job
    // is dropped even when there is no job now.
    const int request = ++m_lastRunRequest;
    if (!m_job)
        return;
    m_results->read({jobNameOf(m_job->path)}, [this, request](const QList<KeptResult>& kept) {
        // One name was asked for, so any other count of results leaves the line empty.
        if (request != m_lastRunRequest || kept.size() != 1)
            return;
        showLine(*m_lastRun, lastRunText(kept.first().result, QTimeZone::systemTimeZone()));
    });
}

void ScheduleForm::setStatus(const QString& text) {
    showLine(*m_status, text);
}

void ScheduleForm::showLine(QLabel& line, const QString& text) {
    line.setText(text);
    // An empty line takes no focus, so Tab passes over it.
    line.setFocusPolicy(text.isEmpty() ? Qt::NoFocus : Qt::TabFocus);
}

void ScheduleForm::updateControls() {
    const bool busy = m_scheduler && m_scheduler->isBusy();
    const bool choices = m_ready && !busy;
    m_frame->setEnabled(choices);
    // The plugged box is also off while Off is chosen.
    m_plugged->setEnabled(choices && !m_off->isChecked());
    m_apply->setEnabled(choices);
}

void ScheduleForm::ScheduleApply_Click() {
    // A click while nothing has been read, or while a request is under way, does nothing.
    if (!m_ready || !m_scheduled || !m_scheduler || m_scheduler->isBusy())
        return;
    // A new number also drops the answer to the read that open started.
    const int request = ++m_request;
    m_scheduler->apply(*m_scheduled, choice(), [this, request](const ScheduleState& state) {
        if (request != m_request)
            return;
        if (!state.outcome.ok()) {
            // What the manager holds after a refusal is read anew on the next opening.
            setStatus(state.outcome.text());
            updateControls();
            m_notice.say(state.outcome.text());
            return;
        }
        showState(state);
        setStatus(scheduledText(state.choice));
        // m_nextRun was just filled by showState, so the spoken words end with the new next run.
        m_notice.say(scheduledText(state.choice) + u' ' + m_nextRun->text());
    });
    setStatus(QStringLiteral("Asking the systemd user manager\u2026"));
    // The scheduler is busy now, so this disables the choices until the answer comes.
    updateControls();
}

void ScheduleForm::mnuScheduleClose_Click() {
    hideWindow();
}

} // namespace tarnwick
