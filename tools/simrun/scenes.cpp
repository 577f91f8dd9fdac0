/*
 * Finds simrun scenes by name in a constant table of names, spawners and levels, taking the first
 * exact match.
 */
#include "tools/simrun/scenes.h"

namespace simrun {

namespace {
struct Entry {
    const char* name;
    SceneSpawner spawn;
    int level;
};
const Entry scenes[] = {
    {"worldtree", spawnWorldTreeScene, 1},
    {"solids", spawnSolidsScene, 1},
    {"destruction", spawnDestructionScene, 4},
};
} // namespace

SceneSpawner findScene(const std::string& name) {
    for (const Entry& e : scenes)
        if (name == e.name) return e.spawn;
    return nullptr;
}

int sceneLevel(const std::string& name) {
    for (const Entry& e : scenes)
        if (name == e.name) return e.level;
    // An unknown name gets level 1 and no error; only findScene(), with its nullptr, tells that a
    // scene does not exist.
    return 1;
}

std::vector<std::string> sceneNames() {
    std::vector<std::string> out;
    for (const Entry& e : scenes) out.push_back(e.name);
    return out;
}

} // namespace simrun
