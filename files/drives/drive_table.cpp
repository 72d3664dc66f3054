/*
 * Builds the table that maps drive letters to host folders, and turns host paths back into drive
 * path texts. A table comes from TARNWICK_DRIVES when it is set and parses; otherwise it is the
 * default of home as c:, "/" as z:, and the volumes found in the mount table. Every drive goes in
 * through addDrive, which keeps m_drives sorted by letter and m_hostFolders at the same indexes.
 * For a table that follows mounts, takeMounts flips the mounted flag of volume drives and gives
 * new volumes free letters from d: to y:. The look-ups only read the table.
 */
#include "files/drives/drive_table.h"

#include "core/path_text.h"
#include "files/drives/host_names.h"
#include "files/drives/volume_identity.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <algorithm>

#include <pwd.h>
#include <unistd.h>

namespace tarnwick {

namespace {

const char* const DrivesVariable = "TARNWICK_DRIVES";

// getpwuid's result points to storage that later calls may overwrite, so both callers decode the
// field they need at once.
const passwd* userEntry() {
    return getpwuid(getuid());
}

// HOME wins when it is absolute, then the password entry's folder when that is absolute, and "/"
// last, so c: always gets an absolute folder.
QString homeFolder() {
    const QString home = qEnvironmentVariable("HOME");
    if (!home.isEmpty() && home.startsWith(u'/'))
        return home;
    if (const passwd* entry = userEntry(); entry && entry->pw_dir && entry->pw_dir[0] == '/')
        return QFile::decodeName(entry->pw_dir);
    return QStringLiteral("/");
}

// An empty result leaves /mnt as the only volume root (see volumeRootsOf).
QString userName() {
    if (const passwd* entry = userEntry(); entry && entry->pw_name)
        return QFile::decodeName(entry->pw_name);
    return qEnvironmentVariable("USER");
}

// The mount points directly inside the folders where removable and manually mounted volumes
// live, sorted and without repeats. Deeper mount points belong to the system, not the user.
QStringList volumeFolders(const QByteArray& mounts, const QStringList& roots) {
    QStringList folders;
    for (const QByteArray& line : mounts.split('\n')) {
        // In /proc/self/mounts the fields are split by single spaces and spaces inside a mount
        // point are escaped, so the second field is the whole mount point.
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 2)
            continue;
        const std::optional<QString> folder = strictUtf8Text(decodeMountField(fields[1]));
        if (!folder || !folder->startsWith(u'/'))
            continue;
        const QString clean = QDir::cleanPath(*folder);
        // Only a mount point whose parent is one of the roots counts: with /mnt as a root,
        // /mnt/usb counts, but /mnt itself (parent "") and /mnt/usb/inner do not.
        if (roots.contains(clean.left(clean.lastIndexOf(u'/'))))
            folders << clean;
    }
    // takeMounts hands out letters in this order, so the same mounts always give the same letters,
    // and a stacked mount of one folder gets only one.
    folders.sort();
    folders.removeDuplicates();
    return folders;
}

// An absolute host path without ".", ".." and repeated slashes. QDir::cleanPath keeps a
// ".." right below the root ("/.." stays), which names the root itself.
QString cleanHostPath(const QString& path) {
    QString clean = QDir::cleanPath(path);
    // For example "/../../a" loses "/.." twice and becomes "/a", and "/.." becomes "/".
    while (clean == u"/.." || clean.startsWith(u"/../"))
        clean = clean.size() == 3 ? QStringLiteral("/") : clean.mid(3);
    return clean;
}

} // namespace

DriveTable::DriveTable(QList<Drive> drives) {
    for (Drive& drive : drives)
        addDrive(std::move(drive));
}

void DriveTable::addDrive(Drive drive) {
    drive.letter = drive.letter.toLower();
    drive.hostFolder = cleanHostPath(drive.hostFolder);
    // upper_bound puts a repeated letter after the earlier drive with that letter, and the
    // look-ups take the first match, so the earlier drive keeps answering.
    const auto at =
        std::upper_bound(m_drives.cbegin(), m_drives.cend(), drive.letter,
                         [](QChar letter, const Drive& other) { return letter < other.letter; });
    const qsizetype index = at - m_drives.cbegin();
    const QByteArray folder = QFile::encodeName(drive.hostFolder);
    // Index i of m_hostFolders describes the drive at index i of m_drives. For "/" the probe is
    // "//.", which still resolves to the root.
    m_hostFolders.insert(index, {folder, folder + "/.", true});
    m_drives.insert(index, std::move(drive));
}

