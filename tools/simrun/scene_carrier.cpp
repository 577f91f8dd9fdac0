// Scene "carrier" (level 4): a large carrier glides in with its fighter
// program; its hatches are removed quietly and the carrier itself is destroyed,
// breaking into about 800 fragments and 160 sparks. A new one follows every
// 300 frames.
#include "game/enemies/carrier.h"
#include "game/enemies/hatches.h"
#include "game/frame/play/game.h"
#include "game/frame/play/scrollstate.h"
#include "game/objects/layer.h"
#include "tools/simrun/scenes.h"

namespace simrun {

using namespace strivalon;

namespace {

class CarrierDriver : public Optional {
public:
    void onUpdate(UpdateMessage* m) override {
        Optional::onUpdate(m);
        IThreadSpecificMethod* t = getThreadSpecificMethod();
        const uint32_t phase = getGame()->getFrame() % 300;
        if (phase == 1) {
            carrier_ = new LargeCarrier(RefPtr<IControler>(new LargeCarrier_GenFighter));
            carrier_->setPosition(vek::vector4(300.0f, 0.0f, 0.0f, 1.0f));
            carrier_->setDirection(vek::vector4(-1.0f, 0.0f, 0.0f));
        } else if (carrier_ && phase == 5) {
            // No fragments from the hatches: the carrier's own destruction is the load.
            for (int i = 0; i < LargeCarrier::hatchCount; ++i)
                if (LargeHatch* h = carrier_->getHatch(i)) t->destroy(nullptr, h, 1);
        } else if (carrier_ && phase == 8) {
            t->destroy(nullptr, carrier_, 0);
            carrier_ = nullptr;
        }
    }

private:
    LargeCarrier* carrier_ = nullptr;
};

} // namespace

void spawnCarrierScene(Game&) {
    setScroll(-0.5f, 0.0f, 0.0f);
    new CarrierDriver;
}

} // namespace simrun
