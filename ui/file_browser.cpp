#include "file_browser.h"
#include "core/folder_navigation.h"
#include "files/host_drives.h"
#include "run_scheduler.h"
#include "widgets/drive_list_box.h"
#include "widgets/file_list_box.h"
#include "widgets/folder_list_box.h"

#include <QComboBox>
#include <QPushButton>

namespace tarnwick {

namespace {
const QString DefaultFolder = QStringLiteral("c:\\");
} // namespace

FileBrowser::FileBrowser(FolderNavigation& files, const HostDrives& drives, RunScheduler& runs,
                         DriveListBox& drive1, FolderListBox& dir1, FileListBox& file1,
                         QComboBox& combo2, QPushButton& goCmd, QObject* parent)
    : QObject(parent)
    , m_files(files)
    , m_drives(drives)
    , m_runs(runs)
    , m_drive1(drive1)
    , m_dir1(dir1)
    , m_file1(file1)
    , m_combo2(combo2) {
    connect(&drive1, &DriveListBox::driveChanged, this,
            [this] { m_runs.whenIdle([this] { Drive1_Change(); }); });
    connect(&dir1, &FolderListBox::pathChanged, this, &FileBrowser::Dir1_Change);
    connect(&goCmd, &QPushButton::clicked, this,
            [this] { m_runs.whenIdle([this] { GoCmd_Click(); }); });
}

void FileBrowser::GoToDefaultFolder() {
    m_files.ChangeDrive(DefaultFolder);
    m_files.ChangeFolder(DefaultFolder);
    m_drive1.setDrive(DefaultFolder);
    if (m_dir1.setPath(DefaultFolder) || !m_dir1.path().isEmpty())
        return;
    for (const Drive& drive : m_drives.driveTable().drives()) {
        const QString root = drive.letter + QStringLiteral(":\\");
        if (m_drive1.setDrive(root) && m_dir1.setPath(root))
            return;
    }
}

// A drive that cannot be opened is refused without a word: the box goes back to the drive
// of the open folder, whose change opens that drive's current folder.
void FileBrowser::Drive1_Change() {
    if (m_dir1.setPath(m_drive1.drive() + QStringLiteral(":")))
        return;
    m_drive1.setDrive(m_dir1.path());
}

void FileBrowser::Dir1_Change() {
    m_file1.setPath(m_dir1.path());
    m_drive1.setDrive(m_dir1.path().left(2));
}

// The drive goes first, so that a folder on another drive is opened as typed and not the
// other drive's current folder. A text that names no folder is replaced by the open one.
void FileBrowser::GoCmd_Click() {
    const QString text = m_combo2.currentText();
    if (text.isEmpty())
        return;
    if (m_drive1.setDrive(text.left(2)) && m_dir1.setPath(text))
        return;
    m_combo2.setEditText(m_dir1.path());
}

} // namespace tarnwick
