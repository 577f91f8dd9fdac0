#include <gtest/gtest.h>

#include "game/enemies/carrier.h"
#include "game/enemies/hatches.h"
#include "game/frame/play/game.h"
#include "game/objects/layer.h"
#include "game/objects/spawn.h"
#include "tools/simrun/scene.h"

namespace {

// Long run of the scripted scene, for the sanitizer builds: two collide and
// two update slices on four threads, with deaths and newcomers every frame.
TEST(SimrunSoak, TenThousandFrames) {
    simrun::RunOptions o;
    o.threads = 4;
    o.frames = 10000;
    o.sceneOptions.solids = 400;
    o.sceneOptions.fragments = 120;
    size_t objects = 0;
    float score = 0.0f;
    simrun::run(o, [&](uint32_t, size_t n, float s, uint64_t) {
        objects = n;
        score = s;
    });
    EXPECT_GT(objects, 0u);
    EXPECT_GT(score, 0.0f);
}

// One large carrier destroyed at level 4, its hatches quietly first.
class OneCarrier : public strivalon::Optional {
public:
    void onUpdate(strivalon::UpdateMessage* m) override {
        Optional::onUpdate(m);
        strivalon::IThreadSpecificMethod* t = getThreadSpecificMethod();
        const uint32_t f = strivalon::getGame()->getFrame();
        if (f == 1) {
            carrier = new strivalon::LargeCarrier(
                strivalon::RefPtr<strivalon::IControler>(new strivalon::LargeCarrier_GenFighter));
            carrier->setPosition(vek::vector4(300.0f, 0.0f, 0.0f, 1.0f));
            carrier->setDirection(vek::vector4(-1.0f, 0.0f, 0.0f));
        } else if (f == 5) {
            for (int i = 0; i < strivalon::LargeCarrier::hatchCount; ++i)
                if (strivalon::LargeHatch* h = carrier->getHatch(i)) t->destroy(nullptr, h, 1);
        } else if (f == 8) {
            t->destroy(nullptr, carrier, 0);
        }
    }
    strivalon::LargeCarrier* carrier = nullptr;
};

// Its fragments drift off the screen by themselves (they pack and slow each
// other down, so it takes some 2,500 frames): none lingers.
TEST(SimrunSoak, ACarriersFragmentsAllLeaveTheScreen) {
    const strivalon::SpawnCounts before = strivalon::spawnCounts();
    simrun::RunOptions o;
    o.frames = 6000;
    o.sceneOptions.level = 4;
    o.spawn = [](strivalon::Game&) { new OneCarrier; };
    std::vector<size_t> objects;
    simrun::run(o, [&](uint32_t, size_t n, float, uint64_t) { objects.push_back(n); });
    EXPECT_EQ(strivalon::spawnCounts().fractions - before.fractions, 819);
    ASSERT_EQ(objects.size(), 6000u);
    EXPECT_GT(objects[100], 700u);
    EXPECT_LT(objects.back(), 20u);
}

} // namespace
