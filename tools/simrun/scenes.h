#pragma once
// Named scenes of the object families, chosen with "simrun --scene NAME".
#include <string>
#include <vector>

namespace strivalon { class Game; }

namespace simrun {

typedef void (*SceneSpawner)(strivalon::Game& game);


// Layers that scroll and turn, with spinning, tumbling, steered and falling
// children (scene "worldtree").
void spawnWorldTreeScene(strivalon::Game& game);
// A few thousand box enemies with controllers crashing into each other and
// into moving ground pieces, parts under turning layers (scene "solids").
void spawnSolidsScene(strivalon::Game& game);
// The first enemies of the stages around the ship (scene "enemies").
void spawnEnemiesScene(strivalon::Game& game);

} // namespace simrun
