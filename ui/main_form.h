#pragma once

#include "auxiliary_windows.h"
#include "child_window.h"
#include "main_form_controls.h"

#include <memory>

namespace tarnwick {

class BackupCore;
class FileBrowser;
class FormWindowSteps;
class FileServices;
class HostDrives;
class MainFormWorkflow;
class MessageService;
class RunScheduler;
class RunStatus;
class SpokenNotice;
class WindowHandOff;
struct BackupState;

// Form1, "Main Program": the file browser, the "Selected File Box", the options, the pivots
// and the log, with the one backup state behind them.
class MainForm : public ChildWindow {
    Q_OBJECT
public:
    MainForm(FileServices& files, const HostDrives& drives, MessageService& messages,
             SpokenNotice& notice, const TwipsScale& twips, const AuxiliaryWindows& windows,
             QWidget* parent = nullptr);
    ~MainForm() override;

    // The full reset of the working state and of the window; the window is shown.
    void Initialization();
    // The handlers of "&Drag-Drop" and "&Manual Selection", for the guide windows.
    void mnuDragX();
    void mnuMSlcX();

    const MainFormControls& controls() const { return m_controls; }
    // Where runs show how far they are and take Stop.
    void setRunStatus(RunStatus* status);
    // The one scheduler of the core's operations and runs, for every window.
    RunScheduler& runs() const { return *m_runs; }
    // The core's state: on the window thread, only while no run goes on (see RunScheduler).
    const BackupState& state() const;

signals:
    // "E&xit": the frame closes and the program ends.
    void exitWanted();

private:
    void buildMenus();

    MainFormControls m_controls;
    std::unique_ptr<FormWindowSteps> m_steps;
    std::unique_ptr<WindowHandOff> m_handOff;
    std::unique_ptr<BackupCore> m_core;
    RunScheduler* m_runs = nullptr;
    FileBrowser* m_browser = nullptr;
    MainFormWorkflow* m_workflow = nullptr;
};

} // namespace tarnwick
