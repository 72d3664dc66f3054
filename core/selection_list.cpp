/*
 * Keeps the list of files chosen for backup in step with the main window's Selected File Box. Each
 * way of changing the selection (browsed rows, a drop, clearing, removing marked rows) updates
 * m_state.Selection, SelectedCount with its label, and List2 together. New entries go through
 * appendEntry and stop at MaxSelectedCount; files past the limit are counted and reported in one
 * message after the batch. Every change ends in refreshAndFront, so an open path-details window is
 * rebuilt from the new selection before the main window comes to the front.
 */
#include "backup_core.h"
#include "file_services.h"
#include "message_service.h"
#include "path_text_rules.h"
#include "shown_name.h"
#include "window_steps.h"

#include <QStringBuilder>

#include <algorithm>

namespace tarnwick {

// Appends one unmarked entry, adds its name to List2 in its shown form and raises SelectedCount by
// one. Nothing here checks the limit, so callers test selectionIsFull first.
void BackupCore::appendEntry(const QString& name, const QString& folder,
                             const QString& joinedPath) {
    // Files come folder by folder: entries of one folder share its text.
    const bool sameFolder =
        !m_state.Selection.isEmpty() && m_state.Selection.constLast().FolderPath == folder;
    m_state.Selection.append(
        {name, sameFolder ? m_state.Selection.constLast().FolderPath : folder, false, joinedPath});
    ++m_state.SelectedCount;
    m_window.setNumlistLabel(QuantityText(m_state.SelectedCount));
    m_window.appendList2(ShownName(name));
}

bool BackupCore::selectionIsFull() const {
    return m_state.Selection.size() >= MaxSelectedCount;
}

void BackupCore::showNotAddedMessage(qsizetype notAdded) {
    m_messages.ShowMessage(QStringLiteral("Too many files selected!\r\n"
                                          "The Selected File Box holds at most ") +
                               NumberText(MaxSelectedCount) +
                               QStringLiteral(" files.\r\nNumber of files not added is ") +
                               NumberText(notAdded),
                           MessageIcon::None, QString());
}

void BackupCore::refreshAndFront() {
    if (m_window.isForm7Shown())
        BuildPathDetails();
    m_window.bringForm1ToFront();
}

void BackupCore::AddBrowsedFiles(const QString& folder, const QList<FileListRow>& rows) {
    const QString entryFolder = TrimDriveRoot(folder);
    qsizetype notAdded = 0;
    for (const FileListRow& row : rows) {
        if (!row.selected)
            continue;
        // Once the list is full, the remaining selected rows are only counted, so the message can
        // say how many were left out.
        if (selectionIsFull()) {
            ++notAdded;
            continue;
        }
        appendEntry(row.name, entryFolder);
    }
    if (m_state.SelectedCount > 0)
        m_window.ShowProceedGroup(true);
    refreshAndFront();
    if (notAdded > 0)
        showNotAddedMessage(notAdded);
}

// Each path is split into folder and name and checked on disk. It is added only if it still
// exists, is a file and has a name; folders are skipped and noted for a single warning. TrustFound
// and ForgetFound bracket all the IsFolder lookups of one drop.
void BackupCore::AddDroppedFiles(const FileDrop& drop) {
    if (!drop.hasFileList)
        return;

    bool folderDropped = false;
    qsizetype notAdded = 0;
    m_files.TrustFound();
    // Reserves room for the whole drop up front, but never beyond MaxSelectedCount, since no more
    // entries than that can be appended.
    m_state.Selection.reserve(
        std::min(m_state.Selection.size() + drop.paths.size(), MaxSelectedCount));
    for (const QString& path : drop.paths) {
        const std::optional<SplitPath> split = SplitDroppedPath(
            path,
            m_state.Selection.isEmpty() ? QString() : m_state.Selection.constLast().FolderPath);
        if (!split)
            continue; // no backslash: not a path text at all
        // The path as dropped, unless the split repaired it.
        const bool repaired = split->folder.size() + 1 + split->name.size() != path.size();
        // For example, folder "C:\a" (4 units) and name "b.txt" (5 units) plus the backslash give
        // 10 units, the length of "C:\a\b.txt". A dropped path of any other length was changed by
        // the split, so the joined form is looked up, and the entry keeps no joined path.
        const std::optional<bool> isFolder =
            m_files.IsFolder(repaired ? JoinPathText(split->folder, split->name) : path);
        if (!isFolder)
            continue; // gone since it was dropped
        if (*isFolder) {
            folderDropped = true;
            continue;
        }
        if (split->name.isEmpty())
            continue;
        if (selectionIsFull()) {
            ++notAdded;
            continue;
        }
        appendEntry(split->name, split->folder, repaired ? QString() : path);
        m_window.ShowProceedGroup(true);
    }
    m_files.ForgetFound();
    refreshAndFront();
    // The warning is disarmed once shown, so later drops that hold folders skip them without a
    // message.
    if (folderDropped && m_state.DirWarningArmed) {
        m_messages.ShowMessage(QStringLiteral("Only files are allowed to be selected.\r\n"
                                              "Directory selection is presently not allowed."),
                               MessageIcon::None, QString());
        m_state.DirWarningArmed = false;
    }
    if (notAdded > 0)
        showNotAddedMessage(notAdded);
}

void BackupCore::ClearSelection() {
    m_window.clearList2();
    m_state.Selection.clear();
    m_state.SelectedCount = 0;
    m_window.ShowProceedGroup(false);
    m_window.setNumlistLabel(QuantityText(0));
    refreshAndFront();
}

void BackupCore::RemoveMarkedEntries() {
    m_window.clearList2();
    // In place: after a run of thousands of files a second list would be as large again.
    m_state.Selection.removeIf([](const SelectionEntry& entry) { return entry.Marked; });
    for (const SelectionEntry& entry : std::as_const(m_state.Selection))
        m_window.appendList2(ShownName(entry.FileName));
    // The count is taken again from the list's size rather than adjusted. The box was refilled in
    // list order, so its rows line up with the entries again for SetMarked.
    m_state.SelectedCount = static_cast<qint16>(m_state.Selection.size());
    m_window.setNumlistLabel(QuantityText(m_state.SelectedCount));
    refreshAndFront();
    m_window.ShowProceedGroup(m_state.SelectedCount > 0);
}

void BackupCore::SetMarked(qsizetype row, bool marked) {
    // A row outside the list is ignored.
    if (row >= 0 && row < m_state.Selection.size())
        m_state.Selection[row].Marked = marked;
}

} // namespace tarnwick
