#pragma once

#include "widgets/tree_list_box.h"

namespace tarnwick {

class FileQueries;

// The folder tree: the chain of folders from the drive root down to the open folder, and
// below it the open folder's sub-folders. A double-click (or Enter) opens a folder; a
// highlighted entry is not open. A new open folder, opened by the user or set by the
// program, raises pathChanged at once.
class FolderListBox : public TreeListBox {
    Q_OBJECT
public:
    explicit FolderListBox(FileQueries& files, QWidget* parent = nullptr);

    // The open folder: "c:\" at a drive root, else "c:\xyz" without a closing backslash.
    QString path() const { return m_path; }
    // Opens a folder; a bare drive ("d:") opens that drive's current folder. Fails,
    // changing nothing, for a folder that does not exist or cannot be read.
    bool setPath(const QString& path);

signals:
    void pathChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // The tree is always open along the chain: no branch marks.
    void drawBranches(QPainter*, const QRect&, const QModelIndex&) const override {}

private:
    void openItem(QTreeWidgetItem* item);
    void rebuild(const QStringList& subFolders);

    FileQueries& m_files;
    QString m_path;
};

} // namespace tarnwick
