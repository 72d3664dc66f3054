/*
 * Lists the matching file names of one folder in a string model, with both the folder check and
 * the listing done through FileQueries. setPath reads at once. setPathLater only records the
 * folder and queues a single zero-delay flush, so a run of pointings before that flush reads only
 * the last one, and none is read while the list is held.
 */
#include "widgets/file_list_box.h"
#include "core/file_queries.h"
#include "core/path_text.h"

#include <QItemSelectionModel>
#include <QTimer>

namespace tarnwick {

FileListBox::FileListBox(FileQueries& files, QWidget* parent)
    : ListBoxView(parent)
    , m_files(files) {
    setModel(&m_model);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
}

QString FileListBox::path() const {
    return m_path;
}

bool FileListBox::setPath(const QString& path) {
    // Clearing the pending flag first lets a direct read win over any folder pointed at for later,
    // so a queued flush then does nothing.
    m_pending = false;
    const std::optional<QString> folder = m_files.ExistingFolderText(path);
    if (!folder)
        return false;
    const std::optional<QStringList> names = m_files.ListFolderFiles(*folder, m_pattern);
    if (!names)
        return false;
    // Path and rows change only after both queries succeed, so a failure leaves the old listing in
    // place.
    m_path = *folder;
    m_model.setStringList(*names);
    return true;
}

void FileListBox::setPathLater(const QString& path) {
    // A bare drive stands for the drive's current folder at this moment, which later
    // work may move; every other text names its folder for good.
    const std::optional<QString> folder =
        IsBareDrive(path) ? m_files.ExistingFolderText(path) : std::optional<QString>(path);
    if (!folder)
        return;
    m_pendingPath = *folder;
    m_pending = true;
    // One timer stays queued however many calls arrive; later calls only replace m_pendingPath.
    if (!m_flushScheduled) {
        m_flushScheduled = true;
        QTimer::singleShot(0, this, &FileListBox::flush);
    }
}

void FileListBox::flush() {
    m_flushScheduled = false;
    // While held, m_pending stays true, so the folder is still read by the first flush that runs
    // after the hold is lifted.
    if (m_pending && !m_held)
        setPath(m_pendingPath);
}

int FileListBox::count() const {
    return m_model.rowCount();
}

QString FileListBox::itemName(int row) const {
    return m_model.index(row).data().toString();
}

bool FileListBox::isRowSelected(int row) const {
    return selectionModel()->isRowSelected(row, {});
}

} // namespace tarnwick
