#pragma once

#include "auxiliary_windows.h"
#include "files/drives/drive_table.h"
#include "widgets/twips.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QList>
#include <QMainWindow>

#include <memory>

class QAction;
class QMdiArea;

namespace tarnwick {

class ChildWindow;
class FileServices;
class HostDrives;
class MainForm;
class MessageService;
class RunStatus;
class SpokenNotice;
class UserManager;
class WatchedJobs;

// MDIForm1, the frame "Tarnwick Ver 4.6" that holds every other window of the program. It
// stays hidden until a child window is shown. The active child's menus stand in the
// frame's menu bar; with no child shown, the frame's own "&Start" and "E&xit" do.
class MainFrame : public QMainWindow {
    Q_OBJECT
public:
    MainFrame(FileServices& files, HostDrives& drives, MessageService& messages,
              QWidget* parent = nullptr);
    ~MainFrame() override;

    // Sets the title and runs the main window's Initialization, which shows the frame.
    void MDIForm_Load();
    // Once at start, after MDIForm_Load: asks the user's manager on bus which saved jobs'
    // timers are enabled, and reads their kept results, all without waiting; where a job is
    // due a reminder (core/job_reminder.h), a message names it when the answers are in.
    // Nothing shows where no job is due or there is no manager.
    void remindOfOverdueJobs(const QDBusConnection& bus);

    MainForm& form1() const { return *m_form1; }
    // The mount table's text as it is now, for a drive table that follows it: drives that
    // came or went show in the drive boxes at once. The file services take it at once too,
    // or, while a run holds them, once the run is over: a run's drives never change under it.
    void takeMounts(const QByteArray& mounts);
    const AuxiliaryWindows& auxiliaryWindows() const { return m_windows; }
    QMdiArea& mdiArea() const { return *m_area; }
    QAction* mnuStart() const { return m_start; }
    QAction* mnuMDIExit() const { return m_exit; }
    RunStatus& runStatus() const { return *m_runStatus; }
    // What a screen reader is told of results that show away from the focus.
    SpokenNotice& notice() const { return *m_notice; }

signals:
    // The reminder at start has been decided: shown and closed, or found not due.
    void overdueJobsChecked();

private:
    void attach(ChildWindow& window);
    void showDrives(const DriveTable& drives);
    void updateMenuBar();
    // "E&xit" of the main window: the frame closes, then the program ends.
    void endProgram();

    TwipsScale m_twips;
    QMdiArea* m_area;
    QAction* m_start;
    QAction* m_exit;
    SpokenNotice* m_notice;
    RunStatus* m_runStatus;
    HostDrives& m_drives;
    MessageService& m_messages;
    std::unique_ptr<UserManager> m_reminderManager;
    std::unique_ptr<WatchedJobs> m_watchedJobs;
    AuxiliaryWindows m_windows;
    MainForm* m_form1 = nullptr;
    // While a run goes on: the drives as the boxes show them, and the mount tables that the
    // file services take once it is over, in the order they came.
    DriveTable m_shownDrives;
    QList<QByteArray> m_laterMounts;
    QList<QAction*> m_barActions;
    bool m_updatingMenuBar = false;
};

} // namespace tarnwick
