// The player's ship and its control types, headless over scripted input words.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "arcade/frontend/operator_settings.h"
#include "arcade/frontend/screens/scene_gamesub.h"
#include "game/frame/draw/camera.h"
#include "game/objects/bloom.h"
#include "game/objects/impact.h"
#include "game/objects/laser.h"
#include "game/objects/inputcontroler.h"
#include "game/objects/player.h"
#include "vek/glstate.h"
#include "tests/game/objects/fakegame.h"

namespace {

using namespace strivalon;

// A ship that writes down its actions.
class RecordingShip : public Player {
public:
    RecordingShip(RefPtr<IControler> c) : Player(0, "p1", c) {}
    void startLaser() override {
        if (!isFiring()) log += "L+";
        Player::startLaser();
    }
    void stopLaser() override { if (isFiring()) log += "L-"; Player::stopLaser(); }
    void lockOn() override { log += "K"; }
    void fireRays() override { log += "R"; }
    void releaseCharge() override { log += "C"; Player::releaseCharge(); }
    void move(const vek::vector4& d) override {
        if (logMoves) log += "M";
        Player::move(d);
    }
    void turnToward(const vek::vector4& t) override {
        if (logMoves) log += "T";
        Player::turnToward(t);
    }
    std::string log;
    bool logMoves = false;
};

uint16_t button(int n) { return static_cast<uint16_t>(1u << (n + 4)); }
uint16_t both(uint16_t a, uint16_t b) { return static_cast<uint16_t>(a | b); }

struct Fixture : ::testing::Test {
    void SetUp() override {
        // one unit a pixel, the origin in the middle of the 640x480 screen
        vek::ViewState& v = vek::viewState();
        saved_view = v;
        v.modelview = vek::matrix44();
        v.projection = vek::orthoMatrix(-320, 320, -240, 240, -1000, 1000);
        settings = GetOperatorSettings() ? GetOperatorSettings() : &LoadOperatorSettings();
        saved = *settings;
        stream = new InputStream();
    }
    void TearDown() override {
        *settings = saved;
        vek::viewState() = saved_view;
    }
    vek::ViewState saved_view;
    RecordingShip* makeShip() {
        ship = new RecordingShip(RefPtr<IControler>(new InputControler(stream)));
        return ship;
    }
    // One frame with this word.
    void frame(uint16_t word) {
        stream->push(word);
        stream->next();
        game.update();
    }
    test::FakeGame game;
    OperatorSettings* settings = nullptr;
    OperatorSettings saved;
    RefPtr<InputStream> stream;
    RecordingShip* ship = nullptr;
};

TEST_F(Fixture, MovesThreeAFrameAndSinksTowardThePlane) {
    makeShip();
    ship->setPosition(vek::vector4(0, 0, 10, 1));
    frame(kInputRight);
    EXPECT_FLOAT_EQ(ship->getPosition().x, 3.0f);
    EXPECT_FLOAT_EQ(ship->getPosition().z, 9.7f);
    frame(kInputUp | kInputLeft);
    EXPECT_FLOAT_EQ(ship->getPosition().x, 0.0f);
    EXPECT_FLOAT_EQ(ship->getPosition().y, 3.0f);
    frame(kInputDown);
    EXPECT_FLOAT_EQ(ship->getPosition().y, 0.0f);
    // past the screen's edge: pushed back by one step a frame
    ship->setPosition(vek::vector4(330, -250, 0, 1));
    frame(0);
    EXPECT_FLOAT_EQ(ship->getPosition().x, 327.0f);
    EXPECT_FLOAT_EQ(ship->getPosition().y, -247.0f);
}

TEST_F(Fixture, TurnsByItsStepTowardTheMovement) {
    settings->inputType = 1;   // button 2 held: turn toward the movement and stay
    settings->playerRotateSpeed = 6.0f;
    Player::lastDirection() = vek::vector4(1, 0, 0, 1);
    makeShip();
    frame(static_cast<uint16_t>(kInputUp | button(2)));
    const vek::vector4 d = *ship->getDirection();
    EXPECT_NEAR(d.x, std::cos(6.0 * 3.14159265 / 180), 1e-5);
    EXPECT_NEAR(d.y, std::sin(6.0 * 3.14159265 / 180), 1e-5);
    EXPECT_FLOAT_EQ(ship->getPosition().y, 0.0f) << "stays while turning";
    ship->faceToward(vek::vector4(0, -1, 0, 0));
    EXPECT_FLOAT_EQ(ship->getDirection()->y, -1.0f);
}

TEST_F(Fixture, TurnStepComesFromTheSettingOrTheReplay) {
    settings->playerRotateSpeed = 6.0f;
    settings->inputType = 0;
    EXPECT_FLOAT_EQ(makeShip()->turnStep, 6.0f);
    settings->inputType = 4;
    EXPECT_FLOAT_EQ(makeShip()->turnStep, 5.625f);
    settings->inputType = 0;
    game.replay = true;
    EXPECT_FLOAT_EQ(makeShip()->turnStep, 5.625f);
}

// Input words, one a frame, to the actions each control type makes of them.
TEST_F(Fixture, ControlTypesTurnWordsIntoActions) {
    const uint16_t b0 = button(0), b1 = button(1), b2 = button(2), b3 = button(3);
    struct Case {
        int type;
        std::vector<uint16_t> words;
        const char* actions;
    } cases[] = {
        {0, {b0, b0, 0}, "L+L-"},                       // fire, let go
        {0, {b1, b1, 0}, "KKR"},                        // lock on while held, rays on release
        {0, {b0, both(b0, b1), b1, 0}, "L+L-KKR"},           // locking stops the laser
        {0, {b3, b3, 0}, "C"},                          // charge on the press
        {1, {b1, both(b1, b0), both(b1, b0), 0}, "KKCKR"},        // L 1, F 0: the chord releases once
        {3, {b1, 0}, "L+L-"},                           // L 2, F 1
        {5, {b2, 0}, "L+L-"},                           // L 1, F 2
        {9, {0, b0, b0, 0}, "KRL+L-K"},                 // locks whenever not firing
        {13, {b0, both(b0, b1), 0}, "L+L-KCR"},               // fire held and lock pressed: charge
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type));
        settings->inputType = c.type;
        game.destroyAllObjects();
        stream = new InputStream();
        makeShip()->setCharge(ship->getChargePerLevel() + 1);   // level 1: a release does something
        for (uint16_t w : c.words) frame(w);
        EXPECT_EQ(ship->log, c.actions);
    }
}

