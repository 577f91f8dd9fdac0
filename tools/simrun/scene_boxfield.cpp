// Scene "boxfield": box enemies standing in front of the ship, for replays
// that fly, lock on, release rays, fire the laser and release the charge.
// What is destroyed (fragments and sparks follow) is replaced by a new box.
#include <vector>

#include "game/frame/play/game.h"
#include "game/frame/play/scrollstate.h"
#include "game/objects/enemy.h"
#include "game/objects/layer.h"
#include "tools/simrun/scenes.h"

namespace simrun {

using namespace strivalon;

namespace {

float rnd(float lo, float hi) { return lo + (hi - lo) * gameRandom(); }

class FieldKeeper : public Optional {
public:
    explicit FieldKeeper(int boxes) : count_(boxes) {}

    void onConstruct(ConstructMessage*) override { fill(); }
    void onUpdate(UpdateMessage* m) override {
        Optional::onUpdate(m);
        fill();
    }

private:
    void fill() {
        size_t n = 0;
        for (Enemy* e : boxes_)
            if (!e->isDead()) boxes_[n++] = e;
        boxes_.resize(n);
        while (static_cast<int>(boxes_.size()) < count_) {
            Enemy* e = new Enemy;
            const float half = rnd(8.0f, 14.0f);
            e->setBox(vek::Box(vek::vector4(half, half, half)));
            e->setLife(rnd(3.0f, 12.0f));
            e->setPosition(vek::vector4(rnd(60.0f, 330.0f), rnd(-220.0f, 220.0f), 0.0f));
            boxes_.push_back(e);
        }
    }

    int count_;
    std::vector<Enemy*> boxes_;
};

} // namespace

void spawnBoxFieldScene(Game&) {
    setScroll(0.0f, 0.0f, 0.0f);
    scrollAccel = vek::vector4(0.0f, 0.0f, 0.0f, 0.0f);
    new FieldKeeper(24);
}

} // namespace simrun
