#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <optional>

namespace tarnwick {

// The extensions a backup may carry, in the order they are offered; the first is the one a
// backup gets where nothing chooses another.
inline constexpr std::array<QStringView, 3> BackupExtensions{u".bck", u".bkp", u".bcp"};

// How no extension is written where it is chosen among the extensions by a word: in a
// job's text, on tarnwick-batch's command line and in the restore window's list.
inline constexpr QStringView NoExtensionWord = u"none";

// The extensions, as a list box offers them.
QStringList backupExtensionList();

// The extension a word names: one of BackupExtensions, or empty for NoExtensionWord; none
// for any other word.
std::optional<QString> extensionNamed(QStringView word);

// ".bck, .bkp, .bcp or none": the words extensionNamed takes, as a message lists them.
QString extensionWordsText();

// Whether name is the name of a backup with that extension: it ends with the extension, in
// any case, after at least one character. Every name ends with an empty extension.
bool endsWithExtension(QStringView name, QStringView extension);

} // namespace tarnwick
