// Scene "boss4": the stage 4 boss built by its factory, fought by the
// scripted ship of the boss scenes.
#include "game/bosses/bosses.h"
#include "game/frame/play/game.h"
#include "game/frame/play/scrollstate.h"
#include "tools/simrun/scene.h"
#include "tools/simrun/scenes.h"

namespace simrun {

using namespace strivalon;

void spawnBoss4Scene(Game& game) {
    setScroll(0.0f, 0.0f, 0.0f);
    game.setBossMode(true);
    stage4::createBoss();
    scriptShipInput(bossFightScript);
}

} // namespace simrun