bool DriveTable::takeMounts(const QByteArray& mounts) {
    // Tables from parse or the constructor never follow mounts, so their drives are never marked
    // away.
    if (!m_followsMounts)
        return false;
    const QStringList mounted = volumeFolders(mounts, m_volumeRoots);
    bool changed = false;
    for (qsizetype i = 0; i < m_drives.size(); ++i) {
        // Only volume drives can go away; c:, z: and parsed drives stay mounted.
        if (!m_drives[i].volume)
            continue;
        const bool now = mounted.contains(m_drives[i].hostFolder);
        // The flag is compared before it is overwritten, so any drive that came or went makes the
        // result true.
        changed = changed || now != m_hostFolders[i].mounted;
        m_hostFolders[i].mounted = now;
    }
    for (const QString& folder : mounted) {
        const bool known = std::any_of(m_drives.cbegin(), m_drives.cend(), [&](const Drive& d) {
            return d.volume && d.hostFolder == folder;
        });
        if (known)
            continue;
        // The first letter from d: on that no drive has.
        char letter = 'd';
        while (letter < 'z' && hostFolder(QChar::fromLatin1(letter)))
            ++letter;
        if (letter >= 'z')
            break;
        addDrive({QChar::fromLatin1(letter), folder, true});
        changed = true;
    }
    return changed;
}

DriveTable DriveTable::fromEnvironment(QString* warning) {
    // A variable that is set but empty is still parsed and fails with "it is empty", which gives
    // the default table and a warning.
    if (!qEnvironmentVariableIsSet(DrivesVariable))
        return defaultTable();
    QString error;
    if (std::optional<DriveTable> table = parse(qEnvironmentVariable(DrivesVariable), &error))
        return *table;
    if (warning) {
        *warning = QStringLiteral("%1 is malformed: %2. The default drives are used.")
                       .arg(QLatin1String(DrivesVariable), error);
    }
    return defaultTable();
}

DriveTable DriveTable::defaultTable() {
    QFile mountTable(QStringLiteral("/proc/self/mounts"));
    QByteArray mounts;
    // If the mount table cannot be read, the table holds only c: and z: until a later takeMounts.
    if (mountTable.open(QIODevice::ReadOnly))
        mounts = mountTable.readAll();
    return defaultTable(homeFolder(), mounts, userName());
}

QStringList DriveTable::volumeRootsOf(const QString& user) {
    QStringList roots{QStringLiteral("/mnt")};
    // An empty name would make "/media/" clean to "/media", so every user's volumes would count.
    if (!user.isEmpty())
        roots << QStringLiteral("/media/") + user << QStringLiteral("/run/media/") + user;
    return roots;
}

DriveTable DriveTable::defaultTable(const QString& home, const QByteArray& mounts,
                                    const QString& user) {
    return defaultTable(home, mounts, volumeRootsOf(user));
}

DriveTable DriveTable::defaultTable(const QString& home, const QByteArray& mounts,
                                    const QStringList& volumeRoots) {
    // c: and z: go in first, so takeMounts skips their letters. m_followsMounts has to be set
    // before takeMounts, which otherwise returns at once. The roots are cleaned so that they
    // compare equal to the cleaned parent paths in volumeFolders.
    DriveTable table({{u'c', home}, {u'z', QStringLiteral("/")}});
    table.m_followsMounts = true;
    for (const QString& root : volumeRoots)
        table.m_volumeRoots.append(cleanHostPath(root));
    table.takeMounts(mounts);
    return table;
}

