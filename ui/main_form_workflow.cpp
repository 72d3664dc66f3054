/*
 * Connects the main window's controls and menu items to the backup core and keeps the window's
 * phases in step with the core's state. Most handlers read what they need from the widgets at once
 * and defer the core call through RunScheduler::whenIdle, so anything asked for during a run
 * happens after the run. Backup and check runs go through RunScheduler::start. After each finished
 * operation the window steps are flushed and the Save and Check items are enabled again from the
 * state. The phases are: picking files, then "Files Selected" with its options, then Start once
 * the backup pivot is set; "Reselect Files", Restart and opening a job move between them.
 */
#include "main_form_workflow.h"
#include "about_form.h"
#include "child_window.h"
#include "copied_details_form.h"
#include "core/backup_core.h"
#include "core/backup_extensions.h"
#include "core/last_run.h"
#include "core/message_service.h"
#include "core/shown_name.h"
#include "file_browser.h"
#include "files/drives/dropped_files.h"
#include "files/host_drives.h"
#include "files/job_result_file.h"
#include "files/job_results_reader.h"
#include "form_window_steps.h"
#include "guide_forms.h"
#include "guide_texts.h"
#include "job_file_dialog.h"
#include "job_files.h"
#include "main_form_groups.h"
#include "path_details_form.h"
#include "restore_form.h"
#include "run_scheduler.h"
#include "widgets/file_drop_list_view.h"
#include "widgets/file_list_box.h"
#include "widgets/folder_list_box.h"
#include "widgets/line_breaks.h"
#include "widgets/option_button.h"
#include "widgets/pick_combo_box.h"
#include "widgets/spoken_notice.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimeZone>

#include <cstdlib>

