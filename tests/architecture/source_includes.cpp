/*
 * Lists the #include lines of the .h and .cpp files below given folders and works out, for a
 * quoted one, the folder it lands in; folderOfPath gives both an includer's folder and a
 * landing's.
 */
#include "source_includes.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>

namespace tarnwick::testing {

namespace {

// Everything up to the last '/': "core/x.cpp" gives "core/", and a path with no '/' gives an empty
// folder.
QString folderOfPath(const QString& path) {
    return path.left(path.lastIndexOf(u'/') + 1);
}

} // namespace

QString IncludeLine::folder() const {
    return folderOfPath(file);
}

QString IncludeLine::landing() const {
    // cleanPath resolves ".." steps; "z.h" in "files/drives/z.cpp" becomes "files/drives/z.h",
    // landing in "files/drives/".
    const QString path = QDir::cleanPath(text.contains(u'/') ? text : folder() + text);
    if (path.startsWith(QStringLiteral("../")) || QDir::isAbsolutePath(path))
        return {};
    return folderOfPath(path);
}

QString IncludeLine::where() const {
    return QStringLiteral("%1:%2: #include %3")
        .arg(file)
        .arg(line)
        .arg(quoted ? u'"' + text + u'"' : u'<' + text + u'>');
}

QList<IncludeLine> includeLinesBelow(const QString& root, const QStringList& folders) {
    static const QRegularExpression include(
        QStringLiteral(R"re(^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>))re"));
    const QDir top(root);
    QStringList files;
    for (const QString& folder : folders) {
        QDirIterator found(top.filePath(folder), {QStringLiteral("*.h"), QStringLiteral("*.cpp")},
                           QDir::Files, QDirIterator::Subdirectories);
        while (found.hasNext())
            files.append(top.relativeFilePath(found.next()));
    }
    // Sorting gives file order and drops files found twice where folders overlap.
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    QList<IncludeLine> lines;
    for (const QString& file : std::as_const(files)) {
        QFile source(top.filePath(file));
        if (!source.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        // Every line read counts, so number is the line of the file counted from 1.
        int number = 0;
        while (!source.atEnd()) {
            ++number;
            const QRegularExpressionMatch match =
                include.match(QString::fromUtf8(source.readLine()));
            if (!match.hasMatch())
                continue;
            const bool quoted = match.hasCaptured(1);
            lines.append({file, number, quoted, match.captured(quoted ? 1 : 2)});
        }
    }
    return lines;
}

} // namespace tarnwick::testing
