/*
 * Builds the main window and wires its parts together. These are the layout's controls, the menus,
 * the window steps, the hand-off between runs and windows, the backup core, the run scheduler, the
 * file browser and the workflow. Each part is made after the parts it takes by reference, so the
 * constructor's order is the dependency order. The destructor takes the QObject handlers down
 * first. The form's public calls mostly pass straight on to the workflow, the scheduler or the
 * core.
 */
#include "main_form.h"
#include "core/backup_core.h"
#include "core/file_services.h"
#include "file_browser.h"
#include "files/host_drives.h"
#include "form_window_steps.h"
#include "main_form_layout.h"
#include "main_form_workflow.h"
#include "run_scheduler.h"
#include "window_hand_off.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>

namespace tarnwick {

MainForm::MainForm(FileServices& files, const HostDrives& drives, MessageService& messages,
                   SpokenNotice& notice, const TwipsScale& twips, const AuxiliaryWindows& windows,
                   QWidget* parent)
    : ChildWindow(
          {QStringLiteral("Form1"), QStringLiteral("Main Program"), 8460, 6315, -135, 615, true},
          twips, parent)
    , m_controls(buildMainFormLayout(*this, twips, files, drives.driveTable())) {
    // Fills the menu entries of m_controls before FormWindowSteps and MainFormWorkflow are given
    // m_controls.
    buildMenus();
    m_steps = std::make_unique<FormWindowSteps>(*this, m_controls, windows);
    // A message of a run's opens at once; the other steps are taken a few times a second.
    m_handOff = std::make_unique<WindowHandOff>(*m_steps, messages, files, [this] {
        // The lambda reads m_runs when it is called, not when it is made, and m_runs is assigned
        // only in the statements after this one. The hand-off must therefore not call it before
        // the scheduler exists. The queued call makes tick run later from the event loop, not
        // inside the hand-off's own call.
        QMetaObject::invokeMethod(m_runs, "tick", Qt::QueuedConnection);
    });
    // The hand-off is passed twice, filling both of the roles BackupCore takes.
    m_core = std::make_unique<BackupCore>(files, *m_handOff, *m_handOff);
    m_runs = new RunScheduler(*m_core, *m_handOff, *this, this);
    m_browser = new FileBrowser(files, drives, *m_runs, *m_controls.Drive1, *m_controls.Dir1,
                                *m_controls.File1, *m_controls.Combo2, *m_controls.GoCmd, this);
    m_workflow = new MainFormWorkflow(*this, m_controls, windows, *m_core, *m_steps, *m_runs,
                                      *m_browser, drives, *m_handOff, notice, this);
    // Set only once the workflow exists, because the step calls into it.
    m_steps->setSelectionPhaseStep([this] { m_workflow->BackCmd_Click(); });
    connect(m_workflow, &MainFormWorkflow::exitWanted, this, &MainForm::exitWanted);
}

// A run going on ends first, while the windows it steps into stand; then the handlers go,
// so that nothing the widgets do while they are taken down reaches the backup state.
MainForm::~MainForm() {
    // These deletes run before the base destructor deletes the form's remaining children. A
    // deleted child leaves its parent's child list, so none of these three is deleted twice.
    delete m_runs;
    delete m_workflow;
    delete m_browser;
}

void MainForm::setRunStatus(RunStatus* status) {
    m_runs->setRunStatus(status);
}

void MainForm::buildMenus() {
    MainFormControls& c = m_controls;
    c.mnuFile = addMenuBarMenu(QStringLiteral("mnuFile"), QStringLiteral("&File"));
    c.mnuOpenJob =
        addMenuItem(*c.mnuFile, QStringLiteral("mnuOpenJob"), QStringLiteral("&Open Job\u2026"));
    c.mnuOpenJob->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    c.mnuSaveJob =
        addMenuItem(*c.mnuFile, QStringLiteral("mnuSaveJob"), QStringLiteral("&Save Job\u2026"));
    c.mnuSaveJob->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    c.mnuSchedule = addMenuItem(*c.mnuFile, QStringLiteral("mnuSchedule"),
                                QStringLiteral("Sche&dule Job\u2026"));
    // Ctrl+O, Ctrl+S and Ctrl+D are the only shortcuts the menus get here.
    c.mnuSchedule->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    c.mnuFile->addSeparator();
    c.mnuRestart =
        addMenuItem(*c.mnuFile, QStringLiteral("mnuRestart"), QStringLiteral("&Restart"));
    c.mnuExit = addMenuItem(*c.mnuFile, QStringLiteral("mnuExit"), QStringLiteral("E&xit"));
    c.mnuAct = addMenuBarMenu(QStringLiteral("mnuAct"), QStringLiteral("&Action"));
    // Unlike the other items of the Action menu, this one has no access key.
    c.mnuAFL = addMenuItem(*c.mnuAct, QStringLiteral("mnuAFL"), QStringLiteral("Add to File List"));
    c.mnuCSL =
        addMenuItem(*c.mnuAct, QStringLiteral("mnuCSL"), QStringLiteral("Clear &Selected List"));
    c.mnuEFL =
        addMenuItem(*c.mnuAct, QStringLiteral("mnuEFL"), QStringLiteral("Clear &Entire File List"));
    c.mnuRestore = addMenuItem(*c.mnuAct, QStringLiteral("mnuRestore"),
                               QStringLiteral("Restore from &Backup\u2026"));
    c.mnuCheck =
        addMenuItem(*c.mnuAct, QStringLiteral("mnuCheck"), QStringLiteral("&Check Backups"));
    c.mnuGuide = addMenuBarMenu(QStringLiteral("mnuGuide"), QStringLiteral("&Guide"));
    c.mnuMSlc =
        addMenuItem(*c.mnuGuide, QStringLiteral("mnuMSlc"), QStringLiteral("&Manual Selection"));
    c.mnuDrag = addMenuItem(*c.mnuGuide, QStringLiteral("mnuDrag"), QStringLiteral("&Drag-Drop"));
    // About is added as a command on the bar itself, not as a menu with items.
    c.mnuAbout = addMenuBarCommand(QStringLiteral("mnuAbout"), QStringLiteral("&About"));
}

const BackupState& MainForm::state() const {
    return m_core->state();
}

void MainForm::Initialization() {
    m_workflow->Initialization();
}

void MainForm::mnuDragX() {
    m_workflow->mnuDrag_Click();
}

void MainForm::mnuMSlcX() {
    m_workflow->mnuMSlc_Click();
}

} // namespace tarnwick
