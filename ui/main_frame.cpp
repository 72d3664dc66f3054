#include "main_frame.h"
#include "about_form.h"
#include "app_icon.h"
#include "copied_details_form.h"
#include "core/file_services.h"
#include "core/job_reminder.h"
#include "core/message_service.h"
#include "desktop/user_manager.h"
#include "desktop/watched_jobs.h"
#include "dialog_role_accessible.h"
#include "files/host_drives.h"
#include "focus_return_teller.h"
#include "frame_area_accessible.h"
#include "guide_forms.h"
#include "job_files.h"
#include "keyboard_menu_bar.h"
#include "main_form.h"
#include "path_details_form.h"
#include "restore_form.h"
#include "run_scheduler.h"
#include "run_status.h"
#include "schedule_form.h"
#include "shortcut_menu_item_accessible.h"
#include "widgets/control_names.h"
#include "widgets/drive_list_box.h"
#include "widgets/spoken_notice.h"

#include <QAction>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimeZone>

#include <chrono>

namespace tarnwick {

namespace {

// As the Schedule window waits for the manager: a slow session only delays the reminder.
constexpr std::chrono::milliseconds ReminderManagerTimeout{5000};

} // namespace

MainFrame::MainFrame(FileServices& files, HostDrives& drives, MessageService& messages,
                     QWidget* parent)
    : QMainWindow(parent)
    , m_twips(TwipsScale::forScreen())
    , m_area(new QMdiArea(this))
    , m_start(new QAction(QStringLiteral("&Start"), this))
    , m_exit(new QAction(QStringLiteral("E&xit"), this))
    , m_notice(new SpokenNotice(this))
    , m_runStatus(new RunStatus(*m_notice, this))
    , m_drives(drives)
    , m_messages(messages) {
    nameControl(*this, QStringLiteral("MDIForm1"));
    setWindowIcon(applicationIcon());
    m_area->setObjectName(QStringLiteral("MDIClient"));
    FrameAreaAccessible::install();
    ShortcutMenuItemAccessible::install();
    new FocusReturnTeller(*this);
    installDialogRoleAccessible();
    // Behind the child windows: the colour of the text of inactive title bars in the
    // classic desktop scheme the program was drawn for. Desktops here have no such
    // system colour, and the style's inactive text colour (black) would swallow the area.
    m_area->setBackground(QColor(212, 208, 200));
    // A child window that reaches past the client area, such as the About window at its
    // place, stays reachable whole.
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_area);

    m_start->setObjectName(QStringLiteral("mnuStart"));
    m_exit->setObjectName(QStringLiteral("mnuMDIExit"));
    connect(m_start, &QAction::triggered, this, &MainFrame::MDIForm_Load);
    connect(m_exit, &QAction::triggered, this, &QWidget::close);

    statusBar()->addWidget(m_runStatus, 1);

    auto* bar = new KeyboardMenuBar(this);
    setMenuBar(bar);
    bar->takeF10(*this);

    m_windows.form3 = new AboutForm(m_twips);
    m_windows.form4 = new CopiedDetailsForm(m_twips);
    m_windows.form5 = new ManualGuideForm(m_twips);
    m_windows.form6 = new DragDropGuideForm(m_twips);
    m_windows.form7 = new PathDetailsForm(m_twips);
    m_windows.form8 = new RestoreForm(files, drives, *m_notice, m_twips);
    m_windows.schedule = new ScheduleForm(drives, *m_notice, m_twips);
    m_form1 = new MainForm(files, drives, messages, *m_notice, m_twips, m_windows);
    RunScheduler& runs = m_form1->runs();
    m_windows.form8->setScheduler(&runs);
    connect(&runs, &RunScheduler::runStarting, this, [this] {
        m_shownDrives = m_drives.driveTable();
        m_laterMounts.clear();
    });
    connect(&runs, &RunScheduler::runEnded, this, [this] {
        bool changed = false;
        for (const QByteArray& mounts : std::exchange(m_laterMounts, {}))
            changed = m_drives.takeMounts(mounts) || changed;
        if (changed)
            showDrives(m_drives.driveTable());
    });
    for (ChildWindow* window : std::initializer_list<ChildWindow*>{
             m_windows.form3, m_windows.form4, m_windows.form5, m_windows.form6, m_windows.form7,
             m_windows.form8, m_windows.schedule, m_form1})
        attach(*window);

