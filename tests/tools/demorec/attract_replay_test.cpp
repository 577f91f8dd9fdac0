// The title's replay as the build records it, played back headless on the
// course: stage 1 from its first scene through the boss to the result, with
// the laser, locks, rays and charges; the same hashes at 1 and 8 threads and
// in a second run in the same process.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "game/bosses/stage1.h"
#include "game/frame/input/replay.h"
#include "game/frame/play/game.h"
#include "game/objects/lockon.h"
#include "game/objects/player.h"
#include "game/stages/stage.h"
#include "tools/simrun/scene.h"

namespace {

using namespace strivalon;

// The replay made by the build, not a recording made for this test.
const std::string kReplay = std::string(STRIVALON_BINARY_DIR) + "/game/record/demo_stg1.dat";

// What one playback leaves behind. The hashes, one for each frame, are compared between runs; the
// rest shows that the replay exercises the game. firing and bossFrames add up over the frames,
// mostLocks and rays are the highest count seen in a single frame, and score is the last one
// reported.
struct Trace {
    std::vector<uint64_t> hashes;
    std::set<int32_t> stages, scenes;
    size_t firing = 0, mostLocks = 0, rays = 0, releases = 0, bossFrames = 0;
    float score = 0;
};

// The replay's length.
int frames() {
    // An unreadable replay gives 0, which the length check at the start of the test turns into a
    // failure.
    ReplayInfo info;
    return readReplayInfo(kReplay, info) ? info.firstWords : 0;
}

Trace play(int threads) {
    simrun::RunOptions o;
    o.threads = threads;
    o.frames = frames();
    o.replay = kReplay;
    o.scene = false;
    o.sceneOptions.course = true;
    Trace t;
    // The charge level of the previous frame the ship was seen in. It lives outside the callback
    // because a release shows only as a change: levels 0, 1, 2, 0 count as one release, on the
    // last frame.
    int32_t level = 0;
    simrun::run(o, [&](uint32_t, size_t, float score, uint64_t h) {
        t.hashes.push_back(h);
        t.score = score;
        auto* game = static_cast<Game*>(getGame());
        t.stages.insert(game->getStage());
        if (auto* stage = dynamic_cast<StageBase*>(game->getStageObject())) t.scenes.insert(stage->getSceneCount());
        size_t rays = 0;
        for (GameObject* ob : game->getObjects()) {
            if (dynamic_cast<Ray*>(ob)) ++rays;
            if (dynamic_cast<stage1::Boss*>(ob) && !ob->isDead()) ++t.bossFrames;
        }
        t.rays = std::max(t.rays, rays);
        auto* ship = dynamic_cast<Player*>(game->getPlayer(0));
        // A frame without a ship still counts for the hash, stage, scene, rays and boss above.
        if (!ship) return;
        if (ship->isFiring()) ++t.firing;
        t.mostLocks = std::max(t.mostLocks, ship->getLocks().size());
        if (level > 0 && ship->getChargeLevel() == 0) ++t.releases;
        level = ship->getChargeLevel();
    });
    return t;
}

TEST(AttractReplay, PlaysStage1AlikeAtOneAndEightThreadsAndTwice) {
    ASSERT_GT(frames(), 10623) << "longer than the stage's three scenes";
    const Trace one = play(1);
    // One hash for each recorded frame means that the run did not stop early.
    ASSERT_EQ(one.hashes.size(), static_cast<size_t>(frames()));
    EXPECT_EQ(one.stages, (std::set<int32_t>{1})) << "stage 1 only, up to its result";
    EXPECT_EQ(one.scenes, (std::set<int32_t>{1, 2, 3, 4, 5})) << "three scenes, the boss, the result";
    EXPECT_GT(one.bossFrames, 3000u);
    EXPECT_GT(one.firing, 8000u);
    EXPECT_GE(one.mostLocks, 3u);
    EXPECT_GE(one.rays, 3u);
    EXPECT_GE(one.releases, 3u) << "charges released";
    EXPECT_GT(one.score, 1000.0f);

    const Trace eight = play(8);
    // Comparing the vectors checks every frame, not just the end state. The third run has one
    // thread again, so a difference there would point to state left over from the earlier runs and
    // not to threading.
    EXPECT_EQ(eight.hashes, one.hashes);
    const Trace again = play(1);
    EXPECT_EQ(again.hashes, one.hashes);
}

} // namespace
