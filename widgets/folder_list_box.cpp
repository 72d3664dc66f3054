/*
 * Shows a folder tree built from FileQueries answers. setPath resolves and lists a folder, and
 * rebuild then replaces every item with the chain from the drive root down to that folder,
 * followed by its sub-folders. Each item keeps its full path under FolderRole, and a double-click
 * or Enter passes that path to setPath, so the tree is rebuilt around the folder just opened.
 */
#include "widgets/folder_list_box.h"
#include "core/file_queries.h"
#include "core/path_text.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyle>

namespace tarnwick {

namespace {

// Each item keeps its full folder text under this role, and opening the item hands that text to
// setPath.
constexpr int FolderRole = Qt::UserRole;

} // namespace

FolderListBox::FolderListBox(FileQueries& files, QWidget* parent)
    : TreeListBox(parent)
    , m_files(files) {
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setUniformRowHeights(true);
    setIndentation(12);
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { openItem(item); });
}

bool FolderListBox::setPath(const QString& path) {
    const std::optional<QString> folder = m_files.ExistingFolderText(path);
    if (!folder)
        return false;
    const std::optional<QStringList> subFolders = m_files.ListSubFolders(*folder);
    if (!subFolders)
        return false;
    // Compared before the assignment, so reopening the same folder still rebuilds the tree with
    // fresh sub-folders but raises no pathChanged.
    const bool changed = *folder != m_path;
    m_path = *folder;
    rebuild(*subFolders);
    if (changed)
        emit pathChanged();
    return true;
}

void FolderListBox::keyPressEvent(QKeyEvent* event) {
    // Enter with no current item falls through to the base handling.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentItem()) {
        openItem(currentItem());
        return;
    }
    TreeListBox::keyPressEvent(event);
}

void FolderListBox::openItem(QTreeWidgetItem* item) {
    if (item)
        setPath(item->data(0, FolderRole).toString());
}

void FolderListBox::rebuild(const QStringList& subFolders) {
    clear();
    const QIcon openIcon = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closedIcon = style()->standardIcon(QStyle::SP_DirClosedIcon);

    // "c:\xyz\abc": the root "c:\", then xyz, then abc, each one level deeper.
    const QString root = m_path.left(3);
    auto* open = new QTreeWidgetItem(this, QStringList{root});
    open->setData(0, FolderRole, root);
    open->setIcon(0, openIcon);
    QString folder = root;
    for (const QString& name : m_path.mid(3).split(u'\\', Qt::SkipEmptyParts)) {
        folder = JoinPathText(folder, name);
        auto* item = new QTreeWidgetItem(open, QStringList{name});
        item->setData(0, FolderRole, folder);
        item->setIcon(0, openIcon);
        open = item;
    }
    for (const QString& name : subFolders) {
        auto* item = new QTreeWidgetItem(open, QStringList{name});
        // A sub-folder's path is joined onto the open folder, not onto the chain item it hangs
        // under.
        item->setData(0, FolderRole, JoinPathText(m_path, name));
        item->setIcon(0, closedIcon);
        item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    }
    // The chain stands open; a sub-folder is a closed folder that opens, which the bus
    // tells as collapsed.
    for (QTreeWidgetItem* chain = open; chain; chain = chain->parent())
        chain->setExpanded(true);
    // The open folder becomes current, and TreeListBox's currentChanged names it to a screen
    // reader when the tree has the focus.
    setCurrentItem(open);
}

} // namespace tarnwick