// Types 9-12 move or turn (M, T) before their actions: five frames of the
// turn button with the lever right, then the fire button.
TEST_F(Fixture, TwoButtonTypesMoveBeforeTheirActions) {
    struct Case {
        int type, fire, turn;
        const char* actions;
    } cases[] = {
        {9, 0, 1, "MKMKMKMKTKMRL+"},
        {10, 0, 1, "MKMKMKMKTMKMRL+"},
        {11, 1, 0, "MKMKMKMKTKMRL+"},
        {12, 1, 0, "MKMKMKMKTMKMRL+"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type));
        settings->inputType = c.type;
        game.destroyAllObjects();
        stream = new InputStream();
        makeShip()->logMoves = true;
        for (int i = 0; i < 5; ++i) frame(both(kInputRight, button(c.turn)));
        frame(both(kInputRight, button(c.fire)));
        EXPECT_EQ(ship->log, c.actions);
    }
}

TEST_F(Fixture, ReplaysUseTypeZero) {
    EXPECT_EQ(controlTypeIndex(9, true), 0);
    EXPECT_EQ(controlTypeIndex(9, false), 9);
    EXPECT_EQ(controlTypeIndex(14, false), 0);
    EXPECT_EQ(controlTypeIndex(-1, false), 0);
}

TEST_F(Fixture, ButtonCountersAndChords) {
    makeShip();
    for (int i = 0; i < 10002; ++i) ship->countButton(0, true);
    EXPECT_EQ(ship->buttonCounter(0), 9999);
    for (int i = 0; i < 10002; ++i) ship->countButton(0, false);
    EXPECT_EQ(ship->buttonCounter(0), -9999);
    // pressed 4 frames apart: no chord; 3 apart: a chord
    for (int i = 0; i < 5; ++i) ship->countButton(1, true);
    ship->countButton(2, true);
    EXPECT_FALSE(ship->chord(1, 2)) << "4 frames apart";
    for (int i = 0; i < 3; ++i) ship->countButton(2, true);
    ship->countButton(3, true);
    EXPECT_TRUE(ship->chord(2, 3)) << "3 frames apart";
}

