#pragma once
// A play under Xvfb with a background drawn alone in the Game's view, the
// check of the standing GL state after each draw, and the light of a picture.
#include <string>

#include "game/stages/backgrounds/lit_background.h"
#include "game/stages/course_stage.h"
#include "tests/game/frame/screens/shots.h"
#include "tests/support/gl/standing_state.h"

namespace strivalon {
namespace stage1 {
extern BackgroundBase* background;
}
} // namespace strivalon

namespace screenstest {

class BackgroundScreens : public ShipScreens {
protected:
    void SetUp() override {
        installCourseStages();
        ShipScreens::SetUp();
    }

    // The background (or another object) drawn alone in the Game's view over black.
    void drawOnce(GameObject* bg, const std::string& what) {
        setStandingState();
        game->getCamera()->apply();
        vek::matrix44 mv, pr;
        glGetFloatv(GL_MODELVIEW_MATRIX, mv.data());
        glGetFloatv(GL_PROJECTION_MATRIX, pr.data());
        glErrors();
        bg->draw();
        EXPECT_EQ(standingStateFaults(mv, pr), "") << what;
    }
    // `frames` frames of the play, each with the background drawn.
    void run(BackgroundBase* bg, int frames, const std::string& what) {
        for (int n = 0; n < frames; ++n) {
            frame();
            game->waitParallelPhase();
            drawOnce(bg, what);
        }
    }
    vek::Bitmap shot(const std::string& name) {
        vek::Bitmap b = grabBackBuffer();
        b.save(std::string(STRIVALON_BINARY_DIR) + "/tests/screens_" + name + ".png");
        return b;
    }
};

struct Light {
    long lit = 0, blue = 0, total = 0;
};
inline Light lightOf(const vek::Bitmap& b) {
    Light l;
    for (uint32_t y = 0; y < b.getHeight(); ++y)
        for (uint32_t x = 0; x < b.getWidth(); ++x) {
            const vek::Pixel& p = b(x, y);
            l.lit += p.r + p.g + p.b > 30;
            l.blue += p.b;
            l.total += p.r + p.g + p.b;
        }
    return l;
}

// Pixels of `over` bluer than the same pixel of `base` by more than `by`.
inline long bluerPixels(const vek::Bitmap& base, const vek::Bitmap& over, int by) {
    long n = 0;
    for (uint32_t y = 0; y < base.getHeight() && y < over.getHeight(); ++y)
        for (uint32_t x = 0; x < base.getWidth() && x < over.getWidth(); ++x) n += over(x, y).b > base(x, y).b + by;
    return n;
}

inline int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

} // namespace screenstest
