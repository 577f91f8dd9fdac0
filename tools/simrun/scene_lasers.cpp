// Scene "lasers": the small scene crossed by twenty enemy laser beams.
#include "game/frame/play/game.h"
#include "game/objects/weapons.h"
#include "tools/simrun/scene.h"
#include "tools/simrun/scenes.h"

namespace simrun {

using namespace strivalon;

void spawnLasersScene(Game& game) {
    spawnScene(game, SceneOptions{600, 200, 450.0f});
    for (int i = 0; i < 20; ++i) {
        Laser* l = new Laser(nullptr);
        l->setPosition(vek::vector4(-900.0f, -475.0f + 50.0f * static_cast<float>(i), 0.0f));
    }
}

} // namespace simrun