TEST_F(Fixture, InvincibilityDamageAndCharge) {
    makeShip();
    EXPECT_EQ(ship->getInvincible(), 300);
    const float life = ship->getLife();
    for (int i = 0; i < 300; ++i) frame(0);
    EXPECT_EQ(ship->getInvincible(), 0);
    // 90 accumulated within the decay: 120 invincible frames
    IThreadSpecificMethod* t = ship->getThreadSpecificMethod();
    t->damage(nullptr, ship, 50.0f, nullptr);
    t->damage(nullptr, ship, 45.0f, nullptr);
    ship->processMessages();
    EXPECT_EQ(ship->getInvincible(), 120);
    EXPECT_LT(ship->getLife(), life);
    const float hurt = ship->getLife();
    t->damage(nullptr, ship, 30.0f, nullptr);
    ship->processMessages();
    EXPECT_FLOAT_EQ(ship->getLife(), hurt) << "no damage while invincible";

    // several levels in one call, level 3 ignores more
    const float per = ship->getChargePerLevel();
    ship->setCharge(2.5f * per);
    EXPECT_EQ(ship->getChargeLevel(), 2);
    ship->setCharge(ship->getCharge() + 2 * per);
    EXPECT_EQ(ship->getChargeLevel(), 3);
    ship->setCharge(10 * per);
    EXPECT_EQ(ship->getChargeLevel(), 3);
    ship->releaseCharge();
    EXPECT_EQ(ship->getChargeLevel(), 0);
    EXPECT_EQ(ship->getLockCoolDown(), 5);
    // a continue: three levels' charge leave level 2 with a full bar
    ship->setContinueCount(1);
    EXPECT_EQ(ship->getChargeLevel(), 2);
    EXPECT_FLOAT_EQ(ship->getCharge(), per);
    EXPECT_FLOAT_EQ(ship->getLife(), ship->getMaxLife());
}

TEST_F(Fixture, ReplaysTakeNoDamageAndKeepTheBaseLife) {
    game.replay = true;
    settings->lifeInit = 1.5f;
    makeShip();
    EXPECT_FLOAT_EQ(ship->getMaxLife(), ship->getBaseMaxLife());
    ship->setInvincible(0);
    const float life = ship->getLife();
    ship->getThreadSpecificMethod()->damage(nullptr, ship, 50.0f, nullptr);
    ship->processMessages();
    EXPECT_FLOAT_EQ(ship->getLife(), life);
}

// The objects of a given type among the Game's, in serial order.
template <class T>
std::vector<T*> objectsOf(test::FakeGame& g) {
    std::vector<T*> out;
    for (GameObject* o : g.getObjects())
        if (T* t = dynamic_cast<T*>(o)) out.push_back(t);
    return out;
}

