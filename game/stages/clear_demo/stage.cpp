#include "game/stages/backgrounds/scene_background.h"
#include "game/stages/clear_demo/scenes.h"
#include "game/stages/course_stage.h"
#include "game/frame/play/game_interface.h"
#include "game/objects/player.h"

namespace strivalon {
namespace clear_demo {

BackgroundBase* background = nullptr;

namespace {
BackgroundBase* makeBackground() { return new Background(); }
const StageValues values{"stage2.ogg", false, {0, 0}, {0, 0}, true, {-0.1f, 0, 0}, true, {-0.1f, 0, 0},
                         nullptr, &background, true, makeBackground};
} // namespace

// The ending demo: the strip of ending pictures, then a scene that ends at once.
class Stage : public CourseStage {
public:
    // The ship sits the ending out.
    Stage() : CourseStage(values) {
        IGame* g = getGame();
        if (Player* p = dynamic_cast<Player*>(g ? g->getPlayer(0) : nullptr)) {
            p->setInputLock(true);
            p->stopLaser();
        }
    }
    SceneBase* createScene(int32_t n) override {
        if (n == 1) return new Scene1();
        if (n == 2) return new SceneEnd();
        return nullptr;
    }
};

StageBase* createStage() { return new Stage(); }

} // namespace clear_demo
} // namespace strivalon