    connect(m_windows.form5, &ManualGuideForm::dragDropGuideWanted, m_form1, &MainForm::mnuDragX);
    connect(m_windows.form6, &DragDropGuideForm::manualGuideWanted, m_form1, &MainForm::mnuMSlcX);
    connect(m_form1, &MainForm::exitWanted, this, &MainFrame::endProgram);
    m_form1->setRunStatus(m_runStatus);
    connect(m_area, &QMdiArea::subWindowActivated, this, &MainFrame::updateMenuBar);
    updateMenuBar();

    const QSize client = m_twips.size(9750, 7455);
    setGeometry(QRect(m_twips.point(60, 450),
                      QSize(client.width(), client.height() + menuBar()->sizeHint().height() +
                                                statusBar()->sizeHint().height())));
}

MainFrame::~MainFrame() {
    // The main window holds the backup state that the other windows' signals reach; it goes
    // first, while the windows it refers to still stand.
    disconnect(m_area, nullptr, this, nullptr);
    delete m_form1->subWindow();
}

void MainFrame::MDIForm_Load() {
    setWindowTitle(QStringLiteral("Tarnwick Ver 4.6"));
    m_form1->Initialization();
}

void MainFrame::remindOfOverdueJobs(const QDBusConnection& bus) {
    m_reminderManager = std::make_unique<UserManager>(bus, ReminderManagerTimeout);
    m_watchedJobs = std::make_unique<WatchedJobs>(*m_reminderManager);
    m_watchedJobs->read(jobFolder(), [this](const QList<WatchedJob>& jobs) {
        JobReminder reminder(QDateTime::currentDateTimeUtc(), QTimeZone::systemTimeZone());
        for (const WatchedJob& job : jobs)
            reminder.take(job);
        // A message box, as the program tells everything the person must read before going
        // on: it is seen wherever the focus is, and a screen reader reads it whole.
        if (const std::optional<QString> text = reminder.text())
            m_messages.ShowMessage(*text, MessageIcon::Information, QString());
        emit overdueJobsChecked();
    });
}

void MainFrame::attach(ChildWindow& window) {
    window.attachTo(*m_area);
    connect(&window, &ChildWindow::shownChanged, this, &MainFrame::updateMenuBar);
}

// Qt does not put the menus of MDI children into the frame, so the frame's one menu bar
// takes the actions of the active child, or its own when no child is shown.
void MainFrame::updateMenuBar() {
    if (m_updatingMenuBar)
        return;
    m_updatingMenuBar = true;
    QMdiSubWindow* active = m_area->currentSubWindow();
    if (!active || active->isHidden()) {
        active = nullptr;
        const QList<QMdiSubWindow*> windows = m_area->subWindowList(QMdiArea::StackingOrder);
        for (auto it = windows.crbegin(); it != windows.crend() && !active; ++it)
            if (!(*it)->isHidden())
                active = *it;
        if (active)
            m_area->setActiveSubWindow(active);
    }
    const auto* child = active ? qobject_cast<const ChildWindow*>(active->widget()) : nullptr;
    const QList<QAction*> actions = child ? child->menuBarActions() : QList{m_start, m_exit};
    if (actions != m_barActions) {
        menuBar()->clear();
        menuBar()->addActions(actions);
        m_barActions = actions;
    }
    m_updatingMenuBar = false;
}

void MainFrame::takeMounts(const QByteArray& mounts) {
    if (!m_form1->runs().isRunning()) {
        if (m_drives.takeMounts(mounts))
            showDrives(m_drives.driveTable());
        return;
    }
    m_laterMounts.append(mounts);
    if (m_shownDrives.takeMounts(mounts))
        showDrives(m_shownDrives);
}

void MainFrame::showDrives(const DriveTable& drives) {
    m_form1->controls().Drive1->refresh(drives);
    m_windows.form8->drivesChanged(drives);
}

void MainFrame::endProgram() {
    close();
    QCoreApplication::exit(0);
}

} // namespace tarnwick