TEST_F(Fixture, TrailVignetteAndImpactsOfTheShip) {
    IPlayer* made = createShip(0, "p1", stream);
    auto* s = dynamic_cast<Player*>(made);
    ASSERT_NE(s, nullptr);
    // the trail exists before the ship, so it is cleared before the ship joins
    ASSERT_NE(BlueBlur::getCurrent(), nullptr);
    EXPECT_LT(BlueBlur::getCurrent()->getSerial(), s->getSerial());
    s->setPosition(vek::vector4(30, -20, 0, 1));
    frame(0);
    BlueBlur& trail = *BlueBlur::getCurrent();
    EXPECT_EQ(trail.getMembers(), std::vector<GameObject*>{s});
    const vek::vector2 f = projectToScreen(s->getPosition());
    EXPECT_FLOAT_EQ(trail.getFocus().x, f.x);
    EXPECT_FLOAT_EQ(trail.getFocus().y, f.y);
    frame(button(0));   // the laser starts and joins too
    ASSERT_NE(s->getLaser(), nullptr);
    EXPECT_EQ(trail.getMembers(), (std::vector<GameObject*>{s, s->getLaser()}));
    frame(0);

    // the ship shown here has its vignette: hits raise it by their size
    DamageFlash* flash = s->getDamageFlash();
    ASSERT_NE(flash, nullptr);
    for (int i = 0; i < 300; ++i) frame(0);
    IThreadSpecificMethod* t = s->getThreadSpecificMethod();
    const struct {
        float amount, intensity;
    } hits[] = {{1.0f, 0.5f}, {3.0f, 0.75f}, {3.5f, 1.2f}, {1.0f, 1.2f}};
    for (const auto& h : hits) {
        t->damage(nullptr, s, h.amount, nullptr);
        s->processMessages();
        EXPECT_FLOAT_EQ(flash->intensity, h.intensity) << h.amount;
    }
    frame(0);
    EXPECT_FLOAT_EQ(flash->intensity, 1.2f - 0.04f);

    // a charge release ripples along the heading
    s->setCharge(1.5f * s->getChargePerLevel());
    s->releaseCharge();
    const std::vector<DirectionalImpact*> ripples = objectsOf<DirectionalImpact>(game);
    ASSERT_EQ(ripples.size(), 1u);
    EXPECT_FLOAT_EQ(ripples[0]->getPosition().x, s->getPosition().x);
    EXPECT_FLOAT_EQ(ripples[0]->getPosition().y, s->getPosition().y);
    s->releaseCharge();   // level 0: nothing
    EXPECT_EQ(objectsOf<DirectionalImpact>(game).size(), 1u);

    // destroyed: a big impact where it was, the vignette goes with it
    const vek::vector4 at = s->getPosition();
    t->destroy(nullptr, s, 0);
    s->processMessages();
    const std::vector<BigImpact*> big = objectsOf<BigImpact>(game);
    ASSERT_EQ(big.size(), 1u);
    EXPECT_EQ(ImpactBase::getLastImpact(), big[0]);
    EXPECT_FLOAT_EQ(big[0]->getPosition().x, at.x);
    frame(0);
    EXPECT_TRUE(flash->isDead());
}

TEST_F(Fixture, ContinueAndReleaseDriveTheHudIndicators) {
    SceneGameSub::PlayPart hud;
    settings->lifeInit = 1.0f;
    settings->lifeGain = 0.25f;
    makeShip();
    SceneGameSub::Flash& charge = hud.flashes[0];
    SceneGameSub::Flash& life = hud.flashes[1];
    ship->setContinueCount(1);
    EXPECT_TRUE(charge.active);
    EXPECT_EQ(charge.length, charge.period * ((300 + charge.period - 1) / charge.period));
    EXPECT_TRUE(life.active) << "the maximum life grew";
    // once at the cap of 1.6 x base, a further continue blinks the charge only
    hud.EndFlash(0);
    hud.EndFlash(1);
    ship->setContinueCount(3);
    EXPECT_TRUE(charge.active);
    EXPECT_FALSE(life.active);
    EXPECT_FLOAT_EQ(ship->getMaxLife(), 1.6f * ship->getBaseMaxLife());
    // the release switches the charge indicator off
    ship->setCharge(3.0f * ship->getChargePerLevel());
    hud.Update();
    ship->releaseCharge();
    EXPECT_FALSE(charge.active);
    EXPECT_EQ(charge.value, 0.0f);
}

} // namespace
