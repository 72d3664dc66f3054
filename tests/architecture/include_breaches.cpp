#include "include_breaches.h"

#include <QDir>
#include <QFileInfo>

namespace tarnwick::testing {

QList<Breach> mapBreaches(const IncludeMap& map, const QList<IncludeLine>& lines) {
    QList<Breach> breaches;
    for (const IncludeLine& line : lines) {
        if (!line.quoted)
            continue;
        const MapRow* row = map.rowOf(line.folder());
        if (!row)
            continue;
        const QString landing = line.landing();
        if (!map.rowOf(landing)) {
            breaches.append(line.where() + QStringLiteral(": lands in no folder of the map ") +
                            QStringLiteral("(includes are written from the project's root)"));
            continue;
        }
        for (const Forbidden& forbidden : row->forbidden)
            if (forbidden.forbids(line.folder(), landing))
                breaches.append(line.where() +
                                QStringLiteral(": lands in %1, and %2 must not ")
                                    .arg(landing, row->folderText) +
                                QStringLiteral("include %1").arg(forbidden.text));
    }
    return breaches;
}

namespace {

// Where the compiler finds the header of an angle include: the first include folder that
// holds it; empty where none does (a header of the system's own).
QString headerOf(const QString& text, const QtIncludeFolders& qt) {
    for (const QStringList* folders : {&qt.core, &qt.gui})
        for (const QString& folder : *folders)
            if (const QString path = QDir::cleanPath(folder + u'/' + text);
                QFileInfo(path).isFile())
                return path;
    return {};
}

// The one of folders that path lies below; empty where none.
QString folderHolding(const QString& path, const QStringList& folders) {
    for (const QString& folder : folders)
        if (path.startsWith(QDir::cleanPath(folder) + u'/'))
            return folder;
    return {};
}

} // namespace

QList<Breach> qtGuiBreaches(const QtIncludeFolders& qt, const QStringList& folders,
                            const QList<IncludeLine>& lines) {
    QList<Breach> breaches;
    for (const IncludeLine& line : lines) {
        if (line.quoted || folderHolding(line.file, folders).isEmpty())
            continue;
        // <QtGui/QColor> is found through the folder above QtGui's own, which QtCore shares:
        // what counts is the folder the header lies in, named after its module.
        const QString module = folderHolding(headerOf(line.text, qt), qt.gui);
        if (!module.isEmpty())
            breaches.append(line.where() +
                            QStringLiteral(": a header of %1, but %2 build on QtCore only")
                                .arg(QFileInfo(QDir::cleanPath(module)).fileName(),
                                     folders.join(QStringLiteral(" and "))));
    }
    return breaches;
}

} // namespace tarnwick::testing