namespace tarnwick {

namespace {

// Offered in the path box after each reset. They are only suggestions: the box stays editable.
const QStringList PresetFolders = {
    QStringLiteral("d:\\MyDoc-Vemla"),
    QStringLiteral("d:\\MyDoc-Vemla\\Others"),
    QStringLiteral("f:\\MyDoc-Quorran"),
    QStringLiteral("g:\\MyDoc-Quorran"),
    QStringLiteral("h:\\MyDoc-Quorran"),
    QStringLiteral("i:\\MyDoc-Quorran"),
    QStringLiteral("j:\\MyDoc-Quorran"),
    QStringLiteral("k:\\MyDoc-Quorran"),
    QStringLiteral("d:\\MyDoc-Vemla\\Webpage\\Attachment\\Business"),
};

// The folder the folder and file boxes show after each reset.
const QString DefaultFolder = QStringLiteral("c:\\");

// Told once a check has found a backup that is not its file's copy; the log says which.
const QString BackupsDifferText = QStringLiteral("Some backups are not the same as their files.\r\n"
                                                 "\"Copied File Details\" shows which.");

// True when at least one entry ended Failed or OutsidePivot. Counts of 0 and 2 give true; both
// zero give false.
bool someBackupNotSame(const RunReport& report) {
    return report.count(EntryOutcome::Failed) + report.count(EntryOutcome::OutsidePivot) > 0;
}

// "2 files added", "1 file removed", "No file added".
QString filesChangedText(qsizetype files, bool added) {
    // Examples: 0 files removed gives "No file removed", 1 file added gives "1 file added", and 3
    // files removed gives "3 files removed".
    if (files == 0)
        return added ? QStringLiteral("No file added") : QStringLiteral("No file removed");
    const QString what =
        files == 1 ? QStringLiteral("1 file") : QStringLiteral("%1 files").arg(files);
    return what + (added ? QStringLiteral(" added") : QStringLiteral(" removed"));
}

// Shows the window and then raises it, so a window that is already open but hidden behind others
// comes to the front.
void openInFront(ChildWindow& window) {
    window.showWindow();
    window.bringToFront();
}

} // namespace

MainFormWorkflow::MainFormWorkflow(ChildWindow& form1, const MainFormControls& controls,
                                   const AuxiliaryWindows& windows, BackupCore& core,
                                   FormWindowSteps& steps, RunScheduler& runs, FileBrowser& browser,
                                   const HostDrives& drives, MessageService& messages,
                                   SpokenNotice& notice, QObject* parent)
    : QObject(parent)
    , m_form1(form1)
    , m_c(controls)
    , m_windows(windows)
    , m_core(core)
    , m_steps(steps)
    , m_runs(runs)
    , m_browser(browser)
    , m_drives(drives)
    , m_messages(messages)
    , m_notice(notice)
    , m_results(new JobResultsReader(this)) {
    // The controls are wired first and the run hooks next. The last line sets the first menu state
    // from the core's current state.
    connectControls();
    // The file list reads no folder while a run holds the file services; it reads the last
    // one pointed at once the run is over.
    connect(&m_runs, &RunScheduler::runStarting, this, [this] { m_c.File1->setHeld(true); });
    // Releases the file list at the run's end so it reads the folder it was last pointed at.
    connect(&m_runs, &RunScheduler::runEnded, this, [this] { m_c.File1->setHeld(false); });
    // After each operation the window steps are flushed first, so the menu items are set from a
    // window that already shows the operation.
    connect(&m_runs, &RunScheduler::operationDone, this, [this] {
        m_steps.flush();
        updateMenuItems();
    });
    updateMenuItems();
}

void MainFormWorkflow::connectControls() {
    // A button and its menu item share one handler: Addfile with mnuAFL, Clearfile with mnuEFL,
    // and ClearSelectedFiles with mnuCSL.
    connect(m_c.Addfile, &QPushButton::clicked, this, &MainFormWorkflow::Addfile_Click);
    connect(m_c.mnuAFL, &QAction::triggered, this, &MainFormWorkflow::Addfile_Click);
    connect(m_c.Clearfile, &QPushButton::clicked, this, &MainFormWorkflow::Clearfile_Click);
    connect(m_c.mnuEFL, &QAction::triggered, this, &MainFormWorkflow::Clearfile_Click);
    connect(m_c.mnuRestore, &QAction::triggered, this, &MainFormWorkflow::mnuRestore_Click);
    connect(m_c.mnuCheck, &QAction::triggered, this, &MainFormWorkflow::mnuCheck_Click);
    connect(m_c.ClearSelectedFiles, &QPushButton::clicked, this,
            &MainFormWorkflow::ClearSelectedFiles_Click);
    connect(m_c.mnuCSL, &QAction::triggered, this, &MainFormWorkflow::ClearSelectedFiles_Click);
    // A drop goes to List2_Drop; the list's row selection is wired separately to the entries'
    // marks.
    connect(m_c.List2, &FileDropListView::dropped, this, &MainFormWorkflow::List2_Drop);
    followList2Selection();

    connect(m_c.FSelectedCmd, &QPushButton::clicked, this, &MainFormWorkflow::FSelectedCmd_Click);
    connect(m_c.BackCmd, &QPushButton::clicked, this, &MainFormWorkflow::BackCmd_Click);
    connect(m_c.Option1, &OptionButton::chosen, this, &MainFormWorkflow::Option1_Click);
    connect(m_c.Option2, &OptionButton::chosen, this, &MainFormWorkflow::Option2_Click);
    connect(m_c.ComboExtFile, &PickComboBox::picked, this, &MainFormWorkflow::ComboExtFile_Click);
    connect(m_c.OvwrY, &OptionButton::chosen, this, &MainFormWorkflow::OvwrY_Click);
    connect(m_c.OvwrN, &OptionButton::chosen, this, &MainFormWorkflow::OvwrN_Click);
    connect(m_c.OvwrC, &OptionButton::chosen, this, &MainFormWorkflow::OvwrC_Click);
    // Toggled by a click, Space and the accessibility bus alike.
    connect(m_c.VerifyChk, &QCheckBox::toggled, this, &MainFormWorkflow::VerifyChk_Click);
    connect(m_c.PPSCmd, &QPushButton::clicked, this, &MainFormWorkflow::PPSCmd_Click);
    connect(m_c.PPBCmd, &QPushButton::clicked, this, &MainFormWorkflow::PPBCmd_Click);
    connect(m_c.StartCmd, &QPushButton::clicked, this, &MainFormWorkflow::StartCmd_Click);
    connect(m_c.ListViewCmd, &QPushButton::clicked, this, &MainFormWorkflow::ListViewCmd_Click);
    connect(m_c.CopiedDCmd, &QPushButton::clicked, this, &MainFormWorkflow::CopiedDCmd_Click);

    connect(m_c.mnuSaveJob, &QAction::triggered, this, &MainFormWorkflow::mnuSaveJob_Click);
    connect(m_c.mnuOpenJob, &QAction::triggered, this, &MainFormWorkflow::mnuOpenJob_Click);
    connect(m_c.mnuSchedule, &QAction::triggered, this, &MainFormWorkflow::mnuSchedule_Click);
    // Restart goes to Initialization, which waits until no run goes on.
    connect(m_c.mnuRestart, &QAction::triggered, this, &MainFormWorkflow::Initialization);
    // Passed on as this object's exitWanted, for its owner to act on.
    connect(m_c.mnuExit, &QAction::triggered, this, &MainFormWorkflow::exitWanted);
    connect(m_c.mnuMSlc, &QAction::triggered, this, &MainFormWorkflow::mnuMSlc_Click);
    connect(m_c.mnuDrag, &QAction::triggered, this, &MainFormWorkflow::mnuDrag_Click);
    connect(m_c.mnuAbout, &QAction::triggered, this, &MainFormWorkflow::mnuAbout_Click);
}

// The row selection of the "Selected File Box" is the entries' mark.
void MainFormWorkflow::followList2Selection() {
    // The selected and deselected ranges are copied into the deferred call, because the selection
    // can change again before that call runs. Deselected rows are unmarked before selected rows
    // are marked, and each list row number is passed to SetMarked as it is.
    connect(m_c.List2->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected, const QItemSelection& deselected) {
                // Marks made during a run wait for its end, as every core operation does.
                m_runs.whenIdle([this, selected, deselected] {
                    for (const QItemSelectionRange& range : deselected)
                        for (int row = range.top(); row <= range.bottom(); ++row)
                            m_core.SetMarked(row, false);
                    for (const QItemSelectionRange& range : selected)
                        for (int row = range.top(); row <= range.bottom(); ++row)
                            m_core.SetMarked(row, true);
                });
            });
}

