#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace tarnwick {

class FileServices;

// The listings of the destination folders during one run, so that the existence check
// reads each folder from disk once and a run into one folder stays linear. Names are
// held case-folded, as the check compares them.
class FolderListingCache {
public:
    // Whether a file of that name (ignoring case) is listed in the folder; no answer when
    // the folder cannot be listed.
    std::optional<bool> contains(FileServices& files, const QString& folder, const QString& name);
    // Records a file that the run has just written into folder.
    void add(const QString& folder, const QString& name);
    // Records a folder that the run has just made: it holds no file, and need not be read.
    void addMadeFolder(const QString& folder);

private:
    // The keys of a folder text; a run asks for one folder after another many times.
    struct FolderKeys {
        QString folder;
        QString key;
        QString foldedKey;
        // The folder's names once listed, while no other folder has been listed since
        // (which may move them), and whether they are the only spelling of the folder.
        QSet<QString>* names = nullptr;
        bool onlySpelling = false;
    };
    FolderKeys& keysOf(const QString& folder);
    // Another folder's names were added to the table: pointers into it may have moved.
    void forgetNamesOfOthers();
    // A name case-folded; the check and the addition of one copy fold the same name.
    const QString& folded(const QString& name);

    FolderKeys m_lastFolder;
    QString m_lastName;
    QString m_lastFoldedName;

    // Keyed by the folder text as written (runs of backslashes folded); texts that differ
    // only in case may name one folder, so an added name goes to all of them.
    QHash<QString, QSet<QString>> m_names;
    QHash<QString, QStringList> m_spellings; // case-folded key -> keys of m_names
};

} // namespace tarnwick
