/*
 * Reads the include rules from the table under "## Map of the code" and answers which row rules a
 * folder and whether an item of that row forbids an include. readIncludeMap splits each table line
 * into cells, parsing folder cells with folderOf and rule cells with forbiddenOf; any text it
 * cannot parse ends the read with a message instead of a map. IncludeMap::rowOf picks the row of
 * the longest folder holding a path, and Forbidden::forbids tests a landing folder through
 * MapFolder::holds.
 */
#include "include_map.h"

#include <QRegularExpression>
#include <QStringList>

namespace tarnwick::testing {

// Paths end in '/', so `core/` holds "core/x/" but not "corex/"; a top-only folder holds its own
// path alone.
bool MapFolder::holds(const QString& folder) const {
    return topOnly ? folder == path : folder.startsWith(path);
}

bool Forbidden::forbids(const QString& includer, const QString& landing) const {
    switch (kind) {
    case Kind::Inside:
        return folder.holds(landing);
    case Kind::Outside:
        return !folder.holds(landing);
    case Kind::OtherSubfolders:
        break;
    }
    // OtherSubfolders forbids only strict subfolders of its folder; a landing outside it, or
    // directly in it, passes.
    if (!landing.startsWith(folder.path) || landing == folder.path)
        return false;
    // The includer's own subfolder: the first folder below this one on its path.
    if (includer.startsWith(folder.path) && includer != folder.path) {
        // end is the '/' that closes the includer's first subfolder: folder "tests/" and includer
        // "tests/ui/" give index 8 and prefix "tests/ui/", so landings below that stay allowed. An
        // includer directly in the folder skips this.
        const qsizetype end = includer.indexOf(u'/', folder.path.size());
        if (landing.startsWith(includer.left(end + 1)))
            return false;
    }
    for (const MapFolder& other : allowed)
        if (other.holds(landing))
            return false;
    return true;
}

// For "files/copy/" with rows holding `files/` and `files/copy/`, the second wins, 11 characters
// over 6; ties keep the row found first.
const MapRow* IncludeMap::rowOf(const QString& folder) const {
    const MapRow* found = nullptr;
    qsizetype precision = -1;
    for (const MapRow& row : rows)
        for (const MapFolder& candidate : row.folders)
            if (candidate.holds(folder) && candidate.path.size() > precision) {
                found = &row;
                precision = candidate.path.size();
            }
    return found;
}

namespace {

// A folder as the map writes it: `files/` or `files/` (top).
std::variant<MapFolder, QString> folderOf(const QString& item) {
    // Group 2 takes part only with the " (top)" suffix, which sets topOnly; a path holding '*' is
    // no folder.
    static const QRegularExpression written(QStringLiteral(R"(^`([^`*]+/)`( \(top\))?$)"));
    const QRegularExpressionMatch match = written.match(item);
    if (!match.hasMatch())
        return QStringLiteral("not a folder: ") + item;
    return MapFolder{match.captured(1), match.hasCaptured(2)};
}

std::variant<Forbidden, QString> forbiddenOf(const QString& item) {
    static const QRegularExpression outside(QStringLiteral(R"(^anything outside (`[^`]+`)$)"));
    static const QRegularExpression others(
        QStringLiteral(R"(^`([^`*]+/)\*/` but its own((?: and `[^`]+`)*)$)"));
    Forbidden forbidden;
    forbidden.text = item;
    if (const QRegularExpressionMatch match = outside.match(item); match.hasMatch()) {
        forbidden.kind = Forbidden::Kind::Outside;
        const auto folder = folderOf(match.captured(1));
        if (const QString* problem = std::get_if<QString>(&folder))
            return *problem;
        forbidden.folder = std::get<MapFolder>(folder);
        return forbidden;
    }
    if (const QRegularExpressionMatch match = others.match(item); match.hasMatch()) {
        forbidden.kind = Forbidden::Kind::OtherSubfolders;
        forbidden.folder = MapFolder{match.captured(1)};
        // captured(2) is like " and `tests/support/`"; splitting on " and " and skipping empty
        // parts leaves one folder each, and none after a bare "but its own".
        const QStringList allowed =
            match.captured(2).split(QStringLiteral(" and "), Qt::SkipEmptyParts);
        for (const QString& one : allowed) {
            const auto folder = folderOf(one.trimmed());
            if (const QString* problem = std::get_if<QString>(&folder))
                return *problem;
            forbidden.allowed.append(std::get<MapFolder>(folder));
        }
        return forbidden;
    }
    const auto folder = folderOf(item);
    if (const QString* problem = std::get_if<QString>(&folder))
        return *problem;
    forbidden.folder = std::get<MapFolder>(folder);
    return forbidden;
}

// The cells of a table line "| a | b |".
QStringList cellsOf(const QString& line) {
    // "| a | b |" splits into "", " a ", " b ", "", so the empty outer pieces are dropped; a line
    // with no '|' stays one cell.
    QStringList cells = line.trimmed().split(u'|');
    if (cells.size() >= 2) {
        cells.removeFirst();
        cells.removeLast();
    }
    for (QString& cell : cells)
        cell = cell.trimmed();
    return cells;
}

} // namespace

std::variant<IncludeMap, QString> readIncludeMap(const QString& page) {
    const QStringList lines = page.split(u'\n');
    qsizetype at = lines.indexOf(QStringLiteral("## Map of the code"));
    if (at < 0)
        return QStringLiteral("no heading \"## Map of the code\"");
    // The heading line itself is skipped first; a "## " heading before any '|' line means the
    // section holds no table.
    while (++at < lines.size() && !lines.at(at).startsWith(u'|'))
        if (lines.at(at).startsWith(QStringLiteral("## ")))
            return QStringLiteral("no table under \"## Map of the code\"");
    if (at >= lines.size())
        return QStringLiteral("no table under \"## Map of the code\"");
    // Columns are found by their header text, so their order in the table does not matter.
    const QStringList header = cellsOf(lines.at(at));
    const qsizetype folderColumn = header.indexOf(QStringLiteral("folder"));
    const qsizetype ruleColumn = header.indexOf(QStringLiteral("must not include"));
    if (folderColumn < 0 || ruleColumn < 0)
        return QStringLiteral("the map has no column \"folder\" or \"must not include\": ") +
               lines.at(at);
    IncludeMap map;
    // The header, the line under it, then the rows up to the first line that is not one.
    for (at += 2; at < lines.size() && lines.at(at).startsWith(u'|'); ++at) {
        const QStringList cells = cellsOf(lines.at(at));
        if (cells.size() != header.size())
            return QStringLiteral("a row of another number of cells: ") + lines.at(at);
        MapRow row;
        row.folderText = cells.at(folderColumn);
        for (const QString& item : row.folderText.split(QStringLiteral(", "))) {
            const auto folder = folderOf(item);
            if (const QString* problem = std::get_if<QString>(&folder))
                return *problem + QStringLiteral(" in the row of ") + row.folderText;
            row.folders.append(std::get<MapFolder>(folder));
        }
        const QString rule = cells.at(ruleColumn);
        // An empty rule cell gives no items, so that row forbids nothing; every folder item, by
        // contrast, must parse.
        for (const QString& item : rule.split(QStringLiteral(", "), Qt::SkipEmptyParts)) {
            const auto forbidden = forbiddenOf(item);
            if (const QString* problem = std::get_if<QString>(&forbidden))
                return *problem + QStringLiteral(" in the row of ") + row.folderText;
            row.forbidden.append(std::get<Forbidden>(forbidden));
        }
        map.rows.append(row);
    }
    if (map.rows.isEmpty())
        return QStringLiteral("the map has no rows");
    return map;
}

} // namespace tarnwick::testing
