// The ship in a play, drawn by the App under Xvfb: the lock ring, direction
// line, charge outline and gauges; the damage vignette; with "shader" off
// and no shaders in the resource tree, no pass runs.
#include "arcade/frontend/screens/scene_gamesub.h"
#include "arcade/frontend/screens/screen_base.h"
#include "arcade/frontend/sprites/arcade_texture.h"
#include "game/objects/bloom.h"
#include "game/objects/impact.h"
#include "game/objects/inputcontroler.h"
#include "tests/game/frame/screens/shots.h"

namespace screenstest {
namespace {

TEST_F(ShipScreens, LockRingDirectionLineChargeOutlineGaugesAndDamageVignette) {
    Player* ship = startPlay();
    ASSERT_NE(ship, nullptr);
    auto* backdrop = new Backdrop;
    ship->setCharge(ship->getChargePerLevel() * 1.5f);   // level 1 and half way to 2
    ASSERT_EQ(ship->getChargeLevel(), 1);
    frame();
    game->waitParallelPhase();
    glErrors();
    screenshot("ship");
    const vek::Bitmap shot = grabBackBuffer();
    EXPECT_EQ(glErrors(), 0u) << "drawing the frame left a GL error";

    const vek::vector4 p = ship->getPosition();
    const vek::vector4& d = *ship->getDirection();
    ASSERT_GT(d.x, 0.99f) << "a play starts facing right";
    // The ring's points on the facing axis (radius 20) stay put while it
    // turns; it subtracts what lies behind it from its own colour.
    EXPECT_GE(darkest(shot, screen(offset(p, -40, 0))), 120) << "grey outside the ring";
    const struct {
        float grey;
        bool bright;
    } fields[] = {{0.0f, true}, {1.0f, false}};   // the dark play field, and a white one
    for (const auto& f : fields) {
        backdrop->grey = f.grey;
        if (f.bright) screenshot("lock_ring");   // draws the frame
        else app->draw();
        const vek::Bitmap b = grabBackBuffer();
        const vek::vector2 ring = screen(offset(p, -20, 0));
        if (f.bright) EXPECT_GE(brightest(b, ring), 215) << "visible on black";
        else EXPECT_LE(darkest(b, ring), 10) << "black on white";
        EXPECT_NEAR(darkest(b, screen(offset(p, -40, 0))), f.grey * 255.0f, 2) << f.grey;
    }
    backdrop->grey = 0.5f;
    // The direction line runs 100 ahead, white fading to blue.
    EXPECT_GT(bluest(shot, screen(offset(p, 50, 0))), 128 + 60);
    EXPECT_GT(bluest(shot, screen(offset(p, 85, 0))), 128 + 10);
    EXPECT_LT(bluest(shot, screen(offset(p, -60, 0))), 128 + 5) << "nothing behind the ship";
    // Level 1's outline: the flat rectangle 200 ahead, 60 to each side.
    EXPECT_GT(bluest(shot, screen(offset(p, 150, 60))), 128 + 8);
    EXPECT_GT(bluest(shot, screen(offset(p, 150, -60))), 128 + 8);
    EXPECT_LT(bluest(shot, screen(offset(p, 150, 30))), 128 + 5);
    // Gauges: the life bar in the invincible blue, the charge bar full in
    // level 1's colour with level 2's colour over its first half.
    const Px life = at(shot, 150, 461), full = at(shot, 190, 437), part = at(shot, 90, 437);
    EXPECT_GT(life.b, 200);
    EXPECT_LT(life.r, 90);
    EXPECT_NEAR(full.r, 51, 12);
    EXPECT_GT(full.b, 230);
    EXPECT_NEAR(part.r, 102, 12);
    EXPECT_NEAR(part.g, 25, 12);
    EXPECT_NEAR(part.b, 153, 12);

    // The cube glows white at the ship's place.
    const vek::vector2 c = screen(p);
    EXPECT_GT(at(shot, static_cast<int>(c.x), static_cast<int>(c.y)).r, 220);
    EXPECT_GT(at(shot, static_cast<int>(c.x), static_cast<int>(c.y)).g, 220);

    // The gauges fade with the HUD overlay.
    SceneGameSub::PlayPart* hud = SceneGameSub::PlayPart::Instance();
    ASSERT_NE(hud, nullptr);
    hud->hudAlpha = 0.0f;
    app->draw();
    const vek::Bitmap faded = grabBackBuffer();
    EXPECT_NEAR(at(faded, 150, 461).b, 128, 3) << "the grey shows through";
    EXPECT_NEAR(at(faded, 190, 437).r, 128, 3);
    hud->hudAlpha = 1.0f;

    // Hit while not invincible: the vignette reddens the screen about the ship.
    const Px cornerBefore = at(shot, 630, 20);
    ship->setInvincible(0);
    game->getThreadSpecificMethod()->damage(nullptr, ship, 5.0f, nullptr);
    ship->processMessages();
    ASSERT_NE(ship->getDamageFlash(), nullptr);
    EXPECT_FLOAT_EQ(ship->getDamageFlash()->intensity, 1.2f);
    app->draw();
    const vek::Bitmap hit = grabBackBuffer();
    const Px corner = at(hit, 630, 20);
    EXPECT_GT(corner.r, cornerBefore.r + 60);
    EXPECT_GT(corner.r, corner.b + 40);
    EXPECT_EQ(glErrors(), 0u);

    // With several players each ship has a plate: its name above its bars.
    game->waitParallelPhase();
    auto* second = new Player(1, "PLAYER2", RefPtr<IControler>(new InputControler(RefPtr<InputStream>(new InputStream()))));
    second->setPosition(offset(p, -150, -100));
    const vek::vector2 at2 = screen(second->getPosition());
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    second->drawNamePlate();
    const vek::Bitmap plate = grabBackBuffer();
    EXPECT_EQ(glErrors(), 0u);
    int lit = 0;
    for (int y = 8; y <= 26; ++y)
        for (int x = -30; x <= 60; ++x) lit += at(plate, static_cast<int>(at2.x) + x, static_cast<int>(at2.y) + y).r > 100;
    EXPECT_GT(lit, 40) << "the name's letters";
    EXPECT_EQ(sumAround(plate, vek::vector2(at2.x - 60, at2.y + 18), 3, &Px::r), 0) << "left of the name";
}

class NoShaderScreens : public ShipScreens {
protected:
    NoShaderScreens() { withoutShaders = true; }   // "shader" stays off
};

// The share of lit pixels in the screen box of a sheet's cell drawn at (x, y)
// of the 800 x 600 space: some for letters, nearly all for a solid block.
float litShare(const vek::Bitmap& shot, const char* sheet, const char* cell, float x, float y) {
    const ArcadeTexture* s = FindArcadeTexture(sheet);
    const int i = FindSpriteCell(cell, s);
    if (i < 0) return -1;
    const ArcadeCell& c = s->Cell(i);
    const int x0 = static_cast<int>((x - c.originX) * kArcadeScale), y0 = static_cast<int>((y - c.originY) * kArcadeScale);
    const int x1 = static_cast<int>((x - c.originX + c.width()) * kArcadeScale);
    const int y1 = static_cast<int>((y - c.originY + c.height()) * kArcadeScale);
    int lit = 0;
    for (int py = y0; py < y1; ++py)
        for (int px = x0; px < x1; ++px) {
            const Px p = at(shot, px, py);
            lit += std::max(p.r, std::max(p.g, p.b)) > 160;
        }
    return static_cast<float>(lit) / static_cast<float>(std::max(1, (x1 - x0) * (y1 - y0)));
}

// With "shader" off no pass reads a shader: a tree without them draws, and
// no trail shows. The App is the test program's second: the HUD's letters
// come from sheets loaded by the first one.
TEST_F(NoShaderScreens, NoPassRunsAndNoShaderIsRead) {
    TearDown();
    SetUp();
    Player* ship = startPlay();
    ASSERT_NE(ship, nullptr);
    ASSERT_FALSE(app->getConfig()->shader);
    flyUp(ship, 40);
    ASSERT_NE(BlueBlur::getCurrent(), nullptr);
    EXPECT_FALSE(BlueBlur::getCurrent()->hasBuffer());
    glErrors();
    screenshot("no_shader");
    const vek::Bitmap shot = grabBackBuffer();
    EXPECT_EQ(glErrors(), 0u);
    const vek::vector2 s = screen(ship->getPosition());
    EXPECT_LT(sumAround(shot, vek::vector2(s.x, s.y + 40), 2, &Px::b), 25 * 10) << "no trail";
    const struct {
        const char *sheet, *cell;
        float x, y;
    } texts[] = {{"05_playpart", "05_Strings_01", 16, 16},  // the score's caption
                 {"05_playpart", "05_num_02_0", 79, 16},    // its first digit
                 {"05_playpart", "05_Strings_02", 16, 520}, // the life gauge's caption
                 {"01_title", "01_string_04", 656, 560}};   // the coin overlay's credit caption
    for (const auto& t : texts) {
        const float share = litShare(shot, t.sheet, t.cell, t.x, t.y);
        EXPECT_GT(share, 0.005f) << t.cell << ": no letters";
        EXPECT_LT(share, 0.6f) << t.cell << ": a block, not letters";
    }
}

} // namespace
} // namespace screenstest
