/*
 * A list view that offers file-list drags as copies and hands each drop to its owner through the
 * dropped signal; its own selected items can also be dragged out.
 */
#include "widgets/file_drop_list_view.h"
#include "files/drives/dropped_files.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>

namespace tarnwick {

FileDropListView::FileDropListView(QWidget* parent)
    : ListBoxView(parent) {
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setUniformItemSizes(true);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::CopyAction);
    setDropIndicatorShown(false);
}

// Only file lists are offered a drop, so the cursor tells the user what the list takes.
void FileDropListView::dragEnterEvent(QDragEnterEvent* event) {
    if (isEnabled() && event->mimeData() && carriesFileList(*event->mimeData())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void FileDropListView::dragMoveEvent(QDragMoveEvent* event) {
    // Checked on every move as well, so that the cursor stays refused over a disabled view.
    if (isEnabled() && event->mimeData() && carriesFileList(*event->mimeData())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void FileDropListView::dropEvent(QDropEvent* event) {
    // A view disabled after the drag was accepted still refuses the drop.
    if (!isEnabled() || !event->mimeData()) {
        event->ignore();
        return;
    }
    // Accepted as a copy, so a source that honours the action keeps its files.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    emit dropped(*event->mimeData());
}

} // namespace tarnwick
