#pragma once

#include <QObject>

class QComboBox;
class QPushButton;

namespace tarnwick {

class DriveListBox;
class FileListBox;
class FolderListBox;
class FolderNavigation;
class HostDrives;
class RunScheduler;

// The browser of the main window: the drive box, the folder tree and the file list follow
// one another, and the path box moves them on "Go". A drive picked or "Go" pressed while a
// run holds the file services (through the accessibility bus) is followed once it is over.
class FileBrowser : public QObject {
    Q_OBJECT
public:
    FileBrowser(FolderNavigation& files, const HostDrives& drives, RunScheduler& runs,
                DriveListBox& drive1, FolderListBox& dir1, FileListBox& file1, QComboBox& combo2,
                QPushButton& goCmd, QObject* parent = nullptr);

    // Makes the root of c: the current drive and folder and opens it in the browser. Where
    // c: cannot be opened and the browser has no folder open yet, the first drive that
    // opens is shown instead.
    void GoToDefaultFolder();

    void Drive1_Change();
    void Dir1_Change();
    void GoCmd_Click();

private:
    FolderNavigation& m_files;
    const HostDrives& m_drives;
    RunScheduler& m_runs;
    DriveListBox& m_drive1;
    FolderListBox& m_dir1;
    FileListBox& m_file1;
    QComboBox& m_combo2;
};

} // namespace tarnwick