// Save is enabled while the selection has entries, and Check while checkOffered holds.
void MainFormWorkflow::updateMenuItems() {
    // A job holds at least one file: saving is offered while the list has entries.
    m_c.mnuSaveJob->setEnabled(!m_core.state().Selection.isEmpty());
    m_c.mnuCheck->setEnabled(checkOffered());
}

// As "Start": in the ready phase, once the backup pivot is chosen, with entries to check.
bool MainFormWorkflow::checkOffered() const {
    // StartCmd's own hidden flag marks the ready phase. isHidden ignores the window's visibility,
    // so this holds even while the window is hidden.
    return !m_core.state().Selection.isEmpty() && !m_c.StartCmd->isHidden();
}

// Deferred, so a restart asked for during a run resets only after the run ends.
void MainFormWorkflow::Initialization() {
    m_runs.whenIdle([this] { initialize(); });
}

void MainFormWorkflow::initialize() {
    // The core is reset first, so showVerifyChoice and the group captions below read the state
    // after the reset.
    m_core.ResetState();
    m_jobAtHand.reset();
    // A restart keeps the choice, as the state does.
    showVerifyChoice();
    m_c.Combo2->clear();
    m_c.Combo2->clearEditText();
    // Filling the extension box is no pick of an item.
    const QSignalBlocker quietExtensions(m_c.ComboExtFile);
    m_c.ComboExtFile->clear();
    // After the preset paths are added, the index is set to -1 and the text cleared again, so no
    // preset shows as chosen.
    m_c.Combo2->addItems(PresetFolders);
    m_c.Combo2->setCurrentIndex(-1);
    m_c.Combo2->clearEditText();
    m_browser.GoToDefaultFolder();
    m_c.ComboExtFile->addItems(backupExtensionList());
    m_c.ComboExtFile->setCurrentIndex(-1);
    // The window is shown before the pattern and paths are set on the file and folder boxes.
    m_form1.showWindow();
    m_c.File1->setPattern(QStringLiteral("*.*"));
    // Both boxes are set to the default folder directly, after the browser has gone to its default
    // folder.
    m_c.Dir1->setPath(DefaultFolder);
    m_c.File1->setPath(DefaultFolder);

    // The browser group is shown and every other group hidden. BackCmd_Click then enables
    // selection again and shows the log, its captions and "Copied Details", which the hidden start
    // group had hidden, but not Start.
    ShowBrowserGroup(m_c, true);
    m_steps.ShowProceedGroup(false);
    ShowOptionsGroup(false);
    m_steps.ShowExtensionGroup(false);
    m_steps.ShowStartGroup(false);
    BackCmd_Click();
    // The six auxiliary windows are hidden; the schedule window is not among them.
    for (ChildWindow* window :
         std::initializer_list<ChildWindow*>{m_windows.form3, m_windows.form4, m_windows.form5,
                                             m_windows.form6, m_windows.form7, m_windows.form8})
        window->hideWindow();
}

