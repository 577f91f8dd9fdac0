// The enemies' weapons: the laser's cast, the bits' timing, the red ray's
// homing, bounces and push, and the blaster.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/objects/bloom.h"
#include "game/objects/fraction.h"
#include "game/objects/lockon.h"
#include "game/objects/weapons.h"
#include "tests/game/objects/targets.h"
#include "vek/glstate.h"

using namespace strivalon;
using test::Target;

namespace {

// A fragment-type solid with a life and a velocity.
class Weak : public test::Joined<HavePosition<IFraction>> {
public:
    Weak(const vek::vector4& at, float l) : life(l) {
        setPosition(at);
        setGroup(Solid::newGroup());
    }
    vek::ICollisionModel* getCollisionModel() override {
        model.set(getPosition(), 5.0f);
        return &model;
    }
    float getVolume() override { return 1.0f; }
    float getLife() override { return life; }
    vek::vector4* getVel() override { return &vel; }
    vek::vector4* getVelocity() override { return &vel; }
    void setVel(const vek::vector4& v) override { vel = v; }
    void setAccel(const vek::vector4&) override {}
    void onDamage(DamageMessage*) override { ++hits; }

    float life;
    int hits = 0;
    vek::vector4 vel{0, 0, 0, 0};
    vek::SimplePointCollisionModel model;
};

struct Weapons : ::testing::Test {
    void SetUp() override {
        saved = vek::viewState();
        vek::viewState().modelview = vek::matrix44();
        vek::viewState().projection = vek::orthoMatrix(-320, 320, -240, 240, -1000, 1000);
    }
    void TearDown() override { vek::viewState() = saved; }
    void run(int frames) {
        for (int i = 0; i < frames; ++i) game.update();
    }
    vek::ViewState saved;
    test::FakeGame game;
};

TEST_F(Weapons, LaserPiercesAtMostTwoWeakFragments) {
    struct Case {
        float lives[4];
        int hit[4];
        float length;
    } cases[] = {
        {{1, 1, 1, 1}, {1, 1, 1, 0}, 150},   // stops at the third
        {{1, 2, 1, 1}, {1, 1, 0, 0}, 100},   // a strong fragment blocks
        {{0.5f, 1, 0, 0}, {1, 1, 1, 0}, 150},
    };
    for (const Case& c : cases) {
        Weak* w[4];
        for (int i = 0; i < 4; ++i) w[i] = new Weak(vek::vector4(50.0f * (i + 1) + 2.0f, 0, 0), c.lives[i]);
        Laser* laser = new Laser(nullptr);
        run(30);   // length 300
        for (int i = 0; i < 4; ++i) EXPECT_EQ(w[i]->hits > 0, c.hit[i] == 1) << i;
        EXPECT_FLOAT_EQ(laser->length, c.length);
        EXPECT_GE(w[0]->hits, 24);   // once a frame since the beam reached it
        EXPECT_LE(w[0]->hits, 26);
        game.destroyAllObjects();
    }
}

TEST_F(Weapons, LaserSkipsItsOwnerAndItsGroupAndStopsAtASolid) {
    Target* owner = new Target(vek::vector4(0, 0, 0), 20);
    Target* part = new Target(vek::vector4(62, 0, 0), 10);
    part->setGroup(owner->getGroup());
    Target* wall = new Target(vek::vector4(122, 0, 0), 10);
    Target* behind = new Target(vek::vector4(172, 0, 0), 10);
    Laser* laser = new Laser(owner);
    run(30);
    EXPECT_EQ(laser->getGroup(), owner->getGroup());
    EXPECT_EQ(owner->hits, 0);
    EXPECT_EQ(part->hits, 0);
    EXPECT_GT(wall->hits, 0);
    EXPECT_EQ(wall->damageFrom.front(), owner);
    EXPECT_EQ(wall->collisions.front(), laser);
    EXPECT_FLOAT_EQ(wall->damage, 1.5f * static_cast<float>(wall->hits));
    EXPECT_EQ(behind->hits, 0);
    EXPECT_FLOAT_EQ(laser->length, 120.0f);   // blocked at the step that meets the wall
    EXPECT_EQ(laser->getPath().size(), 25u);
}

TEST_F(Weapons, LaserFadesOver40FramesOnceFinished) {
    for (int how = 0; how < 3; ++how) {
        Target* owner = new Target(vek::vector4(0, 500, 0), 1);
        Target* parent = new Target(vek::vector4(0, 0, 0), 1);
        Laser* laser = new Laser(owner);
        laser->setParent(parent);
        run(3);
        if (how == 0) laser->finish();
        if (how == 1) game.messenger()->kill(nullptr, owner);   // finished at the end of the frame
        if (how == 2) game.messenger()->destroy(nullptr, parent, 0);
        if (how != 0) run(1);
        int frames = 0;
        while (!laser->isDead() && frames < 100) {
            run(1);
            ++frames;
        }
        // the alpha runs from 1 to 0.2 over 40 frames and goes below 0.2 on the
        // 41st; a destroyed parent finishes the beam in the frame that fades first
        EXPECT_EQ(frames, how == 2 ? 40 : 41) << how;
        game.destroyAllObjects();
    }
}

// A laser joins the blue trail every frame it lives, as the ship's laser does.
TEST_F(Weapons, LaserJoinsTheBlueTrailEveryFrame) {
    BlueBlur::getInstance();   // there before the laser, as the ship's is
    Target* owner = new Target(vek::vector4(0, 500, 0), 1);
    Laser* laser = new Laser(owner);
    laser->setPosition(vek::vector4(0, 0, 0, 1));
    for (int i = 0; i < 3; ++i) {
        run(1);
        const std::vector<GameObject*>& m = BlueBlur::getInstance().getMembers();
        EXPECT_EQ(std::count(m.begin(), m.end(), laser), 1) << i;
    }
    game.destroyAllObjects();
}

TEST_F(Weapons, LaserBitFliesFiresAndFinishes) {
    Target* owner = new Target(vek::vector4(0, 500, 0), 1);
    LaserBit* bit = spawnLaserBit(vek::vector4(100, 0, 0), owner, vek::vector4(0, 0, 0), vek::vector4(0, 1, 0), 20);
    run(10);
    EXPECT_NEAR(bit->getPosition().x, 100.0f * std::sin(0.25f * 3.14159265f), 1e-3f);
    run(10);
    EXPECT_NEAR(bit->getPosition().x, 100.0f, 1e-3f);
    run(29);
    EXPECT_EQ(bit->getLaser(), nullptr);
    run(1);   // travel + 30
    Laser* laser = bit->getLaser();
    ASSERT_NE(laser, nullptr);
    EXPECT_FLOAT_EQ(laser->radius, 25.0f);
    EXPECT_FLOAT_EQ(laser->damage, 0.5f);
    run(2);   // the beam follows the bit's facing
    ASSERT_GE(laser->getPath().size(), 2u);
    EXPECT_NEAR(laser->getPath()[1].y - laser->getPath()[0].y, 25.0f, 1e-3f);
    run(77);  // travel + 109
    EXPECT_FALSE(laser->finished);
    run(1);
    EXPECT_TRUE(laser->finished);
    const int32_t laserSerial = laser->getSerial(), bitSerial = bit->getSerial();
    run(39);   // the bit finished it before its update: fading since that frame
    EXPECT_NE(liveBySerial(laserSerial), nullptr);
    EXPECT_NE(liveBySerial(bitSerial), nullptr);
    run(1);   // faded out; the bit goes after its laser
    EXPECT_EQ(liveBySerial(laserSerial), nullptr);
    run(1);
    EXPECT_EQ(liveBySerial(bitSerial), nullptr);
}

TEST_F(Weapons, RedRayHomesThenAccelerates) {
    Target* emitter = new Target(vek::vector4(0, 500, 0), 1);
    RedRay* ray = new RedRay(emitter);
    ray->setPosition(vek::vector4(100, 100, 0));
    ray->setVel(vek::vector4(5, 0, 0));
    run(1);
    // pulled towards player 0's stored position (the origin), then turned a little more
    EXPECT_LT(ray->getVel().y, 0.0f);
    run(59);
    const float s60 = ray->getVel().length();
    run(1);
    EXPECT_NEAR(ray->getVel().length() - s60, 0.05f, 1e-4f);
    run(1);
    EXPECT_NEAR(ray->getVel().length() - s60, 0.10f, 1e-4f);
}

TEST_F(Weapons, RedRayContacts) {
    Target* emitter = new Target(vek::vector4(0, 500, 0), 1);
    Target* ground = new Target(vek::vector4(0, 0, 0), 1, TYPE_SOLID | TYPE_GROUND);
    Target* fragment = new Target(vek::vector4(0, 0, 0), 1, TYPE_SOLID | TYPE_FRACTION);
    Target* player = new Target(vek::vector4(0, 0, 0), 1, TYPE_SOLID | TYPE_PLAYER);

    RedRay* ray = new RedRay(emitter);
    ray->setVel(vek::vector4(0, 0, 0));
    run(1);
    for (int i = 0; i < 4; ++i) {
        ray->setVel(vek::vector4(1, -2, 0));
        game.messenger()->collide(ground, ray, vek::vector4(), vek::vector4(0, 1, 0), 0);
        game.messenger()->collide(fragment, ray, vek::vector4(), vek::vector4(0, 1, 0), 0);   // ignored
        run(1);
        EXPECT_FALSE(ray->isDead()) << i;
        EXPECT_FLOAT_EQ(ray->getEnergy(), 4.0f - i);
    }
    game.messenger()->collide(ground, ray, vek::vector4(), vek::vector4(0, 1, 0), 0);
    run(1);
    EXPECT_TRUE(ray->isDead());
    EXPECT_TRUE(ray->isDestroyed());

    RedRay* bounce = new RedRay(emitter);
    bounce->setVel(vek::vector4(0, 0, 0));
    run(61);   // past the homing: the bounce shows as it is
    bounce->setVel(vek::vector4(1, -2, 0));
    game.messenger()->collide(ground, bounce, vek::vector4(), vek::vector4(0, 1, 0), 0);
    bounce->processMessages();   // the collision alone
    EXPECT_NEAR(bounce->getVel().x, 0.98f, 1e-5f);
    EXPECT_NEAR(bounce->getVel().y, 1.96f, 1e-5f);

    RedRay* hit = new RedRay(emitter);
    run(1);
    game.messenger()->collide(player, hit, vek::vector4(), vek::vector4(0, 1, 0), 0);
    run(1);
    EXPECT_TRUE(hit->isDead());
    run(1);   // the player reads its messages in its next update
    EXPECT_FLOAT_EQ(player->damage, 3.0f);
    EXPECT_EQ(player->damageFrom.front(), hit);
}

TEST_F(Weapons, RedRayPushedByAPlayerTakesANewGroup) {
    Target* emitter = new Target(vek::vector4(0, 500, 0), 1);
    Target* player = new Target(vek::vector4(0, -100, 0), 1, TYPE_SOLID | TYPE_PLAYER);
    Target* other = new Target(vek::vector4(0, -100, 0), 1);
    RedRay* ray = new RedRay(emitter);
    ray->setGroup(emitter->getGroup());
    run(1);
    game.messenger()->accel(other, ray, vek::vector4(1, 0, 0));
    run(1);
    EXPECT_EQ(ray->getGroup(), emitter->getGroup());
    EXPECT_EQ(ray->getPusher(), nullptr);
    const int32_t before = Solid::newGroup();
    game.messenger()->accel(player, ray, vek::vector4(1, 0, 0));
    run(1);
    EXPECT_EQ(ray->getGroup(), before + 1);
    EXPECT_EQ(ray->getPusher(), player);
    EXPECT_FALSE(ray->isDead());
    // the emitter's death takes the ray with it
    const int32_t serial = ray->getSerial();
    game.messenger()->kill(nullptr, emitter);
    run(2);
    EXPECT_EQ(liveBySerial(serial), nullptr);
}

TEST_F(Weapons, RedRayBitFansFifteenMirroredRays) {
    Target* owner = new Target(vek::vector4(0, 500, 0), 1);
    RedRayBit* bit = new RedRayBit(owner);
    bit->setPosition(vek::vector4(100, 0, 0));
    bit->destination = vek::vector4(100, 0, 0);
    auto rays = [this] {
        std::vector<RedRay*> r;
        for (GameObject* o : game.getObjects())
            if (auto* ray = dynamic_cast<RedRay*>(o)) r.push_back(ray);
        return r;
    };
    bit->fire();   // as it leaves the bit, before the rays' first update
    const std::vector<RedRay*> fan = rays();
    ASSERT_EQ(fan.size(), 15u);
    // away from the target (player 0 at the origin), alternately mirrored about the aim line
    const float expect[15] = {0, -10, 10, -20, 20, -30, 30, -40, 40, -50, 50, -60, 60, -70, 70};
    for (size_t i = 0; i < 15; ++i) {
        const vek::vector4 v = fan[i]->getVel();
        EXPECT_NEAR(v.length(), 15.0f, 1e-3f) << i;
        EXPECT_EQ(fan[i]->getGroup(), owner->getGroup());
        const float angle = std::atan2(v.y, v.x) * 180.0f / 3.14159265f;
        EXPECT_NEAR(angle, expect[i], 1e-2f) << i;
    }
    game.destroyAllObjects();

    owner = new Target(vek::vector4(0, 500, 0), 1);
    bit = new RedRayBit(owner);
    const int32_t serial = bit->getSerial();
    run(49);
    EXPECT_TRUE(rays().empty());
    run(1);   // travel + 30
    EXPECT_EQ(rays().size(), 15u);
    run(1);
    EXPECT_EQ(liveBySerial(serial), nullptr);
}

TEST_F(Weapons, BlasterAcceleratesHitsAndLeavesTheScreen) {
    Target* owner = new Target(vek::vector4(0, 500, 0), 1);
    Target* part = new Target(vek::vector4(20, 0, 0), 5);
    part->setGroup(owner->getGroup());
    Target* enemy = new Target(vek::vector4(10, 0, 0), 5, TYPE_SOLID | TYPE_ENEMY);
    Weak* fragment = new Weak(vek::vector4(0, 5, 0), 1);
    Blaster* b = new Blaster(vek::vector4(1, 0, 0), owner);
    run(1);
    EXPECT_FLOAT_EQ(b->getSpeed(), 0.02f);
    run(1);   // the enemy reads the first hit in its next update
    EXPECT_EQ(enemy->hits, 1);
    EXPECT_EQ(enemy->damageFrom.front(), owner);
    EXPECT_EQ(part->hits, 0);
    EXPECT_EQ(fragment->hits, 0);
    EXPECT_GT(fragment->vel.y, 0.0f);   // nudged along the contact normal
    run(8);
    EXPECT_NEAR(b->getSpeed(), 0.2f, 1e-5f);
    // x = 0.02 n (n + 1) / 2: past 340 (20 beyond the right edge) at frame 184
    int frame = 10;
    while (!b->isDead() && frame < 400) {
        run(1);
        ++frame;
    }
    EXPECT_NEAR(b->getPosition().x, 340.0f, 4.0f);
    EXPECT_GE(b->getPosition().x, 340.0f);
    EXPECT_FALSE(b->isDestroyed());

    Target* ground = new Target(vek::vector4(0, 0, 0), 5, TYPE_SOLID | TYPE_GROUND);
    Blaster* g = new Blaster(vek::vector4(1, 0, 0), nullptr);
    run(1);
    EXPECT_TRUE(g->isDestroyed());
    EXPECT_EQ(ground->hits, 0);
}

} // namespace
