#include "path_text.h"

namespace tarnwick {

std::optional<PathTextParts> ReadPathText(QStringView path) {
    // Looked for from the end by hand: every path given or dropped is cut here.
    qsizetype last = path.size() - 1;
    while (last >= 0 && path[last] != u'\\')
        --last;
    if (last < 0)
        return std::nullopt;
    return PathTextParts{path.first(last), path.sliced(last + 1)};
}

} // namespace tarnwick