std::optional<DriveTable> DriveTable::parse(const QString& text, QString* error) {
    const auto fail = [&](const QString& message) -> std::optional<DriveTable> {
        if (error)
            *error = message;
        return std::nullopt;
    };
    if (text.isEmpty())
        return fail(QStringLiteral("it is empty"));

    QList<Drive> drives;
    QSet<QChar> letters;
    for (const QString& item : text.split(u';')) {
        if (item.isEmpty())
            return fail(QStringLiteral("an entry is empty (';' at an end or twice in a row)"));
        // The folder starts after the first '=', so it may itself hold '='.
        const qsizetype equals = item.indexOf(u'=');
        if (equals < 0)
            return fail(QStringLiteral("\"%1\" has no '=' between letter and folder").arg(item));
        const QString letterText = item.left(equals);
        if (letterText.size() != 1 || !IsDriveLetter(letterText.at(0)))
            return fail(QStringLiteral("\"%1\" is not a drive letter a to z").arg(letterText));
        // Letters are checked for repeats after lowering, so "C=/a;c=/b" is refused.
        const QChar letter = letterText.at(0).toLower();
        const QString folder = item.mid(equals + 1);
        if (folder.isEmpty())
            return fail(QStringLiteral("drive %1: has no folder").arg(letter));
        if (!folder.startsWith(u'/'))
            return fail(QStringLiteral("the folder \"%1\" of drive %2: is not an absolute path")
                            .arg(folder, letter));
        // The folder is later encoded for C calls, where a NUL would end it early.
        if (folder.contains(QChar::Null))
            return fail(
                QStringLiteral("the folder of drive %1: holds a NUL character").arg(letter));
        if (letters.contains(letter))
            return fail(QStringLiteral("drive %1: is given twice").arg(letter));
        letters.insert(letter);
        drives.append({letter, folder});
    }
    // Folders are cleaned by addDrive, not here.
    return DriveTable(std::move(drives));
}

std::optional<QString> DriveTable::hostFolder(QChar letter) const {
    const QChar wanted = letter.toLower();
    for (const Drive& drive : m_drives) {
        if (drive.letter == wanted)
            return drive.hostFolder;
    }
    return std::nullopt;
}

const QByteArray* DriveTable::readyHostFolder(QChar letter) const {
    const QChar wanted = letter.toLower();
    const auto drive = std::find_if(m_drives.cbegin(), m_drives.cend(),
                                    [&](const Drive& d) { return d.letter == wanted; });
    if (drive == m_drives.cend())
        return nullptr;
    // "folder/." can be reached only when folder is a folder that may be searched, so one
    // call tells whether it exists, is a folder, and may be read and searched.
    const HostFolder& host = m_hostFolders.at(drive - m_drives.cbegin());
    // A volume drive that is away is not ready, even if its empty mount point exists. The pointer
    // is into m_hostFolders, and addDrive (called by takeMounts) may move it.
    return host.mounted && access(host.readyProbe.constData(), R_OK | X_OK) == 0 ? &host.folder
                                                                                 : nullptr;
}

std::optional<QString> DriveTable::pathTextForHostPath(const QString& hostPath) const {
    if (!hostPath.startsWith(u'/') || hostPath.contains(QChar::Null) || !hostPath.isValidUtf16())
        return std::nullopt;
    const QString path = cleanHostPath(hostPath);

    const Drive* best = nullptr;
    for (const Drive& drive : m_drives) {
        const QString& folder = drive.hostFolder;
        // The check after the folder needs a '/', so "/home/annex" does not fall under
        // "/home/ann".
        const bool below = folder == u'/' || path == folder || path.startsWith(folder + u'/');
        // The longest folder wins: with c: at /home/ann and z: at /, "/home/ann/x" gives c:. On a
        // tie the first drive found is kept. Drives that are away still match.
        if (below && (!best || folder.size() > best->hostFolder.size()))
            best = &drive;
    }
    if (!best)
        return std::nullopt;

    // With c: at "/home/ann", "/home/ann/doc/a.txt" leaves "/doc/a.txt" and gives "c:\doc\a.txt".
    // The folder itself gives "c:\".
    const QStringList names = path.mid(best->hostFolder.size()).split(u'/', Qt::SkipEmptyParts);
    for (const QString& name : names) {
        // A backslash separates names in path text, so a host name that holds one cannot be
        // written.
        if (name.contains(u'\\'))
            return std::nullopt;
    }
    return best->letter + QStringLiteral(":\\") + names.join(u'\\');
}

} // namespace tarnwick
