#pragma once

#include "widgets/list_box_view.h"

#include <QStringListModel>

namespace tarnwick {

class FileQueries;

// The file list: the files (not the sub-folders) of one folder that match its pattern,
// with extended multiple selection.
class FileListBox : public ListBoxView {
    Q_OBJECT
public:
    explicit FileListBox(FileQueries& files, QWidget* parent = nullptr);

    QString pattern() const { return m_pattern; }
    void setPattern(const QString& pattern) { m_pattern = pattern; }

    // The folder listed: "c:\" at a drive root, else "c:\xyz" without a closing backslash.
    QString path() const;
    // Lists a folder (a bare drive lists that drive's current folder), reading it anew
    // even when it is the folder already listed. Fails, changing nothing, for a folder
    // that does not exist or cannot be listed.
    bool setPath(const QString& path);
    // Points the list at a folder that is read when the list is flushed (at the latest
    // once control returns to the event loop), so that many pointings in a row read one
    // folder, the last.
    void setPathLater(const QString& path);
    void flush();
    // While held, a folder pointed at for later is kept and read only at a flush once the
    // hold is over: a backup run points the list at each destination folder and repaints
    // on the way, and reading a large folder at every repaint would make a long run slower
    // the further it gets.
    void setHeld(bool held) { m_held = held; }

    int count() const;
    QString itemName(int row) const;
    bool isRowSelected(int row) const;

private:
    FileQueries& m_files;
    QStringListModel m_model;
    QString m_pattern = QStringLiteral("*.*");
    QString m_path;
    QString m_pendingPath;
    bool m_pending = false;
    bool m_flushScheduled = false;
    bool m_held = false;
};

} // namespace tarnwick
