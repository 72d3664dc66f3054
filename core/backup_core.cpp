/*
 * Builds the backup core around its file, message and window services and holds the option
 * setters. Each setter updates BackupState and, where the window shows the value, the matching
 * label, so the two stay in step. ResetState returns the state to defaults, and the pivot setters
 * normalise the folder once before both uses.
 */
#include "backup_core.h"

#include "backup_extensions.h"
#include "path_text_rules.h"
#include "window_steps.h"

namespace tarnwick {

namespace {

// The pivot both the source and the backup pivot return to on ResetState.
const QString DefaultPivot = QStringLiteral("c:");

} // namespace

// The largest window of text the copied-details window takes by default: far beyond any
// log a reset-to-reset session can produce (two lines per selected file and run).
static constexpr qsizetype DefaultCopiedDetailsCapacity = qsizetype(1) << 30;

BackupCore::BackupCore(FileServices& files, MessageService& messages, WindowSteps& window)
    : m_files(files)
    , m_messages(messages)
    , m_window(window)
    , m_copiedDetailsCapacity(DefaultCopiedDetailsCapacity) {}

void BackupCore::ResetState() {
    m_state.BackupPivot = DefaultPivot;
    m_state.SourcePivot = DefaultPivot;
    m_state.DirWarningArmed = true;
    m_window.setNumlistLabel(QuantityText(0));
    m_window.setBCKLabel(QStringLiteral("Completed Backup Files"));
    m_window.setNumBCKLbl(QString());
    m_state.SelectedCount = 0;
    m_window.clearList2();
    m_window.clearBCKList();
    m_state.Selection.clear();
    m_state.BCKList.clear();
    m_state.DList.clear();
    // Resets to the first of BackupExtensions, the one offered first.
    m_state.BackupExtension = BackupExtensions.front().toString();
}

void BackupCore::EnableExtension() {
    m_window.ShowExtensionGroup(true);
    m_window.focusComboExtFile();
    // Enabling always falls back to the first extension, discarding any earlier ChooseExtension.
    m_state.BackupExtension = BackupExtensions.front().toString();
    m_window.setLabelExtFile(ExtensionLabelText(m_state.BackupExtension));
}

void BackupCore::DisableExtension() {
    // An empty extension means backups keep their own names; endsWithExtension accepts every name
    // for it.
    m_state.BackupExtension.clear();
    m_window.ShowExtensionGroup(false);
}

void BackupCore::ChooseExtension(const QString& ext) {
    m_state.BackupExtension = ext;
    m_window.setLabelExtFile(ExtensionLabelText(ext));
}

void BackupCore::SetOverwriteFiles(OverwriteChoice choice) {
    m_state.OverwriteFiles = choice;
}

void BackupCore::SetVerifyCopies(bool verify) {
    m_state.VerifyCopies = verify;
}

void BackupCore::SetSourcePivot(const QString& folder) {
    // TrimDriveRoot runs once, so the label and the state hold the same text.
    const QString pivot = TrimDriveRoot(folder);
    m_window.setPPSLabel(pivot);
    m_state.SourcePivot = pivot;
}

void BackupCore::SetBackupPivot(const QString& folder) {
    const QString pivot = TrimDriveRoot(folder);
    m_window.setPPBLabel(pivot);
    m_state.BackupPivot = pivot;
    // Only setting the backup pivot reveals the start group.
    m_window.ShowStartGroup(true);
}

} // namespace tarnwick
