#include "path_text_rules.h"

#include "file_services.h"

namespace tarnwick {

QString TrimDriveRoot(const QString& path) {
    if (path.size() == 3 && QStringView(path).mid(1, 2) == u":\\")
        return path.left(2);
    if (path.size() == 4 && QStringView(path).mid(1, 3) == u":\\\\")
        return path.left(3);
    return path;
}

std::optional<SplitPath> SplitDroppedPath(const QString& path) {
    QString repaired = path;
    // Only one slip is repaired, and only right behind the drive colon.
    if (QStringView(repaired).mid(1, 4) == u":\\\\\\")
        repaired.remove(4, 1);
    else if (QStringView(repaired).mid(1, 3) == u":\\\\")
        repaired.remove(3, 1);

    const qsizetype last = repaired.lastIndexOf(u'\\');
    if (last < 0)
        return std::nullopt;
    return SplitPath{repaired.left(last), repaired.mid(last + 1)};
}

std::optional<bool> IsFolderPath(FileServices& files, const QString& path) {
    const std::optional<quint32> attributes = files.FileAttributes(path);
    if (!attributes)
        return std::nullopt;
    return (*attributes & DirectoryAttribute) != 0;
}

QString NumberText(qint64 n) {
    return QString::number(n);
}

bool StartsWithNoCase(const QString& text, const QString& prefix) {
    return text.toLower().startsWith(prefix.toLower());
}

} // namespace tarnwick
