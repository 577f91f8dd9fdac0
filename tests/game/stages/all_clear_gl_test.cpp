// The end scenes that open the all-clear window, in a play run by the App:
// the short course after stage 2, and the course's end after stage 5 with the
// play's time and score.
#include <chrono>
#include <functional>

#include "arcade/frontend/screens/scene_allclear.h"
#include "tests/game/stages/stage_screens.h"

namespace screenstest {
namespace {

// The stage's end scene first (scene ordinary + 2); `practice` chooses the
// short course, as its mode does.
template <StageBase* (*Make)(), int32_t EndScene, bool practice = false>
GameObject* endSceneOnly(int32_t position) {
    if (position != 1) return nullptr;
    if (practice) GetOperatorSettings()->course = 0;
    StageBase* s = Make();
    s->setSceneCount(EndScene);
    return s;
}

class AllClearScreens : public StageScreens {
protected:
    // The end scene's frame after whose update the window is first there (-1:
    // never); `before` runs ahead of each update with the scene's frame.
    int32_t windowFrame(const std::function<void(int32_t)>& before = nullptr) {
        StageBase* stage = static_cast<StageBase*>(game->getStageObject());
        for (int i = 0; i < 1500 && !stage->isDead(); ++i) {
            SceneBase* scene = stage->getCurrentScene();
            const int32_t f = scene ? scene->getSceneFrame() : -2;
            if (before) before(f);
            app->update();
            if (f == shotAt) {
                screenshot(shotName);
                EXPECT_GT(lightOf(grabBackBuffer()).lit, 640 * 480 / 100) << shotName;
            }
            if (SceneAllClear::GetInstance()) return f;
        }
        return -1;
    }
    int32_t shotAt = -1;
    std::string shotName;
};

TEST_F(AllClearScreens, TheShortCourseOpensTheWindowAfterStage2AtFrame660) {
    useStage(endSceneOnly<stage2::createStage, 4, true>);
    ASSERT_NE(startPlay(), nullptr);
    // The stage result on the way, its numbers counted up.
    shotAt = 450;
    shotName = "stage_result";
    EXPECT_EQ(windowFrame(), 660);
    ASSERT_NE(SceneAllClear::GetInstance(), nullptr);
    EXPECT_NE(SceneAllClear::GetInstance()->Request().form, SceneAllClear::kFormAllClear) << "the short course's form";
}

// 61.6 s of play when the window opens: 61 whole seconds.
TEST_F(AllClearScreens, TheCourseEndShowsThePlaysWholeSeconds) {
    useStage(endSceneOnly<stage5::createStage, 3>);
    ASSERT_NE(startPlay(), nullptr);
    EXPECT_EQ(windowFrame(
                          [](int32_t f) {
                              if (f != 660) return;
                              const double now = std::chrono::duration<double>(
                                                     std::chrono::high_resolution_clock::now().time_since_epoch())
                                                     .count();
                              playStartTime = now - 61.6;
                          }),
              660);
    SceneAllClear* w = SceneAllClear::GetInstance();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Request().form, SceneAllClear::kFormAllClear);
    EXPECT_EQ(w->Request().playSeconds, 61);
}

} // namespace
} // namespace screenstest
