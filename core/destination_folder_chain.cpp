#include "destination_folder_chain.h"

#include "backup_core.h"
#include "file_services.h"
#include "path_text.h"

namespace tarnwick {

namespace {

// Whether the text holds two dots in a row, as a ".." name does.
bool mayClimbUp(QStringView text) {
    for (qsizetype i = 1; i < text.size(); ++i) {
        if (text[i] == u'.' && text[i - 1] == u'.')
            return true;
    }
    return false;
}

} // namespace

PathComponent NextPathComponent(const QString& s) {
    if (IsRooted(s))
        return {QString(), s.mid(2)};

    qsizetype start = 0;
    if (s.startsWith(u"\\\\"))
        start = 2;
    else if (s.startsWith(u'\\'))
        start = 1;
    else
        return {};

    const qsizetype end = s.indexOf(u'\\', start);
    if (end < 0)
        return {s.mid(start), QString()};
    return {s.mid(start, end - start), s.mid(end)};
}

bool BackupCore::MakeDestinationFolders(const QString& destinationFolder, bool* madeLast) {
    if (madeLast)
        *madeLast = false;
    const QString drive = destinationFolder.left(2);
    const QString root = drive + u'\\';
    // The walk stops at the first folder it cannot enter, so it never goes on making
    // folders in the wrong place.
    bool made = m_files.ChangeDrive(drive) && m_files.ChangeFolder(root);

    // Mostly every folder of the chain exists already, and then the walk would make none
    // and end where it began: one look at the whole folder tells so. A chain that may climb
    // with ".." is walked all the same, since the walk makes the folders it climbs out of.
    if (made && !mayClimbUp(destinationFolder) &&
        m_files.IsFolder(destinationFolder).value_or(false))
        return true;

    PathComponent component = NextPathComponent(destinationFolder);
    bool madeNow = false; // the folder last entered was made by this walk
    do {
        if (!made)
            break;
        if (!component.first.isEmpty()) {
            // An existing folder is the common case.
            madeNow = m_files.MakeFolder(component.first);
            made = m_files.ChangeFolder(component.first);
        }
        component = NextPathComponent(component.rest);
    } while (!component.first.isEmpty());
    // The walk stops early at an empty name (a doubled backslash), and one that climbs with
    // ".." may end in a folder that it did not make last.
    if (madeLast)
        *madeLast = made && madeNow && component.rest.isEmpty() && !mayClimbUp(destinationFolder);

    m_files.ChangeDrive(drive);
    m_files.ChangeFolder(root);
    return made;
}

} // namespace tarnwick
