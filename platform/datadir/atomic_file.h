// Whole-file replacement that a power cut cannot leave half written.
#pragma once
#include <cstdio>
#include <functional>
#include <string>

namespace platform {

// Writes a temporary file beside `path` with `fill` and renames it over `path`
// once it is complete, flushed and synced. Returns false, and leaves the old
// file and no temporary behind, when `fill` returns false or any step fails.
bool writeFileAtomic(const std::string& path, const std::function<bool(FILE*)>& fill);

}  // namespace platform
