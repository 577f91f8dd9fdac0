#pragma once
// A boss fight drawn by the App under Xvfb: frames stepped with the last of
// them drawn, and the probes of the life gauge.
#include "game/bosses/framework.h"
#include "tests/game/frame/screens/shots.h"

namespace screenstest {

class BossScreens : public ShipScreens {
protected:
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
    // White, filled to 80 % and no further.
    static void expectWhiteGaugeAt80(const vek::Bitmap& shot) {
        const Px p = at(shot, 300, 30);
        EXPECT_GT(p.r, 120);
        EXPECT_GT(p.g, 120);
        EXPECT_LT(at(shot, 56 + 550 * 8 / 10 + 20, 30).r, 100) << "no fill beyond the life";
    }

    // The core falls: the destroyed state drawn 260 frames on, and the boss
    // gone 200 frames later.
    void defeat(BossBase* boss, const std::string& shotName) {
        boss->getCore()->setLife(0.0f);
        run(260);
        ASSERT_TRUE(boss->inDestroyedState());
        screenshot(shotName);
        EXPECT_EQ(glErrors(), 0u);
        const int32_t serial = boss->getSerial();
        run(200);
        EXPECT_EQ(liveBySerial(serial), nullptr) << "gone after its kill";
    }

    Player* ship = nullptr;
};

} // namespace screenstest
