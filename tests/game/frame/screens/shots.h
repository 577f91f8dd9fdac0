// Shots of a play drawn by the App: a grey backdrop, pixel probes and a
// fixture that starts a play and flies its ship.
#pragma once
#include <algorithm>
#include <functional>

#include "game/frame/config/config.h"
#include "game/frame/draw/camera.h"
#include "game/objects/player.h"
#include "tests/game/frame/screens/fixture.h"
#include "tests/support/gl/grab.h"

namespace screenstest {

using namespace strivalon;

// Grey behind everything: the lock ring subtracts what lies behind it.
class Backdrop : public HavePosition<IEffect> {
public:
    Backdrop() { getGame()->addObject(this); }
    float getDrawPriority() override { return 0.5f; }
    void draw() override {
        glDisable(GL_TEXTURE_2D);
        glColor4f(grey, grey, grey, 1.0f);
        drawScreenQuad(vek::vector2(0, 0), vek::vector2(1, 1), vek::vector2(0, 0), vek::vector2(640, 480));
        glColor4f(1, 1, 1, 1);
    }
    float grey = 0.5f;
};

struct Px {
    int r, g, b;
};
inline Px at(const vek::Bitmap& b, int x, int y) {
    const vek::Pixel& p = b(std::clamp(x, 0, 639), std::clamp(y, 0, 479));
    return Px{p.r, p.g, p.b};
}
// The pixel within 3 pixels of a point that is best by `value`, compared by
// `better`; from `start` on.
template <class Value, class Better>
int bestAround(const vek::Bitmap& b, const vek::vector2& c, int start, Value value, Better better) {
    int best = start;
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx) {
            const int v = value(at(b, static_cast<int>(c.x) + dx, static_cast<int>(c.y) + dy));
            if (better(v, best)) best = v;
        }
    return best;
}
// The darkest (by its brightest channel), the brightest (by its darkest
// channel) and the bluest pixel near a point.
inline int darkest(const vek::Bitmap& b, const vek::vector2& c) {
    return bestAround(b, c, 255, [](Px p) { return std::max(p.r, std::max(p.g, p.b)); }, std::less<int>());
}
inline int brightest(const vek::Bitmap& b, const vek::vector2& c) {
    return bestAround(b, c, 0, [](Px p) { return std::min(p.r, std::min(p.g, p.b)); }, std::greater<int>());
}
inline int bluest(const vek::Bitmap& b, const vek::vector2& c) {
    return bestAround(b, c, 0, [](Px p) { return p.b; }, std::greater<int>());
}
// The sum of a channel over a square of side 2 r + 1.
inline long sumAround(const vek::Bitmap& b, const vek::vector2& c, int r, int Px::*channel) {
    long s = 0;
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) s += at(b, static_cast<int>(c.x) + dx, static_cast<int>(c.y) + dy).*channel;
    return s;
}

inline unsigned glErrors() {
    unsigned first = 0;
    for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError())
        if (!first) first = e;
    return first;
}

inline vek::vector4 offset(const vek::vector4& p, float dx, float dy) { return vek::vector4(p.x + dx, p.y + dy, p.z, 1.0f); }

class ShipScreens : public ScreensTest {
protected:
    // A play started with a credit; its ship after 30 frames.
    Player* startPlay() {
        GetCreditState()->AddCredits(1);
        pressStart();
        if (!framesUntil([] { return GamePanel::current() != nullptr; })) return nullptr;
        game = GamePanel::current()->getGame();
        for (int i = 0; i < 30; ++i) frame();
        game->waitParallelPhase();
        return dynamic_cast<Player*>(game->getPlayer(0));
    }
    // Moves the ship up by 4 a frame, drawing every frame.
    void flyUp(Player* ship, int frames) {
        for (int i = 0; i < frames; ++i) {
            game->waitParallelPhase();
            ship->setPosition(offset(ship->getPosition(), 0, 4));
            frame(true);
        }
        game->waitParallelPhase();
    }
    // Through the play's camera, as the draw projects.
    vek::vector2 screen(const vek::vector4& p) {
        game->getCamera()->apply();
        return projectToScreen(p);
    }

    Game* game = nullptr;
};

} // namespace screenstest