// GoCmd and Combo2 are not in this set, so "Files Selected" leaves the path box usable.
void MainFormWorkflow::setSelectionControlsEnabled(bool enabled) {
    for (QWidget* control :
         std::initializer_list<QWidget*>{m_c.Addfile, m_c.ClearSelectedFiles, m_c.Clearfile})
        control->setEnabled(enabled);
    for (QAction* item : {m_c.mnuEFL, m_c.mnuAFL, m_c.mnuCSL})
        item->setEnabled(enabled);
    m_c.File1->setEnabled(enabled);
    m_c.List2->setEnabled(enabled);
}

// Returns to picking files: selection is enabled, the options, extension and start groups are
// hidden, and the log members of the start group are shown again without Start.
void MainFormWorkflow::BackCmd_Click() {
    m_c.GoCmd->setEnabled(true);
    m_c.Combo2->setEnabled(true);
    setSelectionControlsEnabled(true);
    ShowOptionsGroup(false);
    m_steps.ShowExtensionGroup(false);
    m_steps.ShowStartGroup(false);
    m_c.BCKList->setVisible(true);
    m_c.BCKList->setEnabled(true);
    for (QWidget* control :
         std::initializer_list<QWidget*>{m_c.BCKLabel, m_c.NumBCKLbl, m_c.CopiedDCmd})
        control->setVisible(true);
    updateMenuItems();
}

// Every press leaves the extension on with ".bck" and overwriting off, whatever was chosen
// before, and ends with the focus in the extension box.
void MainFormWorkflow::FSelectedCmd_Click() {
    // OvwrN and then Option1 are focused and checked, so Option1 ends with the focus. The two
    // handlers are then called directly to queue EnableExtension and the No overwrite choice in
    // the core.
    setSelectionControlsEnabled(false);
    ShowOptionsGroup(true);
    giveFocus(*m_c.OvwrN);
    giveFocus(*m_c.Option1);
    Option1_Click();
    OvwrN_Click();
    m_c.BCKList->setVisible(true);
    m_c.BCKList->setEnabled(true);
}

void MainFormWorkflow::giveFocus(OptionButton& option) {
    option.setFocus();
    option.setChecked(true);
}

// Reads the core's state when it is called, so the pivots and the extension label show the state
// as it stands now, not after changes that are still waiting for idle.
void MainFormWorkflow::ShowOptionsGroup(bool visible) {
    const BackupState& state = m_core.state();
    tarnwick::ShowOptionsGroup(
        m_c, visible,
        {state.SourcePivot, state.BackupPivot, ExtensionLabelText(state.BackupExtension)});
}

