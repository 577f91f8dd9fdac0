#include "tools/simrun/scenes.h"

namespace simrun {

namespace {
struct Entry {
    const char* name;
    SceneSpawner spawn;
};
const Entry scenes[] = {
    {"worldtree", spawnWorldTreeScene},
    {"solids", spawnSolidsScene},
};
} // namespace

SceneSpawner findScene(const std::string& name) {
    for (const Entry& e : scenes)
        if (name == e.name) return e.spawn;
    return nullptr;
}

std::vector<std::string> sceneNames() {
    std::vector<std::string> out;
    for (const Entry& e : scenes) out.push_back(e.name);
    return out;
}

} // namespace simrun
