/*
 * Checks the calculations behind drawing and player handling without opening a window. Camera
 * tests compare positions and matrices with values worked out by hand; the projection test sets
 * the shared vek view state directly instead of asking GL for it. The player tests run
 * updatePlayerRecords once per simulated frame against small local types, and a host that logs
 * each call shows which events came and in what order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "game/frame/draw/camera.h"
#include "game/frame/draw/gamedraw.h"
#include "game/frame/play/players.h"
#include "game/objects/object.h"
#include "vek/glstate.h"

using namespace strivalon;

namespace {
// Looks straight down the z axis from 500 away, so position and target share x and y and must move
// together.
vek::PerspectiveCamera cameraAt(float x, float y)
{
    vek::PerspectiveCamera c;
    c.setPosition(vek::vector4(x, y, 500, 1));
    c.setTarget(vek::vector4(x, y, 0, 1));
    return c;
}
} // namespace

TEST(Camera, EasesTowardsThePlayersInsideTheRange)
{
    GameCamera gc;
    vek::PerspectiveCamera c = cameraAt(0, 0);
    // Range all zero: the camera never leaves the origin.
    for (int i = 0; i < 100; ++i) gc.update(c, {vek::vector4(300, -200, 0, 1)});
    EXPECT_EQ(c.getPosition().x, 0.0f);
    EXPECT_EQ(c.getPosition().y, 0.0f);

    // The arguments are the upper x and y, then the lower x and y.
    gc.setRange(1000, 1000, -1000, -1000);
    // One update covers a fortieth of the way: 100 / 40 = 2.5 and -20 / 40 = -0.5. The z of 7 has
    // no effect, as the camera keeps its distance.
    gc.update(c, {vek::vector4(100, -40, 0, 1), vek::vector4(100, 0, 7, 1)});   // average (100, -20)
    EXPECT_FLOAT_EQ(c.getPosition().x, 2.5f);
    EXPECT_FLOAT_EQ(c.getPosition().y, -0.5f);
    EXPECT_EQ(c.getPosition().z, 500.0f);
    EXPECT_FLOAT_EQ(c.getTarget().x, 2.5f);
    EXPECT_FLOAT_EQ(c.getTarget().y, -0.5f);
    EXPECT_EQ(c.getTarget().z, 0.0f);

    // A player beyond the range pulls the camera only to the range's edge.
    gc.setRange(300, 50, -300, -50);
    // Small steps close the gap gradually, hence the many updates and the tolerance in the checks.
    for (int i = 0; i < 2000; ++i) gc.update(c, {vek::vector4(5000, -5000, 0, 1)});
    EXPECT_NEAR(c.getPosition().x, 300.0f, 0.01f);
    EXPECT_NEAR(c.getPosition().y, -50.0f, 0.01f);

    // No players at all: no NaN.
    gc.update(c, {});
    EXPECT_FALSE(std::isnan(c.getPosition().x));
}

TEST(Camera, BillboardMatrixAxes)
{
    // The eye is on the positive z axis. The first axis points from the target to the eye, the
    // second is up and the third is at right angles to both.
    const vek::matrix44 m = billboardMatrix(vek::vector4(0, 0, 10, 1), vek::vector4(0, 0, 0, 1));
    const float want[16] = {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(m[i], want[i]) << i;

    // Looking straight down still gives an orthonormal frame.
    const vek::matrix44 d = billboardMatrix(vek::vector4(0, 10, 0, 1), vek::vector4(0, 0, 0, 1));
    // The axes start at elements 0, 4 and 8. Each must have length 1 and be at right angles to the
    // others.
    auto dot = [&](int a, int b) { return d[a] * d[b] + d[a + 1] * d[b + 1] + d[a + 2] * d[b + 2]; };
    for (int a : {0, 4, 8}) {
        EXPECT_NEAR(dot(a, a), 1.0f, 1e-5f) << a;
        for (int b : {0, 4, 8})
            if (a != b) {
                EXPECT_NEAR(dot(a, b), 0.0f, 1e-5f) << a << " " << b;
            }
    }
}

TEST(Camera, ProjectionToTheVirtualScreen)
{
    // Screen projection of 640 x 480 on a 1280 x 960 viewport: scaled back to 640 x 480.
    vek::viewState().projection = vek::orthoMatrix(0, 640, 480, 0, -1, 1);
    vek::viewState().modelview = vek::matrix44();
    // The viewport is shared by the whole program, so it is copied here and put back at the end of
    // the test.
    const GLint saved[4] = {vek::viewState().viewport[0], vek::viewState().viewport[1], vek::viewState().viewport[2],
                            vek::viewState().viewport[3]};
    GLint* vp = vek::viewState().viewport;
    vp[0] = 0, vp[1] = 0, vp[2] = 1280, vp[3] = 960;
    // x = 100 lands on pixel 200 of the 1280 wide viewport and is halved to 100 again.
    const vek::vector2 s = projectToScreen(vek::vector4(100, 50, 0, 1));
    EXPECT_NEAR(s.x, 100.0f, 1e-3f);
    EXPECT_NEAR(s.y, 50.0f, 1e-3f);
    struct Case {
        float x, y, margin;
        bool on;
    };
    // The margin widens the screen on each side, and its edge is already outside: with 10, x = -5
    // is on but -10 and 650 are off. With no margin, y = 490 is below the 480 rows.
    for (const Case& c : {Case{-5, 10, 10, true}, Case{-10, 10, 10, false}, Case{645, 470, 10, true},
                          Case{650, 470, 10, false}, Case{320, 490, 0, false}})
        EXPECT_EQ(isOnScreen(vek::vector2(c.margin, c.margin), vek::vector4(c.x, c.y, 0, 1)), c.on) << c.x << "," << c.y;
    std::copy(saved, saved + 4, vp);
}

TEST(HudGauge, ChainBarLengthAndShownScore)
{
    // 240 more frames add 25 pixels to the bar.
    EXPECT_FLOAT_EQ(chainGaugeRight(240), 37.0f);
    EXPECT_FLOAT_EQ(chainGaugeRight(480), 62.0f);
    // Sides round up to the next power of two, unless the second argument allows any size.
    EXPECT_EQ(FrameBuffer::textureSide(640, false), 1024);
    EXPECT_EQ(FrameBuffer::textureSide(480, false), 512);
    EXPECT_EQ(FrameBuffer::textureSide(10, false), 16);
    EXPECT_EQ(FrameBuffer::textureSide(640, true), 640);
}

namespace {

// Gives the sort a chosen priority. The position and matrix are there to satisfy the interface.
class Dummy : public GameObject {
public:
    explicit Dummy(float priority) : priority_(priority) {}
    float getDrawPriority() override { return priority_; }
    vek::vector4& getPosition() override { return position_; }
    vek::matrix44& getMatrix() override { return matrix_; }

private:
    float priority_;
    vek::vector4 position_;
    vek::matrix44 matrix_;
};

} // namespace

TEST(DrawOrder, PriorityThenSerial)
{
    Dummy a(10), b(1), c(10), d(5), e(1);
    // Objects of equal priority start in the wrong order, c before a and e before b. A stable sort
    // by priority alone would leave them so; the order of creation must decide.
    std::vector<GameObject*> list = {&c, &a, &e, &d, &b};
    sortForDraw(list);
    EXPECT_EQ(list, (std::vector<GameObject*>{&b, &e, &d, &a, &c}));
}

namespace {

struct Ship {
    vek::vector4 position;
    bool dead = false;
    vek::vector4 getPosition() const { return position; }
    void setPosition(const vek::vector4& p) { position = p; }
    bool isDead() const { return dead; }
};

// The player pointer is null while there is no ship, and the position outlives the ship so that
// the next one can start there.
struct Record {
    Ship* player = nullptr;
    vek::vector4 position;
    int32_t lives = 2;
    int32_t deadFrames = 0;
};

// Carries out spawning for real but merely logs the other events. It refers to the test's records,
// which must therefore outlive it.
class Host : public IPlayerHost {
public:
    explicit Host(std::vector<Record>& r) : records(r) {}
    void spawnPlayer(int i) override
    {
        log.push_back("spawn " + std::to_string(i));
        // The host owns each ship and keeps it until its own end, so a test may still hold a
        // pointer to a ship after the record has let go of it.
        spawnPlayerRecord(records[i], [&](Record&) { ships.emplace_back(new Ship); return ships.back().get(); });
    }
    void openContinuePanel() override { log.push_back("continue"); }
    void showGameOver() override { log.push_back("gameover"); }
    void returnToTitle() override { log.push_back("title"); }

    std::vector<Record>& records;
    std::vector<std::unique_ptr<Ship>> ships;
    std::vector<std::string> log;
};

} // namespace

TEST(Players, SinglePlayerContinuePanelOpensOnceAt150)
{
    std::vector<Record> records(1);
    Host host(records);
    host.spawnPlayer(0);
    Ship* ship = records[0].player;
    ship->position = vek::vector4(40, 30, 0, 1);
    updatePlayerRecords(records, host);
    EXPECT_EQ(records[0].position.x, 40.0f);
    EXPECT_EQ(livePlayer(records, 0), ship);

    ship->dead = true;
    // A dead ship doesn't count as live even before an update has cleared it from the record.
    EXPECT_EQ(livePlayer(records, 0), nullptr);
    // This update just clears the pointer. The frames counted below begin with the next one.
    updatePlayerRecords(records, host);   // the death is noticed
    EXPECT_EQ(records[0].player, nullptr);
    host.log.clear();
    // Runs far past frame 150 to show that the panel isn't opened a second time.
    for (int f = 1; f <= 400; ++f) {
        updatePlayerRecords(records, host);
        if (f == 149) {
            EXPECT_TRUE(host.log.empty());
        }
    }
    EXPECT_EQ(host.log, std::vector<std::string>{"continue"});

    // Continuing spawns at the last position.
    host.spawnPlayer(0);
    EXPECT_EQ(records[0].player->position.x, 40.0f);
    EXPECT_EQ(records[0].deadFrames, 0);
}

TEST(Players, SeveralPlayersRespawnWithLivesThenTheGameEnds)
{
    std::vector<Record> records(2);
    records[0].lives = 1;
    records[1].lives = 0;
    Host host(records);
    host.spawnPlayer(0);
    host.spawnPlayer(1);
    records[0].player->position = vek::vector4(-10, 20, 0, 1);
    records[0].player->dead = true;
    records[1].player->dead = true;
    host.log.clear();
    updatePlayerRecords(records, host);
    // Player 0 uses its last life and returns within these 120 updates. Player 1 has none, and
    // with another player still in the game nothing else is logged.
    for (int f = 1; f <= 120; ++f) updatePlayerRecords(records, host);
    EXPECT_EQ(host.log, std::vector<std::string>{"spawn 0"});
    ASSERT_NE(records[0].player, nullptr);
    EXPECT_EQ(records[0].player->position.y, 20.0f);
    EXPECT_EQ(records[0].lives, 0);
    EXPECT_EQ(records[1].player, nullptr);   // no lives: stays dead

    // The second ship is lost too: game over 150 frames later, title at 360.
    records[0].player->dead = true;
    host.log.clear();
    // Player 1 has been dead for over 120 updates by now, yet the wait for game over starts from
    // the loss of the last ship.
    updatePlayerRecords(records, host);
    std::vector<int> at;
    for (int f = 1; f <= 400; ++f) {
        const size_t before = host.log.size();
        updatePlayerRecords(records, host);
        // Notes the frame of each new log entry, so the test checks the timing as well as the
        // order.
        if (host.log.size() != before) at.push_back(f);
    }
    EXPECT_EQ(host.log, (std::vector<std::string>{"gameover", "title"}));
    EXPECT_EQ(at, (std::vector<int>{150, 360}));
}
