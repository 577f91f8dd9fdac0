/*
 * Builds gears on a simulated game, sets their spin or sends hits and pushes to their teeth, runs
 * a number of frames and reads back speed, angle and recorded sound cues. Contacts are sent by
 * hand through the bench, so a test picks the tooth, the sender and the normal. A gear updates
 * before its teeth, which means that a spin passed on by a tooth is read one frame later without
 * any decay. Speeds set directly on the gear do decay in the next frame.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "game/enemies/gears.h"
#include "game/objects/weapons.h"
#include "tests/game/enemies/gimmick_bench.h"

using namespace strivalon;
using test::TypedEnemy;

namespace {

// The bench half of the fixture destroys the game's objects before its cue recorder goes, so gears
// that still hold a cue can give it back during teardown.
struct Gears : ::testing::Test, test::GimmickBench {
    // A hit on tooth t of g with the contact normal n.
    void hit(TeethGear* g, int t, GameObject* from, const vek::vector4& n) { collide(from, g->getTooth(t), n); }
};

TEST_F(Gears, EachGearDrawsThreeNumbersAndKeepsItsSpeedLimit) {
    struct Case {
        const char* name;
        std::function<TeethGear*()> make;
        float limit;
        int teeth;
    };
    const Case cases[] = {
        {"small", [] { return new SmallGear; }, 15.0f, 4},
        {"large", [] { return new LargeGear; }, 0.5f, 6},
        {"laser", [] { return new LaserGear(0); }, 2.0f, 3},
        {"filter", [] { return new SmallGear_Fillter; }, 15.0f, 4},
    };
    for (const Case& c : cases) {
        // The counter is cleared right before make() builds the gear, so the 3 belongs to the
        // constructor alone. That is why the table holds functions and not finished gears.
        game.draws = 0;
        TeethGear* g = c.make();
        EXPECT_EQ(game.draws, 3) << c.name;
        EXPECT_EQ(g->getToothCount(), c.teeth) << c.name;
        EXPECT_EQ(g->getAxis().z, 1.0f) << c.name;
        // Twenty pushes of 7 add up to 140, far past the highest limit of 15, so an exact match
        // shows the clamp. The forty pushes back also have to undo the positive speed first.
        for (int i = 0; i < 20; ++i) g->addSpin(7.0f);
        EXPECT_EQ(g->getRotateSpeed(), c.limit) << c.name;
        for (int i = 0; i < 40; ++i) g->addSpin(-7.0f);
        EXPECT_EQ(g->getRotateSpeed(), -c.limit) << c.name;
    }
}

TEST_F(Gears, ModesRejectWrongSignsAndLimitsStopTheGearDead) {
    SmallGear* g = new SmallGear;
    g->mode = IGear::POSITIVE_ONLY;
    g->addSpin(-2.0f);
    EXPECT_EQ(g->getRotateSpeed(), 0.0f);
    g->addSpin(2.0f);
    EXPECT_EQ(g->getRotateSpeed(), 2.0f);
    // The mode judges the sign of the push and not of the resulting speed: at speed 2 a push of +3
    // is refused, while -1 is taken and leaves a speed of 1 that is still positive.
    g->mode = IGear::NEGATIVE_ONLY;
    g->addSpin(3.0f);
    EXPECT_EQ(g->getRotateSpeed(), 2.0f);
    g->addSpin(-1.0f);
    EXPECT_EQ(g->getRotateSpeed(), 1.0f);

    g->mode = IGear::ANY_PUSH;
    g->maxAngle = 10.0f;
    g->setRotateSpeed(4.0f);
    // Two frames at a speed of 4 or a little less turn the gear by just under 8 degrees, short of
    // the limit. The third would carry it past 10, so the angle is held at exactly 10 and the
    // speed drops to 0.
    run(2);
    EXPECT_GT(g->getRotateSpeed(), 0.0f);
    run(1);
    EXPECT_EQ(g->getRotate(), 10.0f);
    EXPECT_EQ(g->getRotateSpeed(), 0.0f);
    run(3);
    EXPECT_EQ(g->getRotate(), 10.0f);
}

// The pull works against the sign of the angle: at +30 degrees it takes 0.5 off the speed, and the
// frame's decay then leaves -0.495.
TEST_F(Gears, ReturnPullDrawsTheGearBack) {
    SmallGear* g = new SmallGear;
    g->returnPull = 0.5f;
    g->setRotate(30.0f);
    run(1);
    // -0.5 from the pull, then the decay.
    EXPECT_FLOAT_EQ(g->getRotateSpeed(), -0.5f * 0.99f);
}

// A hit counts by how far its normal lies along the tooth's tangent, but as a threshold and not as
// a scale. A tangent share of 0.49 gives nothing, while 0.866 gives the full 0.3. A fragment's hit
// gives 0.3 x 0.02 = 0.006, well above the tolerance of 1e-4.
TEST_F(Gears, TangentHitsTurnTheGearFragmentsGiveTwoPercentRadialHitsNothing) {
    SmallGear* g = new SmallGear;
    TypedEnemy* e = new TypedEnemy(TYPE_SOLID | TYPE_ENEMY);
    TypedEnemy* f = new TypedEnemy(TYPE_SOLID | TYPE_ENEMY | TYPE_FRACTION);
    run(1);
    // Tooth 0 points along +x: its tangent is +y.
    struct Case {
        GameObject* from;
        vek::vector4 normal;
        float spin;
    };
    const Case cases[] = {
        {e, vek::vector4(0, 1, 0), 0.3f},          {e, vek::vector4(0, -1, 0), -0.3f},
        {f, vek::vector4(0, 1, 0), 0.3f * 0.02f},  {e, vek::vector4(1, 0, 0), 0.0f},
        {e, vek::vector4(0.87f, 0.49f, 0), 0.0f},    {e, vek::vector4(0.5f, 0.866f, 0), 0.3f},
    };
    for (const Case& c : cases) {
        g->setRotateSpeed(0.0f);
        // Earlier cases may have turned the gear. The angle returns to 0 and a frame passes before
        // the hit, so that tooth 0 points along +x again and the normals in the table keep their
        // meaning.
        g->setRotate(0.0f);
        run(1);
        g->setRotateSpeed(0.0f);
        hit(g, 0, c.from, c.normal);
        run(1);
        // The gear updates before its tooth: the spin is what the hit gave.
        EXPECT_NEAR(g->getRotateSpeed(), c.spin, 1e-4f) << c.normal.x << "," << c.normal.y;
    }
    // Tooth 1 points along +y: its tangent is -x.
    g->setRotateSpeed(0.0f);
    hit(g, 1, e, vek::vector4(-1, 0, 0));
    run(1);
    EXPECT_NEAR(g->getRotateSpeed(), 0.3f, 1e-4f);
}

TEST_F(Gears, PlainTeethAnswerExplosionsVariantsOnlyPlayersAndLasers) {
    // The player is needed as a sender: the variant's teeth compare who pushed them, and the same
    // kind of push without a sender leaves them still.
    test::GimmickPlayer* p = addGimmickPlayer(vek::vector4(0, -300, 0, 1));
    SmallGear* plain = new SmallGear;
    SmallGear_Fillter* filter = new SmallGear_Fillter;
    TypedEnemy* e = new TypedEnemy(TYPE_SOLID | TYPE_ENEMY);
    e->setPosition(vek::vector4(500, 500, 0, 1));
    Laser* beam = new Laser(e);
    beam->setPosition(vek::vector4(-1000, 1000, 0, 1));
    run(1);

    // No sender (an explosion): the plain tooth turns by the push's length.
    accel(nullptr, plain->getTooth(0), vek::vector4(0, 2, 0));
    accel(nullptr, filter->getTooth(0), vek::vector4(0, 2, 0));
    run(1);
    EXPECT_NEAR(plain->getRotateSpeed(), 2.0f, 1e-5f);
    EXPECT_EQ(filter->getRotateSpeed(), 0.0f);

    // The player's push turns the variant by its length, whatever the direction.
    accel(p, filter->getTooth(2), vek::vector4(3, 0, 0));
    run(1);
    EXPECT_NEAR(filter->getRotateSpeed(), 3.0f, 1e-5f);
    filter->setSide(true);
    filter->setRotateSpeed(0.0f);
    accel(p, filter->getTooth(2), vek::vector4(3, 0, 0));
    run(1);
    EXPECT_NEAR(filter->getRotateSpeed(), -3.0f, 1e-5f);

    // A body hit does nothing to the variant; a laser beam turns it.
    filter->setRotateSpeed(0.0f);
    collide(e, filter->getTooth(0), vek::vector4(0, 1, 0));
    run(1);
    EXPECT_EQ(filter->getRotateSpeed(), 0.0f);
    // The side is still set to true from the step above, and the beam's 0.3 comes out negative
    // like the player's push. The normal is radial, which would give a plain tooth nothing.
    collide(beam, filter->getTooth(0), vek::vector4(1, 0, 0));
    run(1);
    EXPECT_NEAR(filter->getRotateSpeed(), -0.3f, 1e-5f);
}

TEST_F(Gears, CueStartsAboveItsThresholdStopsAtItAndTakesTheSpeedAsPitch) {
    SmallGear* g = new SmallGear;
    run(3);
    EXPECT_TRUE(cues.plays.empty());
    g->setRotateSpeed(1.0f);
    run(1);
    ASSERT_EQ(cues.plays.size(), 1u);
    EXPECT_EQ(cues.plays[0], "se031");
    // Every frame "Pitch" = |speed| after the decay; no second start.
    cues.pitches.clear();
    std::vector<float> speeds;
    // The speed shrinks by 1 % a frame, and 0.99 to the power n passes below 0.05 at about n =
    // 299. This is where the lower bound of 250 collected frames comes from.
    while (std::fabs(g->getRotateSpeed()) > 0.05f) {
        run(1);
        speeds.push_back(std::fabs(g->getRotateSpeed()));
    }
    EXPECT_EQ(cues.plays.size(), 1u);
    EXPECT_EQ(cues.stops, 1);
    // The last frame stopped the cue and set no pitch.
    speeds.pop_back();
    EXPECT_EQ(cues.pitches, speeds);
    EXPECT_GT(speeds.size(), 250u);
    run(5);
    EXPECT_EQ(cues.plays.size(), 1u);

    // A cue that ended on its own starts again while the gear turns.
    g->setRotateSpeed(-2.0f);
    run(1);
    ASSERT_EQ(cues.plays.size(), 2u);
    // This drops the handle from the live set without counting a stop, so the next isPlaying()
    // answers false and the gear has to call play() again.
    cues.end(g->getCue()->getHandle());
    run(1);
    EXPECT_EQ(cues.plays.size(), 3u);
}

TEST_F(Gears, LargeGearRumblesAndSilentGearsPlayNothing) {
    LargeGear* l = new LargeGear;
    SmallGear_Fillter* f = new SmallGear_Fillter;
    l->setRotateSpeed(0.011f);
    f->setRotateSpeed(10.0f);
    run(1);
    // 0.011 x 0.996 is still above 0.01.
    ASSERT_EQ(cues.plays.size(), 1u);
    EXPECT_EQ(cues.plays[0], "se032");
    // From 0.011 a decay of 0.996 a frame reaches 0.01 after about 24 frames, so thirty are enough
    // for the one stop.
    run(30);
    EXPECT_EQ(cues.stops, 1);
    EXPECT_EQ(f->getCue(), nullptr);
}

// The cue lives in the recorder and not in the gear, so it would go on sounding if the gear did
// not stop it on its way out.
TEST_F(Gears, DestroyedGearGivesItsCueBack) {
    SmallGear* g = new SmallGear;
    g->setRotateSpeed(5.0f);
    run(1);
    ASSERT_EQ(cues.live.size(), 1u);
    game.messenger()->destroy(nullptr, g, 1);
    run(3);
    EXPECT_TRUE(cues.live.empty());
}

TEST_F(Gears, LaserGearFiresItsThreeBeamsOnceAfterDelayPlus150) {
    const int d = 20;
    LaserGear* g = new LaserGear(d);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(g->getAmp(i)->getParent(), g->getTooth(i));
    // With a delay of 20 the beams are due in frame 170: after 169 frames no amplifier has fired,
    // and one frame later all three have.
    run(d + 149);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(g->getAmp(i)->hasFired()) << i;
    run(1);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(g->getAmp(i)->hasFired()) << i;
    // A long run afterwards shows that the firing does not repeat: the count covers all the beams
    // in the game and stays at 3.
    run(300);
    int beams = 0;
    for (GameObject* o : game.getObjects()) beams += dynamic_cast<Laser*>(o) ? 1 : 0;
    EXPECT_EQ(beams, 3);
}

TEST_F(Gears, TeethSeenFromBehindTurnTheGearTheOtherWay) {
    SmallGear* g = new SmallGear;
    run(1);
    EXPECT_EQ(g->getTooth(0)->mirrorSign(), 1.0f);
    // Half a turn about y: the gear's z axis points away.
    g->setAxis(vek::vector4(0, 1, 0));
    // Half a turn about y carries the axis from +z to -z. The sign is read after a frame has
    // passed with the new axis and angle.
    g->setRotate(180.0f);
    run(1);
    EXPECT_EQ(g->getTooth(0)->mirrorSign(), -1.0f);
}

} // namespace
