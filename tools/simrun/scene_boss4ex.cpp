// Scene "boss4ex": the stage04 boss with the script of the run directory,
// fought by the scripted ship. The ship's weapons cannot hurt the drum:
// pushes from the ship stand in for its push wave, driving every sub-core
// at the drum fast enough to break on it.
#include <cmath>
#include <vector>

#include "game/bosses/stage4ex.h"
#include "game/frame/play/game.h"
#include "game/frame/play/messenger.h"
#include "game/frame/play/scrollstate.h"
#include "tools/simrun/scene.h"
#include "tools/simrun/scenes.h"

namespace simrun {

using namespace strivalon;

namespace {

class SubCorePushes : public Optional {
public:
    explicit SubCorePushes(stage4ex::Boss* boss) { boss_.set(boss); }
    void onUpdate(UpdateMessage* m) override {
        Optional::onUpdate(m);
        IThreadSpecificMethod* t = getThreadSpecificMethod();
        if (!t) return;
        auto* boss = static_cast<stage4ex::Boss*>(boss_.get());
        if (!boss) {
            t->kill(nullptr, this);
            return;
        }
        BasicEnemy* core = boss->getCore();
        IGame* g = getGame();
        if (!core || !g) return;
        const vek::vector4 c = core->getCenter();
        std::vector<stage4ex::Boss::SubCore*> subCores;
        ObjectIterator& it = t->getAllObjects();
        while (it.hasNext())
            if (auto* s = dynamic_cast<stage4ex::Boss::SubCore*>(it.next()))
                if (!s->isDead()) subCores.push_back(s);
        it.reset();
        for (stage4ex::Boss::SubCore* s : subCores) {
            const vek::vector4& p = s->getPosition();
            const vek::vector4& v = s->getVel();
            const float dx = c.x - p.x, dy = c.y - p.y, d = std::sqrt(dx * dx + dy * dy);
            if (d == 0.0f || v.length() >= 4.5f) continue;
            t->accel(g->getPlayer(0), s, vek::vector4(5.0f * dx / d - v.x, 5.0f * dy / d - v.y, -v.z, 1.0f));
        }
    }

private:
    Watch boss_;
};

} // namespace

void spawnBoss4exScene(Game& game) {
    setScroll(0.0f, 0.0f, 0.0f);
    game.setBossMode(true);
    new SubCorePushes(new stage4ex::Boss(SIMRUN_SCRIPT_DIR "/boss4ex.nut"));
    scriptShipInput(bossFightScript);
}

} // namespace simrun
