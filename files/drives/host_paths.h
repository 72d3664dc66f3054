#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace tarnwick {

// How path texts ("c:\\Work\\a.txt") are read and turned into host paths.

// A backslash, or a slash, which path texts take as one too.
bool isSeparator(QChar c);

// The host path of name in a host folder.
QByteArray childPath(const QByteArray& folder, const QString& name);

// Appends the names of a path text to a host path, encoded as QFile::encodeName encodes
// them (UTF-8) and joined by slashes, leaving out empty names and ".".
void appendNames(QByteArray& host, QStringView text);

// Whether ".." stands as a name in a path text.
bool climbsUp(QStringView text);

// The names of a path text, without empty ones.
QStringList pathComponents(QStringView text);

// The folder text of names below a drive: "d:\\" at the root, else "d:\\work\\x".
QString folderText(QChar drive, const QStringList& names);

} // namespace tarnwick
