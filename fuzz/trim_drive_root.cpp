// TrimDriveRoot takes the backslash off a drive root only ("c:\" and "c:\\"), so that the
// folder, one backslash and a name make the file's full path; every other text stays.

#include "core/path_text_rules.h"
#include "fuzz_support.h"

#include <cstdint>

using namespace tarnwick;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString path = fuzzText(data, size);
    const QString trimmed = TrimDriveRoot(path);
    const bool root = (path.size() == 3 || path.size() == 4) && path.mid(1, 2) == u":\\" &&
                      (path.size() == 3 || path.at(3) == u'\\');
    if (!root) {
        FUZZ_CHECK(trimmed == path);
    } else {
        FUZZ_CHECK(trimmed + u'\\' == path);
        FUZZ_CHECK(trimmed.at(0) == path.at(0)); // the drive letter keeps its case
    }
    return 0;
}
