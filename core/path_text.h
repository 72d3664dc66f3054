#pragma once

#include <QChar>
#include <QString>
#include <QStringBuilder>
#include <QStringView>

#include <optional>

namespace tarnwick {

// How a path text ("c:\Work\a.txt") begins and ends: its drive, whether it starts at the
// drive's root, its folder and its name. Only the letters a to z, in either case, name
// drives.

inline bool IsDriveLetter(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// The letter of the drive that the text begins with, a letter and a colon ("D:..."), in
// lower case as the drives are keyed; none where the text begins otherwise.
inline std::optional<QChar> DriveLetterOf(QStringView path) {
    if (path.size() < 2 || path[1] != u':' || !IsDriveLetter(path[0]))
        return std::nullopt;
    return path[0].toLower();
}

// A drive letter and its colon alone ("d:"): that drive's current folder, at the moment it
// is resolved.
inline bool IsBareDrive(QStringView path) {
    return path.size() == 2 && DriveLetterOf(path);
}

// Whether the text starts at a drive's root: a drive letter, its colon and a backslash
// ("d:\", "d:\Work").
inline bool IsRooted(QStringView path) {
    return path.size() >= 3 && path[2] == u'\\' && DriveLetterOf(path);
}

// A folder's path text and a name in it, joined by one backslash: where the folder ends in
// one already (a drive's top folder given as "c:\"), none is added, so that no path the
// program shows or reaches doubles it there. Every path text made of a folder and a name is
// joined here.
inline QString JoinPathText(QStringView folder, QStringView name) {
    if (folder.endsWith(u'\\'))
        return folder % name;
    return folder % u'\\' % name;
}

// A path text cut at its last backslash: the folder before it (the drive alone, "c:", for
// a file of a drive's root) and the name after it (empty where the text ends in a
// backslash). Views into the text.
struct PathTextParts {
    QStringView folder;
    QStringView name;
};

// The parts of a text with a backslash; none for a text without any ("c:", "a.txt").
std::optional<PathTextParts> ReadPathText(QStringView path);

} // namespace tarnwick
