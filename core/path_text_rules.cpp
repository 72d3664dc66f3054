/*
 * Holds small rules for path text and strings. TrimDriveRoot cuts a drive root to its drive.
 * SplitDroppedPath repairs one doubled backslash behind the drive colon and then splits at the
 * last backslash. SingleBackslashes and FoldedCase build comparison keys. NumberText writes an
 * integer in decimal after an optional prefix, and StartsWithNoCase tests a prefix without regard
 * to case.
 */
#include "path_text_rules.h"

#include "path_text.h"

#include <algorithm>
#include <iterator>

namespace tarnwick {

QString TrimDriveRoot(const QString& path) {
    // "c:\" becomes "c:", and "c:\\" becomes "c:\"; any other length is returned unchanged.
    if (path.size() == 3 && QStringView(path).mid(1, 2) == u":\\")
        return path.left(2);
    if (path.size() == 4 && QStringView(path).mid(1, 3) == u":\\\\")
        return path.left(3);
    return path;
}

namespace {

// Where the one repaired slip of a dropped path lies: the backslash to remove, or none.
std::optional<qsizetype> doubledBehindColon(QStringView path) {
    // Only one slip is repaired, and only right behind the drive colon.
    if (path.mid(1, 4) == u":\\\\\\")
        return 4;
    // For example, "c:\\a" gives 3, and removing that backslash leaves "c:\a".
    if (path.mid(1, 3) == u":\\\\")
        return 3;
    return std::nullopt;
}

} // namespace

std::optional<SplitPath> SplitDroppedPath(const QString& path, const QString& knownFolder) {
    QString repaired = path;
    if (const std::optional<qsizetype> slip = doubledBehindColon(path))
        repaired.remove(*slip, 1);

    const std::optional<PathTextParts> parts = ReadPathText(repaired);
    if (!parts)
        return std::nullopt;
    // A null knownFolder never counts as known. Where the folder matches, the given string is
    // returned instead of a copy of the view.
    const bool known = !knownFolder.isNull() && parts->folder == knownFolder;
    return SplitPath{known ? knownFolder : parts->folder.toString(), parts->name.toString()};
}

bool SplitsInto(const QString& path, QStringView folder, QStringView name) {
    // The repairing split is used only where there is a slip to repair; otherwise the text is
    // split as it stands.
    if (doubledBehindColon(path)) {
        const std::optional<SplitPath> split = SplitDroppedPath(path);
        return split && split->folder == folder && split->name == name;
    }
    const std::optional<PathTextParts> parts = ReadPathText(path);
    return parts && parts->folder == folder && parts->name == name;
}

QString SingleBackslashes(const QString& text) {
    QString key = text;
    qsizetype size = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A backslash right after a kept backslash is skipped, so "a\\\b" becomes "a\b".
        if (text[i] == u'\\' && size > 0 && key[size - 1] == u'\\')
            continue;
        if (size != i)
            key[size] = text[i]; // detaches only when a run was folded
        ++size;
    }
    key.truncate(size);
    return key;
}

QString FoldedCase(const QString& text) {
    // ASCII text with no capitals is returned as it is; anything else goes through toCaseFolded.
    const bool folded = std::all_of(text.begin(), text.end(), [](QChar c) {
        return c.unicode() < 0x80 && !(c >= u'A' && c <= u'Z');
    });
    return folded ? text : text.toCaseFolded();
}

QString NumberText(qint64 n) {
    return NumberText(QStringView(), n);
}

QString NumberText(QStringView prefix, qint64 n) {
    // A qint64 has at most 19 digits, so 20 slots leave room.
    char16_t digits[20]; // the most a qint64 needs
    char16_t* first = std::end(digits);
    // Counted as a negative number, which holds the smallest qint64 too.
    qint64 rest = n < 0 ? n : -n;
    do {
        *--first = char16_t(u'0' - rest % 10);
        rest /= 10;
    } while (rest != 0);
    const qsizetype length = std::end(digits) - first;
    // The length is the prefix, one more for a minus sign, and the digits.
    QString text(prefix.size() + (n < 0) + length, Qt::Uninitialized);
    QChar* out = std::copy(prefix.begin(), prefix.end(), text.data());
    if (n < 0)
        *out++ = u'-';
    std::copy(first, std::end(digits), out);
    return text;
}

bool StartsWithNoCase(const QString& text, const QString& prefix) {
    // Both strings are lowered in full before the prefix test.
    return text.toLower().startsWith(prefix.toLower());
}

} // namespace tarnwick