// File1 is flushed before it is read, and the folder, names and selection flags are copied now,
// because the browser may move before the deferred call runs.
void MainFormWorkflow::Addfile_Click() {
    m_c.File1->flush();
    QList<FileListRow> rows;
    rows.reserve(m_c.File1->count());
    for (int row = 0; row < m_c.File1->count(); ++row)
        rows.append({m_c.File1->itemName(row), m_c.File1->isRowSelected(row)});
    m_runs.whenIdle([this, folder = m_c.File1->path(), rows] {
        changeList([&] { m_core.AddBrowsedFiles(folder, rows); });
    });
}

void MainFormWorkflow::Clearfile_Click() {
    m_runs.whenIdle([this] { changeList([this] { m_core.ClearSelection(); }); });
}

void MainFormWorkflow::ClearSelectedFiles_Click() {
    m_runs.whenIdle([this] { changeList([this] { m_core.RemoveMarkedEntries(); }); });
}

// The drop is turned into a FileDrop value at once; the deferred call keeps only that copy, not
// the mime data it was passed by reference.
void MainFormWorkflow::List2_Drop(const QMimeData& data) {
    const FileDrop drop = fileDropFromMimeData(data, m_drives.driveTable());
    m_runs.whenIdle([this, drop] { changeList([&] { m_core.AddDroppedFiles(drop); }); });
}

// The count shows below the lists, away from the button or the drop that changed it.
void MainFormWorkflow::changeList(const std::function<void()>& change) {
    // Example: 5 entries before and 3 after give abs(3 - 5) = 2 and now < before, so the sentence
    // is "2 files removed. " followed by the count label's text. The flush comes before the new
    // size and the label are read.
    const qsizetype before = m_core.state().Selection.size();
    change();
    m_steps.flush();
    const qsizetype now = m_core.state().Selection.size();
    m_notice.say(filesChangedText(std::abs(now - before), now >= before) + QStringLiteral(". ") +
                 m_c.NumlistLabel->text());
}

void MainFormWorkflow::Option1_Click() {
    m_runs.whenIdle([this] { m_core.EnableExtension(); });
}

void MainFormWorkflow::Option2_Click() {
    m_runs.whenIdle([this] { m_core.DisableExtension(); });
}

// The item's text is taken at once, because the box may be refilled before the deferred call runs.
void MainFormWorkflow::ComboExtFile_Click(int index) {
    const QString ext = m_c.ComboExtFile->itemText(index);
    m_runs.whenIdle([this, ext] { m_core.ChooseExtension(ext); });
}

void MainFormWorkflow::OvwrY_Click() {
    m_runs.whenIdle([this] { m_core.SetOverwriteFiles(OverwriteChoice::Yes); });
}

void MainFormWorkflow::OvwrN_Click() {
    m_runs.whenIdle([this] { m_core.SetOverwriteFiles(OverwriteChoice::No); });
}

void MainFormWorkflow::OvwrC_Click() {
    m_runs.whenIdle([this] { m_core.SetOverwriteFiles(OverwriteChoice::IfChanged); });
}

// The checked value is captured when the box is toggled, so the core gets the value the user chose
// even if the box changes later.
void MainFormWorkflow::VerifyChk_Click(bool checked) {
    m_runs.whenIdle([this, checked] { m_core.SetVerifyCopies(checked); });
}

// The blocker keeps this write from calling VerifyChk_Click and queuing a SetVerifyCopies with the
// value just read.
void MainFormWorkflow::showVerifyChoice() {
    const QSignalBlocker quiet(m_c.VerifyChk);
    m_c.VerifyChk->setChecked(m_core.state().VerifyCopies);
}

void MainFormWorkflow::PPSCmd_Click() {
    m_runs.whenIdle([this] {
        // Dir1's path is read when the deferred call runs, not when the button is pressed. The
        // sentence speaks the pivot as the core stored it.
        m_core.SetSourcePivot(m_c.Dir1->path());
        m_notice.say(QStringLiteral("Source Path Pivot: ") + m_core.state().SourcePivot);
    });
}

