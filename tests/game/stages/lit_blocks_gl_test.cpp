#include <gtest/gtest.h>

#include <GL/glew.h>

#include <string>
#include <vector>

#include "game/objects/background_kit.h"
#include "game/stages/backgrounds/lit_background.h"
#include "tests/support/gl/gl_context.h"
#include "vek/glstate.h"
#include "vek/light.h"

using namespace strivalon;

namespace {

std::vector<unsigned char> screen() {
    std::vector<unsigned char> p(640 * 480 * 4);
    glReadPixels(0, 0, 640, 480, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    return p;
}

// The lit pass over black, as drawLitBlocks draws it or block by block with
// each block's own arrays and matrix saver.
template <class B>
std::vector<unsigned char> litPass(const std::vector<B>& blocks, bool byBlock) {
    glViewport(0, 0, 640, 480);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    vek::PerspectiveCamera camera;
    vek::Fog fog;
    vek::Material material;
    setBlocksView(camera, fog, material, vek::vector4(-500, 450, 400, 1), vek::vector4(0, 0, -500, 1), 1500);
    if (byBlock) {
        vek::ProjectionMatrixSaver projection;
        vek::ModelviewMatrixSaver modelview;
        camera.apply();
        fog.enable();
        material.apply();
        for (const B& b : blocks) b.draw();
        vek::Material().apply();
        fog.disable();
    } else {
        drawLitBlocks(camera, fog, material, blocks);
    }
    return screen();
}

// Sizes that repeat in runs and come back later, so the shared arrays are
// both kept and set again.
vek::vector4 sizeOf(int i) {
    static const vek::vector4 sizes[3] = {vek::vector4(150, 5, 50, 1), vek::vector4(50, 50, 50, 1),
                                          vek::vector4(20, 90, 35, 1)};
    return sizes[(i / 3) % 3];
}

} // namespace

// The blocks' lit pass draws the picture of each block drawn with its own
// arrays, bit for bit (slabs of one size as stage 1's, runs of other sizes,
// turned bobbing blocks), lit by a light as the play's and fogged; the
// model-view matrix comes back.
TEST(LitBlocks, LitBlocksDrawThePictureOfEachBlockDrawnAlone) {
    std::string failure;
    if (!openGLWindow(failure)) GTEST_SKIP() << failure;
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    vek::Light light;
    light.position = vek::vector4(0.3f, 1.0f, 0.6f, 0.0f);
    light.enable();

    std::vector<Block> blocks(150);
    for (int i = 0; i < 150; ++i) {
        blocks[i].position = vek::vector4(16.0f * i - 1200.0f, 7.0f * (i % 37) - 150.0f, -4.0f * (i % 53) - 400.0f, 1);
        blocks[i].build(sizeOf(i));
    }
    std::vector<BobbingBlock> bobbing(60);
    for (int i = 0; i < 60; ++i) {
        bobbing[i].position = vek::vector4(40.0f * i - 1200.0f, 11.0f * (i % 13) - 80.0f, -9.0f * (i % 17) - 300.0f, 1);
        bobbing[i].build(sizeOf(i));
        if (i % 2) bobbing[i].setDirection(vek::vector4(1.0f, 0.1f * (i % 7), -0.2f * (i % 5), 0));
    }

    vek::matrix44 before;
    glGetFloatv(GL_MODELVIEW_MATRIX, before.m);
    const std::vector<unsigned char> slabs = litPass(blocks, false);
    vek::matrix44 after;
    glGetFloatv(GL_MODELVIEW_MATRIX, after.m);
    EXPECT_EQ(std::vector<float>(before.m, before.m + 16), std::vector<float>(after.m, after.m + 16));
    size_t lit = 0;
    for (size_t i = 0; i < slabs.size(); i += 4) lit += slabs[i] + slabs[i + 1] + slabs[i + 2] > 30;
    EXPECT_GT(lit, 640u * 480u / 20u);
    EXPECT_TRUE(slabs == litPass(blocks, true));
    EXPECT_TRUE(litPass(bobbing, false) == litPass(bobbing, true));
    EXPECT_EQ(takeGLError(), 0u);

    light.disable();
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
}
