#pragma once
// Named scenes of the object families, chosen with "simrun --scene NAME".
#include <string>
#include <vector>

namespace strivalon { class Game; }

namespace simrun {

typedef void (*SceneSpawner)(strivalon::Game& game);

// Null for an unknown name.
SceneSpawner findScene(const std::string& name);
// The difficulty level a named scene is run at (1 when it names none).
int sceneLevel(const std::string& name);
std::vector<std::string> sceneNames();

// Layers that scroll and turn, with spinning, tumbling, steered and falling
// children (scene "worldtree").
void spawnWorldTreeScene(strivalon::Game& game);
// A few thousand box enemies with controllers crashing into each other and
// into moving ground pieces, parts under turning layers (scene "solids").
void spawnSolidsScene(strivalon::Game& game);
// Big enemies breaking into fragments at level 4 (scene "destruction").
void spawnDestructionScene(strivalon::Game& game);

} // namespace simrun