// The backup pivot is the last choice: "Start" appears with it.
void MainFormWorkflow::PPBCmd_Click() {
    m_runs.whenIdle([this] {
        // Start's visibility is checked before and after SetBackupPivot. "Start is ready" is added
        // only when Start goes from hidden to shown, so a second press while Start already shows
        // speaks just the pivot.
        const bool startShown = m_c.StartCmd->isVisibleTo(&m_form1);
        m_core.SetBackupPivot(m_c.Dir1->path());
        QString sentence = QStringLiteral("Backup Path Pivot: ") + m_core.state().BackupPivot;
        if (!startShown && m_c.StartCmd->isVisibleTo(&m_form1))
            sentence += QStringLiteral(". Start is ready");
        m_notice.say(sentence);
    });
}

void MainFormWorkflow::StartCmd_Click() {
    // Start is not deferred through whenIdle but handed straight to the scheduler, which passes
    // the core and the progress to the run.
    m_runs.start(RunKind::Backup,
                 [](BackupCore& core, RunProgress& progress) { return core.RunBackup(progress); });
}

// Asked for during a run, the check waits for its end as every operation does, and is then
// made only where it is still offered: the run may have emptied the list.
void MainFormWorkflow::mnuCheck_Click() {
    m_runs.whenIdle([this] {
        if (!checkOffered())
            return;
        m_runs.start(
            RunKind::Check,
            [](BackupCore& core, RunProgress& progress) { return core.RunCheck(progress); },
            [this](const RunReport& report) {
                // After the check, the copied details are rebuilt, and the message appears only
                // when some entry failed or was outside its pivot.
                m_core.BuildCopiedDetails();
                if (someBackupNotSame(report))
                    m_messages.ShowMessage(BackupsDifferText, MessageIcon::None, QString());
            });
    });
}

void MainFormWorkflow::ListViewCmd_Click() {
    m_runs.whenIdle([this] { m_core.BuildPathDetails(); });
}

void MainFormWorkflow::CopiedDCmd_Click() {
    m_runs.whenIdle([this] { m_core.BuildCopiedDetails(); });
}

// Every opening sets the window's text anew.
void MainFormWorkflow::mnuMSlc_Click() {
    // form5 opens first and gets its text after, while form6 gets its text first; both end up
    // showing their text.
    openInFront(*m_windows.form5);
    m_windows.form5->Text1()->setPlainText(displayLines(ManualGuideText()));
}

void MainFormWorkflow::mnuDrag_Click() {
    m_windows.form6->Text1()->setPlainText(displayLines(DragAndDropGuideText()));
    openInFront(*m_windows.form6);
}

void MainFormWorkflow::mnuRestore_Click() {
    // The restore window opens after idle with the core's state at that moment.
    m_runs.whenIdle([this] { m_windows.form8->open(m_core.state()); });
}

void MainFormWorkflow::mnuSchedule_Click() {
    // Not deferred: it opens at once with the job last saved or opened, which initialize resets.
    m_windows.schedule->open(m_jobAtHand);
}

void MainFormWorkflow::mnuAbout_Click() {
    openInFront(*m_windows.form3);
    m_windows.form3->Label1()->setText(displayLines(AboutText()));
}

// Held during a run as every core operation is: the dialog opens once the run is over.
void MainFormWorkflow::mnuSaveJob_Click() {
    m_runs.whenIdle([this] {
        // A save asked for during a run that left no entry has no job to save, as the
        // item, disabled by then, shows.
        if (m_core.state().Selection.isEmpty())
            return;
        // An empty path means the dialog was cancelled.
        const QString path = askForJobFile(m_form1, JobFileUse::Save);
        if (path.isEmpty())
            return;
        const SavedJob job = m_core.CurrentJob();
        // A non-empty result is the failure text. It is shown, and the job at hand stays as it
        // was.
        const QString failure = saveJobFile(path, job, m_drives.driveTable());
        if (!failure.isEmpty()) {
            m_messages.ShowMessage(failure, MessageIcon::None, QString());
            return;
        }
        // Only a successful save records the path and the backup pivot as the job at hand.
        m_jobAtHand = JobAtHand{path, job.backupPivot};
    });
}

