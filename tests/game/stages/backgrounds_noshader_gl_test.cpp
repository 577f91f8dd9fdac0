// A stage background whose glow shader is missing (a resource tree without
// shader sources, "shader" switched on in a play): it says so once and keeps
// its lit pass. In a process of its own: the resource store keeps its
// shaders for the process.
#include "tests/game/stages/background_screens.h"

namespace screenstest {
namespace {

class NoShaderBackgroundScreens : public BackgroundScreens {
protected:
    NoShaderBackgroundScreens() { withoutShaders = true; }
};

TEST_F(NoShaderBackgroundScreens, WithoutItsShaderABackgroundSaysSoOnceAndKeepsItsLitPass) {
    ASSERT_NE(startPlay(), nullptr);
    auto* bg = static_cast<LitBlocksBackground*>(stage1::background);
    ASSERT_NE(bg, nullptr);
    for (int i = 0; i < 61; ++i) frame();
    app->getConfig()->shader = true;
    testing::internal::CaptureStderr();
    run(bg, 3, "no shaders");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(count(err, "stage background: no glow: "), 1) << err;
    EXPECT_FALSE(bg->hasGlow());
    EXPECT_GT(lightOf(grabBackBuffer()).lit, 640 * 480 / 50) << "the lit pass stays";
    app->getConfig()->shader = false;
}

} // namespace
} // namespace screenstest
