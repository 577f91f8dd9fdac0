// A replay made by replaytool flies the ship over the box field: it fires the
// laser, locks on and releases rays, turns and releases its charge. Played
// back headless, every frame's hash is the same at 1 and 8 threads and in a
// second run in the same process.
#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/frame/play/game_interface.h"
#include "game/objects/lockon.h"
#include "game/objects/player.h"
#include "tools/simrun/scene.h"

namespace {

using namespace strivalon;

const char* const kScript =
    "mode 1\nstage 0\nseed 7\nsession ship\n"
    "none*20 up*25 right+b0*90 down+b0*60 b0*40 none*10\n"      // flies and fires
    "b1*50 none*10 down*30 b1*40 none*60\n"                     // locks on, releases rays
    "b4*25 b0*50 b5*50 up+b0*40 b2+left*20 none*10\n"           // turns by buttons and toward the stick
    "right+b0*300 b1*40 none*20 none*800 b3 none*5\n"          // waits for the charge, releases it
    "b0*600 b1*40 none*1000 b3 none*5 b1*30 none*120 up+b0*100 none*60\n";

struct Trace {
    std::vector<uint64_t> hashes;
    uint64_t total = 0;
    float score = 0;
    size_t firing = 0, mostLocks = 0, releases = 0, rays = 0;
};

Trace play(const std::string& file, int threads, int frames) {
    simrun::RunOptions o;
    o.threads = threads;
    o.frames = frames;
    o.replay = file;
    const simrun::NamedScene* scene = simrun::findScene("boxfield");
    o.spawn = scene->spawn;
    o.sceneOptions = scene->options;
    Trace t;
    int32_t level = 0;
    t.total = simrun::run(o, [&](uint32_t, size_t, float score, uint64_t h) {
        t.hashes.push_back(h);
        t.score = score;
        auto* ship = dynamic_cast<Player*>(getGame()->getPlayer(0));
        if (!ship) return;
        if (ship->isFiring()) ++t.firing;
        t.mostLocks = std::max(t.mostLocks, ship->getLocks().size());
        if (level > 0 && ship->getChargeLevel() == 0) ++t.releases;
        level = ship->getChargeLevel();
        size_t rays = 0;
        for (GameObject* ob : getGame()->getObjects())
            if (dynamic_cast<Ray*>(ob)) ++rays;
        t.rays = std::max(t.rays, rays);
    });
    return t;
}

// The replay file made from a script by replaytool.
void writeReplay(const std::string& script, const std::string& name) {
    std::FILE* f = std::fopen((name + ".txt").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(script.c_str(), f);
    std::fclose(f);
    const std::string cmd =
        std::string(STRIVALON_BINARY_DIR) + "/bin/replaytool write " + name + ".txt " + name + ".dat";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

TEST(ShipReplay, FliesAndFiresAlikeAtOneAndEightThreadsAndTwiceInAProcess) {
    writeReplay(kScript, "ship_replay");

    const int frames = 3800;
    const Trace one = play("ship_replay.dat", 1, frames);
    ASSERT_EQ(one.hashes.size(), static_cast<size_t>(frames));
    // What the script asked for happened.
    EXPECT_GT(one.firing, 400u);
    EXPECT_GE(one.mostLocks, 3u);
    EXPECT_GE(one.rays, 3u);
    EXPECT_GE(one.releases, 2u) << "both charge releases";
    EXPECT_GT(one.score, 0.0f) << "boxes were destroyed";

    const Trace eight = play("ship_replay.dat", 8, frames);
    EXPECT_EQ(eight.hashes, one.hashes);
    EXPECT_EQ(eight.total, one.total);
    const Trace again = play("ship_replay.dat", 1, frames);
    EXPECT_EQ(again.hashes, one.hashes);
    EXPECT_EQ(again.total, one.total);
}

} // namespace

namespace {

// Lock on and let go again and again while the rays, the field's refills
// and the fragments destroy the locked boxes: a target that died since the
// last frame gets no ray and its marker is not touched (the sanitizer
// builds stop on a member call on a recycled marker).
TEST(ShipReplay, LockAndReleaseWhileTargetsDie) {
    std::string script = "mode 1\nstage 0\nseed 7\nsession ship\nnone*20\n";
    for (int i = 0; i < 110; ++i) script += "b1*7 none b1*12 none\n";
    writeReplay(script, "lock_release");
    const int frames = 20 + 110 * 21;
    const Trace one = play("lock_release.dat", 1, frames);
    EXPECT_GE(one.mostLocks, 3u);
    EXPECT_GE(one.rays, 3u);
    const Trace eight = play("lock_release.dat", 8, frames);
    EXPECT_EQ(eight.hashes, one.hashes);
}

} // namespace
