/*
 * Keeps the list that each object cache joins on construction, and reads it back by index or as
 * one report.
 */
#include "game/objects/cache.h"

namespace strivalon {

namespace {
// Built at the first call, so a cache constructed during static initialisation still finds a ready
// list.
std::vector<CacheInfo*>& cacheList() {
    static std::vector<CacheInfo*> list;
    return list;
}
} // namespace

CacheInfo::CacheInfo() { cacheList().push_back(this); }

int getCacheInfoCount() { return static_cast<int>(cacheList().size()); }

CacheInfo* getCacheInfo(int index) {
    return index >= 0 && index < getCacheInfoCount() ? cacheList()[static_cast<size_t>(index)] : nullptr;
}

std::string cacheReport() {
    std::string s;
    for (CacheInfo* c : cacheList()) s += "  " + c->getInfo();
    return s;
}

} // namespace strivalon
