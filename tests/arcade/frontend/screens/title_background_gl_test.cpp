// The title's 3D scene drawn by the title panel: its glow comes only with
// "shader" on and "simplebg" off, and adds light. Pictures:
// build/tests/screens_title_{lit,glow}.png.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "arcade/frontend/screens/title_background.h"
#include "game/frame/config/config.h"
#include "game/objects/background_kit.h"
#include "vek/glstate.h"
#include "tests/game/frame/screens/fixture.h"
#include "tests/support/gl/standing_state.h"

namespace screenstest {
namespace {

using namespace strivalon;

class TitleBackgroundGlTest : public ScreensTest {
protected:
    // Sum of the blue channel of the drawn picture.
    double blueOf(const std::string& name) {
        screenshot(name);
        vek::Bitmap b;
        b.load(std::string(STRIVALON_BINARY_DIR) + "/tests/screens_" + name + ".png");
        double sum = 0;
        for (uint32_t y = 0; y < b.getHeight(); ++y)
            for (uint32_t x = 0; x < b.getWidth(); ++x) sum += b(x, y).b;
        return sum;
    }
};

TEST_F(TitleBackgroundGlTest, GlowOnlyWithShaderOnAndSimpleBackgroundOff) {
    ASSERT_NE(TitlePanel::current(), nullptr);
    const title::Background* bg = TitlePanel::current()->getBackground();
    ASSERT_NE(bg, nullptr);
    IConfig* config = getApp()->getConfig();
    config->shader = false;
    for (int i = 0; i < 3; ++i) frame(true);
    EXPECT_FALSE(bg->hasGlow());
    config->shader = true;
    config->simplebg = true;
    for (int i = 0; i < 3; ++i) frame(true);
    EXPECT_FALSE(bg->hasGlow()) << "simplebg keeps the lit pass alone";
    const double lit = blueOf("title_lit");
    EXPECT_GT(lit, 640 * 480 * 4.0) << "the lit pass shows";

    testing::internal::CaptureStderr();
    config->simplebg = false;
    for (int i = 0; i < 30; ++i) frame(true);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(bg->hasGlow()) << err;
    EXPECT_EQ(err.find("no such uniform"), std::string::npos) << err;
    EXPECT_GT(blueOf("title_glow"), lit * 1.2) << "the glow adds blue light";
    config->shader = false;
}

// The back buffer's colours (alpha is not shown).
std::vector<unsigned char> readBack() {
    std::vector<unsigned char> px(640 * 480 * 4);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, 640, 480, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    for (size_t i = 3; i < px.size(); i += 4) px[i] = 0;
    return px;
}

// The dimmed lit pass is the lit pass under a black layer of alpha 1 - dim
// over every pixel; with the glow on the background leaves the layer to the
// screen.
TEST_F(TitleBackgroundGlTest, DimmedBlocksMatchABlackLayerOverThem) {
    ASSERT_NE(TitlePanel::current(), nullptr);
    kgui::Window& panel = *TitlePanel::current();
    std::unique_ptr<title::Background> bg(title::createBackground());
    ASSERT_NE(bg, nullptr);
    IConfig* config = getApp()->getConfig();
    config->shader = false;
    bg->setLitProgram(false);  // the blend's dimming (the program's: below)
    for (int i = 0; i < 3; ++i) bg->update();
    const auto read = readBack;
    EXPECT_FALSE(title::drawBackground3D(*bg, panel));
    {
        vek::ScreenMatrixSaver screen(1, 1);
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glColor4f(0, 0, 0, 0.2f);
        drawQuad(vek::vector2(0, 0), vek::vector2(1, 1));
        glColor4f(1, 1, 1, 1);
    }
    const std::vector<unsigned char> layered = read();
    EXPECT_TRUE(title::drawBackground3D(*bg, panel, 0.8f));
    const std::vector<unsigned char> dimmed = read();
    size_t lit = 0, differing = 0;
    for (size_t i = 0; i < dimmed.size(); ++i) {
        lit += dimmed[i] != 0;
        differing += dimmed[i] != layered[i];
    }
    EXPECT_GT(lit, 640u * 480u / 10) << "blocks were drawn";
    EXPECT_EQ(differing, 0u);

    config->shader = true;
    EXPECT_FALSE(title::drawBackground3D(*bg, panel, 0.8f)) << "the glow comes over the blocks";
    config->shader = false;
}

// Leaving out the blocks the view or the fog hides keeps the picture, pixel
// for pixel, wherever the camera stands on its round.
TEST_F(TitleBackgroundGlTest, LeavingOutHiddenBlocksKeepsThePicture) {
    ASSERT_NE(TitlePanel::current(), nullptr);
    kgui::Window& panel = *TitlePanel::current();
    std::unique_ptr<title::Background> bg(title::createBackground());
    ASSERT_NE(bg, nullptr);
    getApp()->getConfig()->shader = false;
    const auto read = readBack;
    int skipped = 0;
    for (int step = 0; step < 8; ++step) {
        for (int i = 0; i < 900; ++i) bg->update();  // 45 degrees of the round
        bg->setSkipping(false);
        title::drawBackground3D(*bg, panel, 0.8f);
        const std::vector<unsigned char> all = read();
        EXPECT_EQ(bg->skipped(), 0);
        bg->setSkipping(true);
        title::drawBackground3D(*bg, panel, 0.8f);
        skipped += bg->skipped();
        const std::vector<unsigned char> left = read();
        size_t differing = 0;
        for (size_t i = 0; i < all.size(); ++i) differing += all[i] != left[i];
        EXPECT_EQ(differing, 0u) << "step " << step << ", " << bg->skipped() << " left out";
    }
    EXPECT_GT(skipped, 8 * 20) << "blocks were left out";
}

// The blocks drawn from the one box buffer give the picture of their own
// arrays, pixel for pixel, dimmed or not, around the round.
TEST_F(TitleBackgroundGlTest, BoxBufferKeepsThePicture) {
    ASSERT_NE(TitlePanel::current(), nullptr);
    kgui::Window& panel = *TitlePanel::current();
    std::unique_ptr<title::Background> bg(title::createBackground());
    ASSERT_NE(bg, nullptr);
    getApp()->getConfig()->shader = false;
    for (const auto& b : bg->blocks())
        for (int i = 0; i < 24; ++i) {
            const BoxVertex &k = b.vertices[i], &f = bg->blocks()[0].vertices[i];
            ASSERT_TRUE(k.x == f.x && k.y == f.y && k.z == f.z && k.nx == f.nx && k.ny == f.ny && k.nz == f.nz);
        }
    for (int step = 0; step < 6; ++step) {
        for (int i = 0; i < 1200; ++i) bg->update();
        for (float dim : {1.0f, 0.8f}) {
            bg->setBoxBuffer(false);
            title::drawBackground3D(*bg, panel, dim);
            const std::vector<unsigned char> arrays = readBack();
            bg->setBoxBuffer(true);
            title::drawBackground3D(*bg, panel, dim);
            const std::vector<unsigned char> buffer = readBack();
            size_t lit = 0, differing = 0;
            for (size_t i = 0; i < arrays.size(); ++i) {
                lit += arrays[i] != 0;
                differing += arrays[i] != buffer[i];
            }
            EXPECT_GT(lit, 640u * 480u / 10) << "step " << step;
            EXPECT_EQ(differing, 0u) << "step " << step << ", dim " << dim;
        }
    }
}

// The blocks' matrices from the program's slots give the picture of the
// matrix calls, pixel for pixel, dimmed or not, around the round.
TEST_F(TitleBackgroundGlTest, SlottedMatricesKeepThePicture) {
    ASSERT_NE(TitlePanel::current(), nullptr);
    kgui::Window& panel = *TitlePanel::current();
    std::unique_ptr<title::Background> bg(title::createBackground());
    ASSERT_NE(bg, nullptr);
    getApp()->getConfig()->shader = false;
    for (int step = 0; step < 6; ++step) {
        for (int i = 0; i < 1200; ++i) bg->update();
        for (float dim : {1.0f, 0.8f}) {
            bg->setSlotted(false);
            title::drawBackground3D(*bg, panel, dim);
            const std::vector<unsigned char> calls = readBack();
            const int skipped = bg->skipped();
            bg->setSlotted(true);
            title::drawBackground3D(*bg, panel, dim);
            ASSERT_TRUE(bg->slotted());
            const std::vector<unsigned char> slots = readBack();
            EXPECT_EQ(bg->skipped(), skipped);
            size_t lit = 0, differing = 0;
            for (size_t i = 0; i < calls.size(); ++i) {
                lit += calls[i] != 0;
                differing += calls[i] != slots[i];
            }
            EXPECT_GT(lit, 640u * 480u / 10) << "step " << step;
            EXPECT_EQ(differing, 0u) << "step " << step << ", dim " << dim;
        }
    }
}

// The lit program against the fixed function, dimmed or not, around the
// round: the same pixels lit (same corners, same depths), the colours within
// a level or two. The program fogs and dims the corners' colours, which are
// then interpolated, where the fixed function fogs each pixel and dims it in
// the blend: across one face the fog changes by a few hundredths at most.
TEST_F(TitleBackgroundGlTest, LitProgramKeepsThePictureWithinTwoLevels) {
    ASSERT_NE(TitlePanel::current(), nullptr);
    kgui::Window& panel = *TitlePanel::current();
    std::unique_ptr<title::Background> bg(title::createBackground());
    ASSERT_NE(bg, nullptr);
    getApp()->getConfig()->shader = false;
    size_t pixels = 0, differing = 0;
    int worst = 0;
    for (int step = 0; step < 6; ++step) {
        for (int i = 0; i < 1200; ++i) bg->update();
        for (float dim : {1.0f, 0.8f}) {
            bg->setLitProgram(false);
            title::drawBackground3D(*bg, panel, dim);
            const std::vector<unsigned char> fixed = readBack();
            bg->setLitProgram(true);
            title::drawBackground3D(*bg, panel, dim);
            ASSERT_TRUE(bg->hasLitProgram());
            const std::vector<unsigned char> program = readBack();
            size_t lit = 0, shapes = 0;
            for (size_t i = 0; i < fixed.size(); i += 4) {
                const bool a = fixed[i] | fixed[i + 1] | fixed[i + 2], b = program[i] | program[i + 1] | program[i + 2];
                lit += a;
                int d = 0;
                for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(fixed[i + c] - program[i + c]));
                worst = std::max(worst, d);
                differing += d != 0;
                shapes += a != b && d > 2;
            }
            pixels += lit;
            EXPECT_GT(lit, 640u * 480u / 10) << "step " << step;
            EXPECT_EQ(shapes, 0u) << "step " << step << ", dim " << dim;
        }
    }
    EXPECT_LE(worst, 2);
    std::printf("lit program: %zu of %zu lit pixels differ, by at most %d\n", differing, pixels, worst);
}

TEST_F(TitleBackgroundGlTest, DrawsLeaveTheStandingStateWithAndWithoutGlow) {
    std::unique_ptr<title::Background> bg(title::createBackground());
    ASSERT_NE(bg, nullptr);
    IConfig* config = getApp()->getConfig();
    for (bool shader : {false, true}) {
        config->shader = shader;
        for (int i = 0; i < 3; ++i) {
            bg->update();
            setStandingState();
            vek::PerspectiveCamera().apply();
            vek::matrix44 mv, pr;
            glGetFloatv(GL_MODELVIEW_MATRIX, mv.data());
            glGetFloatv(GL_PROJECTION_MATRIX, pr.data());
            while (glGetError() != GL_NO_ERROR) {
            }
            bg->draw();
            EXPECT_EQ(standingStateFaults(mv, pr), "") << "shader " << shader << " frame " << i;
        }
        EXPECT_EQ(bg->hasGlow(), shader);
    }
    config->shader = false;
}

}  // namespace
}  // namespace screenstest
