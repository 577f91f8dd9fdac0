// Scenes "boss1" ...: the boss of a stage built by its factory in front of
// the ship, which fires at it: the laser held, rays released now and then,
// sweeping up and down.
#include "game/bosses/bosses.h"
#include "game/bosses/framework.h"
#include "game/bosses/stage2ex.h"
#include "game/frame/input/input.h"
#include "game/frame/play/game.h"
#include "game/frame/play/scrollstate.h"
#include "tools/simrun/scene.h"

namespace simrun {

using namespace strivalon;

uint16_t bossFightScript(uint32_t n) {
    const uint32_t t = n % 400;
    uint16_t w = 0;
    if (t < 300) w |= inputButton(0);
    else if (t < 360) w |= inputButton(1);
    if (t % 200 < 40) w |= kInputUp;
    else if (t % 200 >= 100 && t % 200 < 140) w |= kInputDown;
    return w;
}

void spawnBoss1Scene(Game& game) {
    setScroll(0.0f, 0.0f, 0.0f);
    game.setBossMode(true);
    stage1::createBoss();
    scriptShipInput(bossFightScript);
}

void spawnBoss2exScene(Game& game) {
    setScroll(0.0f, 0.0f, 0.0f);
    game.setBossMode(true);
    new stage2ex::Boss(SIMRUN_SCRIPT_DIR "/boss2ex.nut");
    scriptShipInput(bossFightScript);
}

namespace {

// The ship's rays and laser cannot hurt the stage 3 core, nor reach the
// stage 2 core behind the ship: these blows stand in for the blocks and
// fragments it would have to drive into it, 12 every 20 frames from the ship
// (refused while the core is invincible).
class CoreBlows : public Optional {
public:
    explicit CoreBlows(BossBase* boss) { boss_.set(boss); }
    void onUpdate(UpdateMessage* m) override {
        Optional::onUpdate(m);
        auto* boss = static_cast<BossBase*>(boss_.get());
        IThreadSpecificMethod* t = getThreadSpecificMethod();
        if (!t) return;
        if (!boss) {
            t->kill(nullptr, this);
            return;
        }
        IGame* g = getGame();
        if (++frame_ % 20 == 0 && boss->getCore() && g)
            t->damage(g->getPlayer(0), boss->getCore(), 12.0f, nullptr);
    }

private:
    Watch boss_;
    int32_t frame_ = 0;
};

} // namespace

void spawnBoss3Scene(Game& game) {
    setScroll(0.0f, 0.0f, 0.0f);
    game.setBossMode(true);
    new CoreBlows(static_cast<BossBase*>(stage3::createBoss()));
    scriptShipInput(bossFightScript);
}

void spawnBoss2Scene(Game& game) {
    setScroll(0.0f, 0.0f, 0.0f);
    game.setBossMode(true);
    new CoreBlows(static_cast<BossBase*>(stage2::createBoss()));
    scriptShipInput(bossFightScript);
}

} // namespace simrun
