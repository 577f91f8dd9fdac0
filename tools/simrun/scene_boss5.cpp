// Scene "boss5": the stage 5 boss from its factory against the scripted
// ship, which cannot hurt its core; a driver takes the core down to the next
// phase after 900 frames of each, so that one run sees every phase, both
// moves and the destruction.
#include "game/bosses/bosses.h"
#include "game/bosses/stage5.h"
#include "game/frame/play/game.h"
#include "game/frame/play/messenger.h"
#include "game/frame/play/scrollstate.h"
#include "game/objects/layer.h"
#include "tools/simrun/scene.h"

namespace simrun {

using namespace strivalon;

namespace {

class Boss5Driver : public Optional {
public:
    explicit Boss5Driver(stage5::Boss* boss) : boss_(boss), serial_(boss->getSerial()) {}
    void onUpdate(UpdateMessage* m) override {
        Optional::onUpdate(m);
        if (!boss_ || !liveBySerial(serial_)) {
            boss_ = nullptr;
            return;
        }
        BasicEnemy* core = boss_->getCore();
        IThreadSpecificMethod* t = getThreadSpecificMethod();
        const int32_t phase = boss_->getPhase();
        if (!core || !t || phase < 1 || boss_->getStateFrame() != 900) return;
        // Just below the phase's end: 66 %, 30 %, then all of it.
        const float end[3] = {0.65f, 0.29f, 0.0f};
        const float cut = core->getLife() - end[phase - 1] * boss_->getMaxLife();
        if (cut > 0.0f) t->damage(nullptr, core, cut, nullptr);
    }

private:
    stage5::Boss* boss_;
    int32_t serial_;
};

} // namespace

void spawnBoss5Scene(Game& game) {
    setScroll(0.0f, 0.0f, 0.0f);
    game.setBossMode(true);
    auto* boss = static_cast<stage5::Boss*>(stage5::createBoss());
    new Boss5Driver(boss);
    scriptShipInput(bossFightScript);
}

} // namespace simrun
