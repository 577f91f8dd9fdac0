// Sprite sheet manifests: whatever parses has cell names a table holds, each
// once, sizes in range, and shapes only after a picture.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "tools/sheetpack/manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<sheetpack::Entry> entries;
    std::string error;
    if (!sheetpack::parseManifest(text, entries, error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    std::set<std::string> names;
    bool pictured = false;
    for (const sheetpack::Entry& e : entries) {
        if (e.draw) {
            if (!pictured || e.picture) std::abort();
            continue;
        }
        if (e.width <= 0 || e.height <= 0 || e.width > 2048 || e.height > 2048) std::abort();
        if (e.picture) {
            pictured = true;
            continue;
        }
        if (e.name.size() > 15 || !names.insert(e.name).second) std::abort();
    }
    return 0;
}
