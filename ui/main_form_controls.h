/*
 * Holds non-owning pointers to every control and menu item of the main window under their design
 * names, so the layout, the group helpers and the workflow can share one const struct. Every
 * pointer starts null. buildMainFormLayout fills the control fields and leaves the menu fields
 * null for the window to set. Any code that reads a field before it is filled dereferences null.
 */
#pragma once

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListView;
class QMenu;
class QPushButton;

namespace tarnwick {

class DriveListBox;
class FileDropListView;
class FileListBox;
class FolderListBox;
class OptionButton;
class PickComboBox;
class TextListModel;

// The controls and menu items of the main window, by their design names. The window owns
// them; this only points at them.
struct MainFormControls {
    QPushButton* FSelectedCmd = nullptr;
    QPushButton* Addfile = nullptr;
    DriveListBox* Drive1 = nullptr;
    FolderListBox* Dir1 = nullptr;
    FileListBox* File1 = nullptr;
    QComboBox* Combo2 = nullptr;
    QPushButton* GoCmd = nullptr;
    QLabel* InputFilepath = nullptr;
    FileDropListView* List2 = nullptr;
    // The model behind List2: the layout makes the two together and hands this model to the view.
    TextListModel* List2Rows = nullptr;
    QPushButton* Clearfile = nullptr;
    QLabel* NumlistLabel = nullptr;
    QGroupBox* Frame1 = nullptr;
    OptionButton* Option1 = nullptr;
    OptionButton* Option2 = nullptr;
    QPushButton* ClearSelectedFiles = nullptr;
    PickComboBox* ComboExtFile = nullptr;
    QLabel* LabelExtFile = nullptr;
    QPushButton* BackCmd = nullptr;
    QPushButton* StartCmd = nullptr;
    QPushButton* PPSCmd = nullptr;
    QPushButton* PPBCmd = nullptr;
    QLabel* PPSLabel = nullptr;
    QLabel* PPBLabel = nullptr;
    QListView* BCKList = nullptr;
    // The model behind BCKList, the log; it is made and tied to its view in the same way as
    // List2Rows.
    TextListModel* BCKListRows = nullptr;
    QLabel* BCKLabel = nullptr;
    QLabel* NumBCKLbl = nullptr;
    QGroupBox* Frame2 = nullptr;
    OptionButton* OvwrY = nullptr;
    OptionButton* OvwrN = nullptr;
    OptionButton* OvwrC = nullptr;
    QCheckBox* VerifyChk = nullptr;
    QPushButton* CopiedDCmd = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* ListViewCmd = nullptr;

    // The menus and their items; buildMainFormLayout never sets these, so they stay null until the
    // window sets them.
    QMenu* mnuFile = nullptr;
    QAction* mnuOpenJob = nullptr;
    QAction* mnuSaveJob = nullptr;
    QAction* mnuSchedule = nullptr;
    QAction* mnuRestart = nullptr;
    QAction* mnuExit = nullptr;
    QMenu* mnuAct = nullptr;
    QAction* mnuAFL = nullptr;
    QAction* mnuCSL = nullptr;
    QAction* mnuEFL = nullptr;
    QAction* mnuRestore = nullptr;
    QAction* mnuCheck = nullptr;
    QMenu* mnuGuide = nullptr;
    QAction* mnuMSlc = nullptr;
    QAction* mnuDrag = nullptr;
    QAction* mnuAbout = nullptr;
};

} // namespace tarnwick
