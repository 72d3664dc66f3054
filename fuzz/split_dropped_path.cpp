// SplitDroppedPath cuts any text at its last backslash after repairing at most one doubled
// backslash right behind the drive colon; it never fails on text that is no path.

#include "core/path_text_rules.h"
#include "fuzz_support.h"

#include <cstdint>

using namespace tarnwick;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString path = fuzzText(data, size);
    const std::optional<SplitPath> split = SplitDroppedPath(path);
    if (!path.contains(u'\\')) {
        FUZZ_CHECK(!split);
        return 0;
    }
    FUZZ_CHECK(split.has_value());
    FUZZ_CHECK(!split->name.contains(u'\\'));
    FUZZ_CHECK(SplitsInto(path, split->folder, split->name));

    // Joined again, folder and name give the path itself or the path without the one
    // backslash that the repair removes.
    const QString joined = split->folder + u'\\' + split->name;
    const bool repaired = path.mid(1, 3) == u":\\\\";
    if (!repaired) {
        FUZZ_CHECK(joined == path);
    } else {
        const qsizetype removed = path.mid(1, 4) == u":\\\\\\" ? 4 : 3;
        FUZZ_CHECK(joined == path.left(removed) + path.mid(removed + 1));
    }
    return 0;
}
