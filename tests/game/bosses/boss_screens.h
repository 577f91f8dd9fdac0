#pragma once
// A boss fight drawn by the App under Xvfb: frames stepped with the last of
// them drawn, and the probes of the life gauge.
#include <functional>

#include "game/bosses/framework.h"
#include "game/frame/play/scrollstate.h"
#include "tests/game/frame/screens/shots.h"

namespace screenstest {

class BossScreens : public ShipScreens {
protected:
    // A play under way with its scroll at rest, for a boss to come into
    // (under ASSERT_NO_FATAL_FAILURE).
    void startBossPlay() {
        ship = startPlay();
        ASSERT_NE(ship, nullptr);
        setScroll(0.0f, 0.0f, 0.0f);
    }
    // The frame just drawn, saved as `name` and read back, with no GL error.
    vek::Bitmap shoot(const std::string& name) {
        screenshot(name);
        vek::Bitmap shot = grabBackBuffer();
        EXPECT_EQ(glErrors(), 0u) << name;
        return shot;
    }
    // n frames, the ship kept unhurt; the gauge's colour moves at each draw,
    // so the last 60 are drawn.
    void run(int n) {
        for (int i = 0; i < n; ++i) {
            ship->setInvincible(100);
            frame(i >= n - 60);
        }
        game->waitParallelPhase();
    }
    // The full gauge is blue while the core cannot be hurt.
    static void expectBlueGauge(const vek::Bitmap& shot) {
        const Px p = at(shot, 330, 30);
        EXPECT_GT(p.b, 150);
        EXPECT_GT(p.b, p.r + 60);
    }
    // The gauge's fill is white at x.
    static void expectWhiteGauge(const vek::Bitmap& shot, int x) {
        const Px p = at(shot, x, 30);
        EXPECT_GT(p.r, 120);
        EXPECT_GT(p.g, 120);
    }
    // White, filled to 80 % and no further.
    static void expectWhiteGaugeAt80(const vek::Bitmap& shot) {
        expectWhiteGauge(shot, 300);
        EXPECT_LT(at(shot, 56 + 550 * 8 / 10 + 20, 30).r, 100) << "no fill beyond the life";
    }

    // The core falls: the destroyed state drawn `burn` frames on (its picture
    // checked by `check` when given), and the boss gone `gone` frames later.
    void defeat(BossBase* boss, const std::string& shotName,
                const std::function<void(const vek::Bitmap&)>& check = nullptr, int burn = 260, int gone = 200) {
        boss->getCore()->setLife(0.0f);
        run(burn);
        ASSERT_TRUE(boss->inDestroyedState());
        screenshot(shotName);
        vek::Bitmap shot;
        if (check) shot = grabBackBuffer();
        EXPECT_EQ(glErrors(), 0u);
        if (check) check(shot);
        const int32_t serial = boss->getSerial();
        run(gone);
        EXPECT_EQ(liveBySerial(serial), nullptr) << "gone after its kill";
    }

    Player* ship = nullptr;
};

} // namespace screenstest
