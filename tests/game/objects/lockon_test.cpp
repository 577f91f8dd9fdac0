// Lock-on: one target a frame within the rings, the cap, the rays released.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "arcade/frontend/operator_settings.h"
#include "game/objects/bloom.h"
#include "game/objects/inputcontroler.h"
#include "game/objects/lockon.h"
#include "game/objects/player.h"
#include "tests/game/objects/fakegame.h"
#include "tests/game/objects/solids.h"
#include "vek/glstate.h"

namespace {

using namespace strivalon;

// Runs lock-on against a real Player in a FakeGame. The identity modelview and 640 by 480
// orthographic projection fix the view, so enemies are placed by plain coordinates around the
// ship. The view state is global, hence the copy taken in SetUp and put back in TearDown.
struct LockOn : ::testing::Test {
    void SetUp() override {
        saved = vek::viewState();
        vek::viewState().modelview = vek::matrix44();
        vek::viewState().projection = vek::orthoMatrix(-320, 320, -240, 240, -1000, 1000);
        // Settings left by an earlier test are kept; they are loaded here if there are none,
        // before the ship is made.
        if (!GetOperatorSettings()) LoadOperatorSettings();
        ship = new Player(0, "p1", RefPtr<IControler>(new InputControler(RefPtr<InputStream>(new InputStream()))));
    }
    void TearDown() override { vek::viewState() = saved; }
    test::CountingEnemy* enemyAt(float x, float y) {
        auto* e = new test::CountingEnemy;
        e->setBox(test::cube(5));
        e->setPosition(vek::vector4(x, y, 0, 1));
        e->call("setLife", boost::any(50.0f));
        return e;
    }
    vek::ViewState saved;
    test::FakeGame game;
    Player* ship = nullptr;
};

// Each call to lockOn adds at most one target, so two targets need two frames. The enemy at
// distance 100 is taken first and the one at 700 next, while the one at 900 lies outside the limit
// of 750.
TEST_F(LockOn, OneTargetAFrameClosestFirstNeverTwice) {
    test::CountingEnemy* near = enemyAt(100, 0);
    test::CountingEnemy* far = enemyAt(0, 700);
    enemyAt(900, 0);   // beyond the last ring
    game.update();
    ship->lockOn();
    ASSERT_EQ(ship->getLocks().size(), 1u);
    EXPECT_EQ(ship->getLocks().begin()->second.first, near);
    // No update has run since the last call, so the cool-down still refuses a second lock although
    // the enemy at 700 is in reach.
    ship->lockOn();
    EXPECT_EQ(ship->getLocks().size(), 1u) << "cool-down of one frame";
    game.update();
    ship->lockOn();
    ASSERT_EQ(ship->getLocks().size(), 2u);
    // The locks are keyed by the target's serial number, and the first part of each value is the
    // target itself.
    EXPECT_EQ(ship->getLocks().count(far->getSerial()), 1u);
    game.update();
    ship->lockOn();
    EXPECT_EQ(ship->getLocks().size(), 2u) << "nothing else within 750";
}

TEST_F(LockOn, RaysOnePerLockAndTheCoolDown) {
    ship->fireRays();
    EXPECT_EQ(ship->getLockCoolDown(), 5) << "an empty release still cools down";
    test::CountingEnemy* a = enemyAt(200, 0);
    enemyAt(-200, 0);
    // Eight updates outlast the cool-down of 5 that the empty release left behind; without them
    // the first lockOn below could be refused.
    for (int i = 0; i < 8; ++i) game.update();
    ship->lockOn();
    game.update();
    ship->lockOn();
    ASSERT_EQ(ship->getLocks().size(), 2u);
    // New objects go to the end of the game's list, so the two rays are found at the indices
    // before and before + 1.
    const size_t before = game.getObjects().size();
    ship->fireRays();
    EXPECT_TRUE(ship->getLocks().empty());
    ASSERT_EQ(game.getObjects().size(), before + 2);
    // each frame the rays join the blue trail
    GameObject* r1 = game.getObjects()[before];
    GameObject* r2 = game.getObjects()[before + 1];
    game.update();
    ASSERT_NE(BlueBlur::getCurrent(), nullptr);
    const std::vector<GameObject*>& trail = BlueBlur::getCurrent()->getMembers();
    // A count of exactly 1 also shows that a ray is not entered twice in the same frame.
    EXPECT_EQ(std::count(trail.begin(), trail.end(), r1), 1);
    EXPECT_EQ(std::count(trail.begin(), trail.end(), r2), 1);
    // the rays home and hit: their targets take damage
    for (int i = 0; i < 120 && a->getLife() >= 50.0f; ++i) game.update();
    EXPECT_LT(a->getLife(), 50.0f);
}

// The ray is built directly, without a lock, and its target is the one enemy in the game. Once
// that is killed there is no other enemy to switch to.
TEST_F(LockOn, ARayWithNoTargetLeftEndsAtOnce) {
    test::CountingEnemy* a = enemyAt(300, 0);
    Ray* ray = new Ray(ship, vek::vector4(0, 0, 0, 1), vek::vector4(-15, 0, 0, 1), a);
    game.update();
    EXPECT_FALSE(ray->isDead());
    game.messenger()->kill(nullptr, a);
    // Compares pointers and does not read through ray, because the game may already have deleted
    // the object by the time this is asked.
    auto alive = [&] {
        for (GameObject* o : game.getObjects())
            if (o == ray) return true;
        return false;
    };
    for (int i = 0; i < 4 && alive(); ++i) game.update();
    EXPECT_FALSE(alive()) << "destroyed itself with nothing to chase";
}

struct Pushed : test::CountingEnemy {
    void onAccel(AccelMessage* m) override {
        // Keeps a copy of the vector, as the message goes back to its pool once handled. The base
        // handler still runs afterwards.
        pushes.push_back(m->vector);
        test::CountingEnemy::onAccel(m);
    }
    std::vector<vek::vector4> pushes;
};

// The charge's wave pushes what lies in its box in front of the ship, away
// from a point 250 behind it.
TEST_F(LockOn, ChargeReleasePushesWhatIsInFront) {
    auto place = [&](float x, float y) {
        auto* e = new Pushed;
        e->setBox(test::cube(5));
        e->setPosition(vek::vector4(x, y, 0, 1));
        return e;
    };
    Pushed* front = place(100, 0);
    Pushed* behind = place(-100, 0);
    Pushed* beyond = place(250, 0);   // level 1 reaches 200
    game.update();
    // One more than the charge for a level puts the ship just inside level 1, whose box ends short
    // of the enemy at 250.
    ship->setCharge(ship->getChargePerLevel() + 1);
    ASSERT_EQ(ship->getChargeLevel(), 1);
    ship->releaseCharge();
    game.update();
    ASSERT_EQ(front->pushes.size(), 1u);
    // The enemy at x = 100 is 100 + 250 = 350 from the point behind the ship, so the push is 8.5 +
    // 3.5 = 12 along +x.
    EXPECT_NEAR(front->pushes[0].x, 8.5f + 0.01f * 350.0f, 1e-4);
    EXPECT_NEAR(front->pushes[0].y, 0.0f, 1e-6);
    EXPECT_TRUE(behind->pushes.empty());
    EXPECT_TRUE(beyond->pushes.empty());
    EXPECT_EQ(ship->getChargeLevel(), 0);
}

} // namespace

