#pragma once

#include "child_window.h"
#include "core/backup_state.h"

#include <QPointer>

#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTreeWidget;

namespace tarnwick {

class BackupCore;
class DriveListBox;
class FolderListBox;
class FileQueries;
class HostDrives;
class DriveTable;
class OptionButton;
class PickComboBox;
class RunScheduler;
class SpokenNotice;

// Form8, "Restore Backup Files": lists the backups below a backup pivot, each with the file
// it restores to and how that file compares with it, and copies the selected ones back
// below a restore pivot. Its handlers and its run go through the scheduler of the main
// window, which holds the backup core and runs one operation at a time.
class RestoreForm : public ChildWindow {
    Q_OBJECT
public:
    RestoreForm(FileQueries& files, const HostDrives& drives, SpokenNotice& notice,
                const TwipsScale& twips, QWidget* parent = nullptr);
    ~RestoreForm() override;

    // What runs the handlers and the restore; the handlers do nothing without it.
    void setScheduler(RunScheduler* runs);
    // Every opening starts from the main window's source pivot, extension and "Verify
    // Copies", with overwriting off, and lists the backups below the chosen backup pivot
    // anew.
    void open(const BackupState& state);
    // Drives came or went: the drive box lists those of drives anew.
    void drivesChanged(const DriveTable& drives);

    // The handlers of the controls; each waits while a run goes on.
    void RestorePivotBCmd_Click();
    void RestoreToCmd_Click();
    void RestoreExtCombo_Click(int index);
    void RestoreOvwr_Click(OverwriteChoice choice);
    void RestoreVerifyChk_Click(bool checked);
    void SelectAllCmd_Click();
    void RestoreCmd_Click();
    void mnuF8Close_Click();

    QString backupPivot() const { return m_backupPivot; }
    QString restorePivot() const { return m_restorePivot; }
    // The extension taken off: empty for "none".
    QString extension() const;
    OverwriteChoice overwrite() const { return m_overwrite; }
    // Whether each restored file is read back and compared before it takes its name.
    bool verify() const { return m_verify; }

    DriveListBox* RestoreDrive() const { return m_drive; }
    FolderListBox* RestoreDir() const { return m_dir; }
    QPushButton* RestorePivotBCmd() const { return m_pivotCmd; }
    QPushButton* RestoreToCmd() const { return m_toCmd; }
    QLabel* RestorePivotBLbl() const { return m_pivotLabel; }
    QLabel* RestoreToLbl() const { return m_toLabel; }
    QTreeWidget* RestoreList() const { return m_list; }
    QPushButton* SelectAllCmd() const { return m_selectAll; }
    PickComboBox* RestoreExtCombo() const { return m_extension; }
    OptionButton* RestoreOvwrN() const { return m_overwriteNo; }
    OptionButton* RestoreOvwrY() const { return m_overwriteYes; }
    OptionButton* RestoreOvwrC() const { return m_overwriteChanged; }
    QCheckBox* RestoreVerifyChk() const { return m_verifyChk; }
    QPushButton* RestoreCmd() const { return m_restoreCmd; }
    QPushButton* cmdCloseF8() const { return m_close; }

private:
    void buildControls();
    void connectControls();
    // Runs a handler now, or once the run going on is over.
    void whenIdle(std::function<void()> handler);
    void goToFolder(const QString& folder);
    void relist();
    // Tells a screen reader the pivot just chosen and how many backups the list now holds.
    void tellListed(const QString& pivot);
    void showPivots();
    void updateCommands();
    // The run over the selected rows: restored rows leave, the rest show why they stay.
    void restoreSelected();

    FileQueries& m_files;
    const HostDrives& m_drives;
    SpokenNotice& m_notice;
    QPointer<RunScheduler> m_runs;
    QString m_backupPivot; // empty until chosen
    QString m_restorePivot;
    OverwriteChoice m_overwrite = OverwriteChoice::No;
    bool m_verify = false;

    DriveListBox* m_drive;
    FolderListBox* m_dir;
    QPushButton* m_pivotCmd;
    QPushButton* m_toCmd;
    QLabel* m_pivotLabel;
    QLabel* m_toLabel;
    QTreeWidget* m_list;
    QPushButton* m_selectAll;
    QLabel* m_extensionLabel;
    PickComboBox* m_extension;
    QGroupBox* m_overwriteFrame;
    OptionButton* m_overwriteNo;
    OptionButton* m_overwriteYes;
    OptionButton* m_overwriteChanged;
    QCheckBox* m_verifyChk;
    QPushButton* m_restoreCmd;
    QPushButton* m_close;
};

} // namespace tarnwick