// A job that cannot be read changes nothing; one that can replaces the list and the options,
// as a restart and the user's choices would.
void MainFormWorkflow::mnuOpenJob_Click() {
    m_runs.whenIdle([this] {
        const QString path = askForJobFile(m_form1, JobFileUse::Open);
        if (path.isEmpty())
            return;
        // Holds either the job as read or the text of why it could not be read.
        const std::variant<SavedJob, QString> job = openJobFile(path, m_drives.driveTable());
        if (const auto* failure = std::get_if<QString>(&job)) {
            m_messages.ShowMessage(*failure, MessageIcon::None, QString());
            return;
        }
        // A full reset comes first. Then, as the user's steps would, selection is disabled and the
        // options shown before the job replaces the state.
        initialize();
        // The user's steps: "Files Selected" shows the options, then the job's choices.
        setSelectionControlsEnabled(false);
        ShowOptionsGroup(true);
        m_core.OpenJob(std::get<SavedJob>(job));
        m_jobAtHand = JobAtHand{path, std::get<SavedJob>(job).backupPivot};
        showOpenedJob();
        // The job's last scheduled result is looked up after the job is shown.
        tellFailedLastRun(path);
    });
}

void MainFormWorkflow::tellFailedLastRun(const QString& jobPath) {
    const QString name = jobNameOf(jobPath);
    // Speaks only when exactly one result is kept, it holds a result, and that result did not
    // succeed.
    m_results->read({name}, [this, name](const QList<KeptResult>& kept) {
        if (kept.size() != 1 || !kept.first().result || kept.first().result->succeeded())
            return;
        m_messages.ShowMessage(
            QStringLiteral("The last scheduled run of the job %1 did not back up every file.\r\n")
                    .arg(ShownName(name)) +
                lastRunText(kept.first().result, QTimeZone::systemTimeZone()),
            MessageIcon::None, QString());
    });
}

void MainFormWorkflow::showOpenedJob() {
    const BackupState& state = m_core.state();
    showVerifyChoice();
    // A job with no entries goes back to picking files.
    if (state.Selection.isEmpty()) {
        BackCmd_Click();
        return;
    }
    // The buttons show the job's choices; their handlers would set the state anew (Yes
    // under "Add File Extension ?" would put ".bck" back).
    const bool extension = !state.BackupExtension.isEmpty();
    chooseQuietly(extension ? *m_c.Option1 : *m_c.Option2);
    {
        const QSignalBlocker quietExtensions(m_c.ComboExtFile);
        // findText gives -1 when the extension is not in the box, which leaves no item chosen.
        m_c.ComboExtFile->setCurrentIndex(m_c.ComboExtFile->findText(state.BackupExtension));
    }
    m_steps.ShowExtensionGroup(extension);
    // Each overwrite choice checks its own button without calling its handler.
    switch (state.OverwriteFiles) {
    case OverwriteChoice::No:
        chooseQuietly(*m_c.OvwrN);
        break;
    case OverwriteChoice::Yes:
        chooseQuietly(*m_c.OvwrY);
        break;
    case OverwriteChoice::IfChanged:
        chooseQuietly(*m_c.OvwrC);
        break;
    }
    m_steps.ShowStartGroup(true);
    m_c.BCKList->setVisible(true);
    m_c.BCKList->setEnabled(true);
    // What is left to do is to start the job.
    m_c.StartCmd->setFocus();
}

// The blocker keeps the check from emitting chosen, so the option's handler does not run and set
// the state again.
void MainFormWorkflow::chooseQuietly(OptionButton& option) {
    const QSignalBlocker quiet(option);
    option.setChecked(true);
}

} // namespace tarnwick
