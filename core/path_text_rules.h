#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace tarnwick {

// A drive-root folder is held without its backslash: "c:\" becomes "c:", and "c:\\"
// keeps one backslash. Every other text is returned unchanged.
QString TrimDriveRoot(const QString& path);

struct SplitPath {
    QString folder;
    QString name; // empty when the path ends in a backslash
};

// Cuts a dropped full path at its last backslash, after repairing one doubled backslash
// right behind the drive colon. A text without any backslash has no split. Where the folder
// is knownFolder (files are dropped folder by folder), the split shares that text.
std::optional<SplitPath> SplitDroppedPath(const QString& path,
                                          const QString& knownFolder = QString());

// Whether SplitDroppedPath cuts the path into that folder and name; mostly without
// making any text.
bool SplitsInto(const QString& path, QStringView folder, QStringView name);

// The text with every run of backslashes taken as one, as paths name the same folder
// either way; the text itself where it has no such run.
QString SingleBackslashes(const QString& text);

// The text case-folded, as QString::toCaseFolded folds it; a text of plain ASCII without
// capitals, as most file names are, is taken as it is without looking up every character.
QString FoldedCase(const QString& text);

// Plain decimal digits, with a minus sign for a negative number.
QString NumberText(qint64 n);
// prefix followed by NumberText(n), made in one piece: the counts of a run are written for
// every entry.
QString NumberText(QStringView prefix, qint64 n);

// Whether text begins with prefix, ignoring case (letters beyond A to Z included).
bool StartsWithNoCase(const QString& text, const QString& prefix);

} // namespace tarnwick