namespace {

// Kills its victim in its own update of one frame.
struct Killer : test::Joined<HavePosition<IEffect>> {
    // The kill is sent from inside this object's own update, so its place in the creation order
    // decides whether the ship updates before or after the victim dies.
    void onUpdate(UpdateMessage*) override {
        if (victim && getGame()->getFrame() == frame) getThreadSpecificMethod()->kill(nullptr, victim);
    }
    GameObject* victim = nullptr;
    uint32_t frame = 0;
};

// A locked target dies, its marker goes back to the cache, and the lock
// button is let go in the next frame: no ray for it, and its marker is never
// touched again (UBSan: a member call on the destroyed marker).
TEST(LockRelease, ATargetThatDiedBeforeTheReleaseGetsNoRay) {
    const struct Case {
        const char* name;
        const char* order;     // of creation and update: Ship, Killer, Doomed, Markers, sparEd
        bool inReleaseFrame;   // else in the last frame the button is held
    } cases[] = {
        {"dies after the ship's update, the frame before the release", "SKDE", false},
        {"dies before the ship's update, in the release frame", "KDMSE", true},   // a respawned ship
    };
    // Puts the shared settings and view back when the test ends, however it ends. The member order
    // matters: settings is a reference to the live object, and before copies it prior to any
    // change. Being declared outside the loop, it outlives each case's game.
    struct Restore {
        vek::ViewState view = vek::viewState();
        OperatorSettings& settings = GetOperatorSettings() ? *GetOperatorSettings() : LoadOperatorSettings();
        OperatorSettings before = settings;
        ~Restore() {
            settings = before;
            vek::viewState() = view;
        }
    } restore;
    vek::viewState().modelview = vek::matrix44();
    vek::viewState().projection = vek::orthoMatrix(-320, 320, -240, 240, -1000, 1000);
    restore.settings.inputType = 0;   // button 1 locks on, its release fires the rays
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::FakeGame game;
        RefPtr<InputStream> stream(new InputStream());
        auto enemyAt = [](float x) {
            auto* e = new test::CountingEnemy;
            e->setBox(test::cube(5));
            e->setPosition(vek::vector4(x, 0, 0, 1));
            e->call("setLife", boost::any(50.0f));
            return e;
        };
        Killer* killer = nullptr;
        Player* ship = nullptr;
        test::CountingEnemy *doomed = nullptr, *spared = nullptr;
        // Walks the order string and creates one object per letter, since objects update in the
        // order they were made. With "KDMSE" the killer, its victim and the markers all come
        // before the ship.
        for (const char* k = c.order; *k; ++k) {
            switch (*k) {
            case 'S': ship = new Player(0, "p1", RefPtr<IControler>(new InputControler(stream))); break;
            case 'K': killer = new Killer; break;
            case 'D': doomed = enemyAt(100); break;
            // Asking for the marker set creates it at this place in the order.
            case 'M': ParticleSet<LockOnMarker>::getInstance(); break;
            case 'E': spared = enemyAt(200); break;
            }
        }
        // The word must be pushed and made current before the update, or the ship would read the
        // previous frame's buttons.
        auto step = [&](uint16_t word) {
            stream->push(word);
            stream->next();
            game.update();
        };
        step(0);
        // Three held frames are enough for both locks at one per frame.
        for (int i = 0; i < 3; ++i) step(inputButton(1));
        EXPECT_EQ(ship->getLocks().size(), 2u);
        killer->victim = doomed;
        // The kill falls in the next update. That is one more frame with the button held in the
        // first case, and the release itself in the second.
        killer->frame = game.getFrame() + 1;
        if (!c.inReleaseFrame) step(inputButton(1));
        step(0);   // the release
        std::vector<Ray*> rays;
        for (GameObject* o : game.getObjects())
            if (auto* r = dynamic_cast<Ray*>(o)) rays.push_back(r);
        EXPECT_EQ(rays.size(), 1u) << "one ray, at the target that lives";
        if (!rays.empty()) {
            EXPECT_EQ(rays[0]->getTarget(), spared);
        }
        EXPECT_TRUE(ship->getLocks().empty());
        // Runs on for a few frames so that a late use of the dead target's marker would still
        // happen inside the test.
        for (int i = 0; i < 5; ++i) step(0);
    }
}

} // namespace
