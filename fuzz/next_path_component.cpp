// NextPathComponent splits one folder name off a path text; the walk of the destination
// folder chain repeats it until the first empty name. On any text the walk must end, and
// every name it makes is a bare name that the text holds between backslashes.

#include "core/destination_folder_chain.h"
#include "fuzz_support.h"

#include <cstdint>

using namespace tarnwick;

namespace {

// What every split of left must give.
void checkSplit(const QString& left, const PathComponent& component) {
    FUZZ_CHECK(!component.first.contains(u'\\'));
    FUZZ_CHECK(left.endsWith(component.first + component.rest));
    FUZZ_CHECK(component.rest.isEmpty() || component.rest.startsWith(u'\\'));
    // Each split consumes text, so the walk ends.
    FUZZ_CHECK(left.isEmpty() || component.rest.size() < left.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = fuzzText(data, size);
    // The walk of the destination folder chain: split, then go on with the rest while a
    // name comes out.
    PathComponent component = NextPathComponent(text);
    checkSplit(text, component);
    qsizetype steps = 0;
    do {
        const QString left = component.rest;
        component = NextPathComponent(left);
        checkSplit(left, component);
        FUZZ_CHECK(++steps <= text.size() + 1);
    } while (!component.first.isEmpty());
    return 0;
}
