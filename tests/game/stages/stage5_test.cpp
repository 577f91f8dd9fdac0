// Stage 5's first scene on a real Game: the falling blocks and the
// WeakIterators, singly and then in pairs, with a player who shoots each
// one down a while after it came.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "game/frame/play/course.h"
#include "game/frame/play/game.h"
#include "game/frame/play/messenger.h"
#include "game/stages/course_stage.h"
#include "game/stages/stage5/scenes.h"
#include "tests/game/stages/play_fixture.h"

using namespace strivalon;

namespace {

struct Entry {
    int32_t frame, slot;
    float x, y;
};

class Stage5Test : public stagestest::PlayFixture {
protected:
    void SetUp() override {
        PlayFixture::SetUp();
        installCourseStages();
        GameStartRecord r;
        r.startStage = 5;
        start(r);
    }
};

} // namespace

TEST_F(Stage5Test, BlocksFallAndWeakIteratorsComeSinglyThenInPairs) {
    const int32_t life = 60;   // frames until the player shoots a WeakIterator down
    std::vector<Entry> entries;
    std::vector<int32_t> large, medium;   // spawn frames
    std::set<uint32_t> seen;
    WeakIterator* held[2] = {};
    int32_t born[2] = {0, 0};
    int32_t maxAlive = 0, updates = 0;
    for (GameObject* o : game->getObjects()) seen.insert(o->getSerial());
    frame();
    stage5::Scene1* scene = dynamic_cast<stage5::Scene1*>(stage()->getCurrentScene());
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(stage()->getSceneCount(), 1);
    while (!scene->isDead() && updates < 4000) {
        const int32_t f = scene->getSceneFrame() - 1;   // the frame just run
        ++updates;
        for (GameObject* o : game->getObjects()) {
            if (!seen.insert(o->getSerial()).second) continue;
            if (dynamic_cast<LargeBlock*>(o)) large.push_back(f);
            else if (dynamic_cast<MediumBlock*>(o)) medium.push_back(f);
        }
        int32_t alive = 0;
        for (int i = 0; i < 2; ++i) {
            WeakIterator* w = scene->getIterator(i);
            if (w && w != held[i]) {
                entries.push_back(Entry{f, i, w->getPosition().x, w->getPosition().y});
                born[i] = f;
            }
            held[i] = w;
            if (w && !w->isDead()) {
                ++alive;
                if (f - born[i] == life) game->getThreadSpecificMethod()->destroy(nullptr, w, 0);
            }
        }
        maxAlive = std::max(maxAlive, alive);
        if (f < 300) {
            ASSERT_EQ(alive, 0) << "frame " << f;
        }
        frame();
    }
    EXPECT_EQ(scene->getSceneFrame(), 3601) << "updates";

    // A large block every 75 frames and a medium one every 100, up to frame 2999.
    std::vector<int32_t> want;
    for (int f = 0; f < 3000; f += 75) want.push_back(f);
    EXPECT_EQ(large, want);
    want.clear();
    for (int f = 0; f < 3000; f += 100) want.push_back(f);
    EXPECT_EQ(medium, want);

    // The singles in their order, each the frame after the one before has gone.
    ASSERT_GE(entries.size(), 8u);
    const float singles[4][2] = {{500, 250}, {-500, 250}, {-220, -500}, {220, -500}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(entries[i].slot, 0);
        EXPECT_EQ(entries[i].frame, 300 + i * (life + 2)) << "single " << i;
        // Seen after its first frame of sliding in.
        EXPECT_NEAR(entries[i].x, singles[i][0], 5.0f) << "single " << i;
        EXPECT_NEAR(entries[i].y, singles[i][1], 5.0f) << "single " << i;
    }
    // The pairs: the right-hand one first, each side alternating its entry;
    // the fifth single frame only switches to the pairs.
    const int32_t pairs = 300 + 4 * (life + 2) + 1;
    const float right[2][2] = {{500, 250}, {220, -500}}, left[2][2] = {{-500, 250}, {-220, -500}};
    int32_t n[2] = {0, 0};
    for (size_t i = 4; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        EXPECT_EQ(e.frame, pairs + n[e.slot] * (life + 2)) << "entry " << i;
        const float(&where)[2] = e.slot == 0 ? right[n[e.slot] % 2] : left[n[e.slot] % 2];
        EXPECT_NEAR(e.x, where[0], 5.0f) << "entry " << i;
        EXPECT_NEAR(e.y, where[1], 5.0f) << "entry " << i;
        EXPECT_LT(e.frame, 3000);
        ++n[e.slot];
    }
    EXPECT_EQ(entries[4].slot, 0);
    EXPECT_EQ(entries[5].slot, 1);
    EXPECT_EQ(entries[5].frame, entries[4].frame);
    EXPECT_EQ(maxAlive, 2);
    EXPECT_EQ(scene->getSentCount(), static_cast<int32_t>(entries.size()));

    // The boss scene follows.
    frame();
    EXPECT_EQ(stage()->getSceneCount(), 2);
}
