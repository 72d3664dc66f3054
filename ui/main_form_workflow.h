#pragma once

#include "auxiliary_windows.h"
#include "main_form_controls.h"
#include "run_figures.h"
#include "schedule_form.h"

#include <QObject>

#include <functional>
#include <optional>

class QMimeData;

namespace tarnwick {

class BackupCore;
class ChildWindow;
class FileBrowser;
class FormWindowSteps;
class HostDrives;
class JobResultsReader;
class MessageService;
class OptionButton;
class RunScheduler;
class SpokenNotice;

// The phases of the main window and the handlers of its controls and menus: every event
// runs one operation of the backup core or one phase change.
class MainFormWorkflow : public QObject {
    Q_OBJECT
public:
    MainFormWorkflow(ChildWindow& form1, const MainFormControls& controls,
                     const AuxiliaryWindows& windows, BackupCore& core, FormWindowSteps& steps,
                     RunScheduler& runs, FileBrowser& browser, const HostDrives& drives,
                     MessageService& messages, SpokenNotice& notice, QObject* parent = nullptr);

    // The full reset of the working state and of the window.
    void Initialization();

    // "Reselect Files": the selection phase.
    void BackCmd_Click();
    // "Files Selected": the options phase.
    void FSelectedCmd_Click();

    void ShowOptionsGroup(bool visible);

    void Addfile_Click();
    void Clearfile_Click();
    void ClearSelectedFiles_Click();
    void List2_Drop(const QMimeData& data);
    void Option1_Click();
    void Option2_Click();
    void ComboExtFile_Click(int index);
    void OvwrY_Click();
    void OvwrN_Click();
    void OvwrC_Click();
    void VerifyChk_Click(bool checked);
    void PPSCmd_Click();
    void PPBCmd_Click();
    void StartCmd_Click();
    void ListViewCmd_Click();
    void CopiedDCmd_Click();
    void mnuMSlc_Click();
    void mnuDrag_Click();
    void mnuAbout_Click();
    // "Restore from &Backup…": the restore window, starting from the main window's options.
    void mnuRestore_Click();
    // "&Check Backups": the backups of the list read and compared with their files, nothing
    // copied; the log then shows in "Copied File Details".
    void mnuCheck_Click();
    // "&Save Job…" and "&Open Job…": the list and the options to a job file, and back.
    void mnuSaveJob_Click();
    void mnuOpenJob_Click();
    // "Sche&dule Job…": the schedule window for the job last saved or opened.
    void mnuSchedule_Click();

signals:
    // "E&xit" of the main window.
    void exitWanted();

private:
    void connectControls();
    // Initialization's steps, within a core operation that is under way.
    void initialize();
    // After a job is opened in the options phase: the ready phase with the options that the
    // backup state holds, as the user leaves the window who has chosen them by hand; the
    // selection phase where the list is empty.
    void showOpenedJob();
    void followList2Selection();
    // Focus to an option button; one not chosen becomes chosen and raises its choice.
    void giveFocus(OptionButton& option);
    // Chooses an option button without its handler.
    void chooseQuietly(OptionButton& option);
    void setSelectionControlsEnabled(bool enabled);
    // The menu items that depend on the list and the phase: "Save Job" needs entries,
    // "Check Backups" what "Start" needs.
    void updateMenuItems();
    bool checkOffered() const;
    // The "Verify Copies" box shows the state's choice, without choosing anew.
    void showVerifyChoice();
    // Where the job's last scheduled run did not succeed, says so once its result is read:
    // the person who opens the job is the one to set it right.
    void tellFailedLastRun(const QString& jobPath);
    // Changes the list by a core operation, then tells a screen reader how many files it
    // gained or lost, and its count now.
    void changeList(const std::function<void()>& change);

    ChildWindow& m_form1;
    const MainFormControls& m_c;
    AuxiliaryWindows m_windows;
    BackupCore& m_core;
    FormWindowSteps& m_steps;
    RunScheduler& m_runs;
    FileBrowser& m_browser;
    const HostDrives& m_drives;
    MessageService& m_messages;
    SpokenNotice& m_notice;
    // The job file last saved or opened since the last reset, for the schedule window.
    std::optional<JobAtHand> m_jobAtHand;
    // Reads an opened job's last scheduled result off the window thread.
    JobResultsReader* m_results;
};

} // namespace tarnwick
