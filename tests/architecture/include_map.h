#pragma once

// The include rules of ARCHITECTURE.md, read from its table "Map of the code": which
// folders each folder's files must not include. The check reads the page itself, so the
// page and the check say the same.

#include <QList>
#include <QString>

#include <variant>

namespace tarnwick::testing {

// A folder of the map below the project's root, as "files/copy/". A top-only folder
// ("`files/` (top)") holds only the files directly in it, not those of its subfolders.
struct MapFolder {
    QString path;
    bool topOnly = false;

    // Whether a file of folder (as "files/copy/") lies in this one.
    bool holds(const QString& folder) const;
};

// One item of a "must not include" cell.
struct Forbidden {
    enum class Kind {
        Inside,          // `widgets/`: any file in that folder
        Outside,         // anything outside `core/`: any file not in that folder
        OtherSubfolders, // `tests/*/` but its own and `tests/support/`
    };
    Kind kind = Kind::Inside;
    MapFolder folder;
    // OtherSubfolders: the subfolders allowed besides the includer's own.
    QList<MapFolder> allowed;
    QString text; // as the map writes it

    // Whether a file of folder includer may not include a file of folder landing.
    bool forbids(const QString& includer, const QString& landing) const;
};

struct MapRow {
    QList<MapFolder> folders;
    QString folderText; // as the map writes it
    QList<Forbidden> forbidden;
};

struct IncludeMap {
    QList<MapRow> rows;

    // The row of the most precise folder that holds folder; none where no row does.
    const MapRow* rowOf(const QString& folder) const;
};

// The rules of the table under the heading "Map of the code" in that page's text, or what
// could not be read in it.
std::variant<IncludeMap, QString> readIncludeMap(const QString& page);

} // namespace tarnwick::testing
