#include <gtest/gtest.h>

#include <GL/glew.h>
#include <GL/glu.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "game/frame/draw/camera.h"
#include "game/frame/resource/resource.h"
#include "game/objects/damage.h"
#include "game/objects/fraction.h"
#include "game/objects/impact.h"
#include "game/objects/sparks.h"
#include "tests/game/objects/fakegame.h"
#include "tests/support/gl/gl_context.h"
#include "vek/bitmap.h"
#include "vek/glstate.h"
#include "vek/random.h"
#include "vek/texture.h"

using namespace strivalon;
using test::FakeGame;

namespace {

// The brightest channel of a pixel of the window (y up from the bottom).
int brightness(int x, int y) {
    unsigned char p[4] = {0, 0, 0, 0};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return std::max(p[0], std::max(p[1], p[2]));
}

// 640x480, looking at the origin: in perspective from (40, -30, eyeZ), or
// straight along z through a 320x240 box.
void lookAtCentre(bool perspective, double eyeZ) {
    glViewport(0, 0, 640, 480);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (perspective) gluPerspective(60.0, 640.0 / 480.0, 10.0, 10000.0);
    else glOrtho(-160, 160, -120, 120, -2000, 2000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    if (perspective) gluLookAt(40, -30, eyeZ, 0, 0, 0, 0, 1, 0);
}

// Sprites and fragment cubes drawn through their batches, without textures
// (no resource store): pixels appear where they are and nowhere else.
TEST(EffectsDraw, SpriteAndFragmentBatchesReachTheScreen) {
    std::string failure;
    if (!openGLWindow(failure)) GTEST_SKIP() << failure;
    FakeGame game;
    game.billboard = billboardMatrix(vek::vector4(0, 0, 1000), vek::vector4(0, 0, 0));
    glViewport(0, 0, 640, 480);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-320, 320, -240, 240, -2000, 2000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);

    spawnFlash(vek::vector4(-100, 0, 0), 16.0f);
    spawnRedRing(vek::vector4(100, 100, 0))->alpha = 1.0f;
    Fraction* f = TCache<Fraction>::getInstance().create();
    f->setPosition(vek::vector4(100, -100, 0));
    scrollAccel = vek::vector4(0, 0, 0, 0);
    f->setAccel(vek::vector4(0, 0, 0, 0));
    f->sync();   // the snapshot the drawer reads

    ParticleSet<Flash>::getCurrent()->draw();
    ParticleSet<RedRing>::getCurrent()->draw();   // size 0 until its first update: invisible
    BatchDrawer<Fraction>::getCurrent()->draw();
    glFinish();
    EXPECT_EQ(takeGLError(), 0u);

    EXPECT_GT(brightness(320 - 100, 240), 200);        // the flash, 32 x 32 around (-100, 0)
    EXPECT_GT(brightness(320 + 100, 240 - 100), 20);   // the lit cube
    EXPECT_EQ(brightness(320 + 100, 240 + 100), 0);
    EXPECT_EQ(brightness(320, 240), 0);
    EXPECT_EQ(brightness(320 - 100 + 20, 240), 0);     // outside the flash
}

// The fragment batch as indexed triangles gives the picture of its quads,
// pixel for pixel, with back faces culled as the game's view does: tumbling,
// glowing and overlapping cubes, cubes across and beyond the edges of the
// view, in the game's perspective and in an orthographic view, each from
// the front and turned to see other faces, sent whole and in parts; the
// caller's culling state is kept.
TEST(EffectsDraw, FragmentTrianglesDrawTheQuadsPicture) {
    std::string failure;
    if (!openGLWindow(failure)) GTEST_SKIP() << failure;
    FakeGame game;
    scrollAccel = vek::vector4(0, 0, 0, 0);
    std::vector<Fraction*> cubes;
    for (int i = 0; i < 60; ++i) {
        Fraction* f = TCache<Fraction>::getInstance().create();
        f->setPosition(vek::vector4(static_cast<float>((i % 10) * 22 - 100), static_cast<float>((i / 10) * 18 - 50),
                                    static_cast<float>(i % 3) * 9.0f));
        f->setAccel(vek::vector4(0, 0, 0, 0));
        f->setVel(vek::vector4(i % 4 == 0 ? 6.0f : 0.0f, 0, 0, 1));   // fast ones glow
        cubes.push_back(f);
    }
    // Along the sides of both views (x 160 / 200, y 120 / 150 at z 0), on
    // the near plane of the perspective (z 250) and behind its eye.
    const float edges[][3] = {{-230, 0, 0}, {-205, 10, 0}, {-200, -30, 4}, {-166, 40, 0}, {-160, -60, 0},
                              {158, 60, 0},  {165, 0, 0},   {172, -20, 0}, {203, 30, 0},  {226, -40, 0},
                              {0, 127, 0},   {30, -120, 0}, {-40, 156, 0}, {60, -150, 0}, {10, 180, 0},
                              {40, -30, 250}, {35, -25, 246}, {40, -30, 300}};
    for (const float* e : edges) {
        Fraction* f = TCache<Fraction>::getInstance().create();
        f->setPosition(vek::vector4(e[0], e[1], e[2]));
        f->setAccel(vek::vector4(0, 0, 0, 0));
        f->setVel(vek::vector4(0, 0, 0, 1));
        cubes.push_back(f);
    }
    for (int step = 0; step < 20; ++step)
        for (Fraction* f : cubes) {
            UpdateMessage u;
            f->onUpdate(&u);   // tumbles and heats up
        }
    for (Fraction* f : cubes) f->sync();
    Fraction::Drawer* drawer = static_cast<Fraction::Drawer*>(BatchDrawer<Fraction>::getCurrent());
    ASSERT_NE(drawer, nullptr);

    // Turns of the view about the origin: angle, axis.
    const float turns[][4] = {{0, 0, 0, 1}, {70, 1, 0.4f, 0}, {-140, 0.2f, 1, 0.3f}};
    auto picture = [](bool perspective, const float* turn, const std::function<void()>& draw) {
        lookAtCentre(perspective, 260);
        glRotatef(turn[0], turn[1], turn[2], turn[3]);
        const GLfloat light[4] = {1000, 2000, 1000, 1};
        glLightfv(GL_LIGHT0, GL_POSITION, light);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        glDisable(GL_CULL_FACE);
        draw();
        glDisable(GL_CULL_FACE);
        glFinish();
        std::vector<unsigned char> pixels(640 * 480 * 4);
        glReadPixels(0, 0, 640, 480, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    };
    for (bool perspective : {true, false})
        for (const float* turn : turns) {
            const std::vector<unsigned char> quads = picture(perspective, turn, [&] {
                std::vector<float> batch;
                drawer->buildBatch(batch);
                glEnable(GL_CULL_FACE);   // as kgui's view sets it
                glCullFace(GL_BACK);
                glFrontFace(GL_CCW);
                glShadeModel(GL_FLAT);
                glDisable(GL_BLEND);
                glEnable(GL_COLOR_MATERIAL);
                glColorMaterial(GL_FRONT, GL_EMISSION);
                glInterleavedArrays(GL_C4F_N3F_V3F, 0, batch.data());
                glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(batch.size() / 10));
                glDisable(GL_COLOR_MATERIAL);
                setEmission(vek::vector4(0.0f, 0.0f, 0.0f, 1.0f));
                glEnable(GL_BLEND);
                glShadeModel(GL_SMOOTH);
            });
            // In one part, and in parts of 7 cubes flushed one by one.
            for (size_t part : {size_t(4096), size_t(7)}) {
                drawer->partCubes = part;
                const std::vector<unsigned char> triangles = picture(perspective, turn, [&] {
                    drawer->draw();
                    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE)) << "the caller's culling state is kept";
                });
                EXPECT_EQ(takeGLError(), 0u);
                size_t lit = 0, differ = 0;
                for (size_t i = 0; i < quads.size(); i += 4) {
                    lit += quads[i] || quads[i + 1] || quads[i + 2];
                    differ += !std::equal(quads.begin() + i, quads.begin() + i + 4, triangles.begin() + i);
                }
                EXPECT_GT(lit, 10000u) << perspective << " " << turn[0] << " " << part;
                EXPECT_EQ(differ, 0u) << perspective << " " << turn[0] << " " << part;
            }
        }
}

// Explosion sprites cut to their atlas cells draw the picture of the whole
// quads: every frame of both explosion atlases and of a small atlas whose
// texels sit at its tiles' edges (what the neighbours' filtering reaches),
// magnified, turned, tilted and overlapping, in the game's perspective and
// in an orthographic view, under the particles' additive blend.
TEST(EffectsDraw, AtlasSpritesCutToTheirCellsDrawTheWholeQuadsPicture) {
    std::string failure;
    if (!openGLWindow(failure)) GTEST_SKIP() << failure;
    FakeGame game;
    const vek::vector4 eye(40, -30, 400);
    game.billboard = billboardMatrix(eye, vek::vector4(0, 0, 0));

    struct Atlas {
        vek::Bitmap bitmap;
        int columns, rows;
    };
    std::vector<Atlas> atlases(3);
    ASSERT_TRUE(atlases[0].bitmap.load(std::string(STRIVALON_BINARY_DIR) + "/game/resource/explode1.png"));
    atlases[0].columns = atlases[0].rows = 8;
    ASSERT_TRUE(atlases[1].bitmap.load(std::string(STRIVALON_BINARY_DIR) + "/game/resource/explode2.png"));
    atlases[1].columns = 16, atlases[1].rows = 8;
    // 4 x 4 tiles of 16 x 16: a few bright texels each, along the edges.
    Atlas& small = atlases[2];
    small.bitmap = vek::Bitmap(64, 64);
    small.columns = small.rows = 4;
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x) {
            const uint32_t tx = x % 16, ty = y % 16, tile = (y / 16) * 4 + x / 16;
            const bool lit = (tile % 3 == 0 && tx == 15 && ty > 4) || (tile % 3 == 1 && ty == 0 && tx < 9) ||
                             (tile % 5 == 2 && tx == 7 && ty == 8) || (tile == 5 && tx == 0 && ty == 15);
            small.bitmap(x, y) = vek::Pixel(200, 255, 120, lit ? 230 : 0);
        }

    auto sprites = [&](int columns, int rows, std::vector<CubeExplode*>& out) {
        out.clear();
        vek::Random random(7);
        auto next = [&] { return static_cast<float>(random.genReal()); };
        for (int i = 0; i < columns * rows; ++i) {
            CubeExplode* c = TCache<CubeExplode>::getInstance().create();
            c->setPosition(vek::vector4(next() * 300 - 150, next() * 220 - 110,
                                        next() * 100 - 50));
            c->setRotate(vek::vector4(360 * next(), i % 3 ? 0.0f : 35.0f, i % 4 ? 0.0f : 25.0f));
            const float size = 15 + 60 * next();
            c->setScale(vek::vector4(size, size, size));
            c->frame = static_cast<uint32_t>(i + 1);
            out.push_back(c);
        }
    };
    auto picture = [](bool perspective, const std::function<void()>& draw) {
        lookAtCentre(perspective, 400);
        glClearColor(0.1f, 0.05f, 0.2f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDisable(GL_LIGHTING);
        glDisable(GL_CULL_FACE);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        glDepthMask(GL_FALSE);
        glEnable(GL_TEXTURE_2D);
        draw();
        glDisable(GL_TEXTURE_2D);
        glDepthMask(GL_TRUE);
        glFinish();
        std::vector<unsigned char> pixels(640 * 480 * 4);
        glReadPixels(0, 0, 640, 480, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    };
    for (size_t a = 0; a < atlases.size(); ++a) {
        const AtlasCells cells = cutAtlas(atlases[a].bitmap, atlases[a].columns, atlases[a].rows);
        ASSERT_FALSE(cells.cells.empty());
        vek::Texture texture;
        ASSERT_TRUE(texture.create(atlases[a].bitmap));
        // The sprites of CubeExplode name their cell on an 8 x 8 grid; the
        // others' cells are set from their frames here.
        std::vector<CubeExplode*> explosions;
        sprites(atlases[a].columns, atlases[a].rows, explosions);
        std::vector<Sprite> records(explosions.size());
        std::vector<Sprite*> batch;
        for (size_t i = 0; i < explosions.size(); ++i) {
            explosions[i]->writeSprite(records[i]);
            if (a == 0) {
                EXPECT_EQ(records[i].cell, static_cast<int32_t>(i));
            }
            const int c = static_cast<int>(i) % atlases[a].columns, r = static_cast<int>(i) / atlases[a].columns;
            records[i].uMin = static_cast<float>(c) / atlases[a].columns;
            records[i].uMax = static_cast<float>(c + 1) / atlases[a].columns;
            records[i].vMin = static_cast<float>(r) / atlases[a].rows;
            records[i].vMax = static_cast<float>(r + 1) / atlases[a].rows;
            records[i].cell = static_cast<int32_t>(i);
            batch.push_back(&records[i]);
        }
        for (bool perspective : {true, false}) {
            const std::vector<unsigned char> whole = picture(perspective, [&] {
                texture.bind();
                drawSpriteBatch(batch);
            });
            const std::vector<unsigned char> cut = picture(perspective, [&] {
                texture.bind();
                drawSpriteBatch(batch, &cells);
            });
            EXPECT_EQ(takeGLError(), 0u);
            // The cut quad's corners lie on the whole quad's texture map, but
            // the rasteriser interpolates from other corners and rounds its
            // filter weights differently: a few pixels by at most 2, never by
            // a texel more or less (a missing margin shows at 3 to 100).
            size_t lit = 0, differ = 0;
            int worst = 0;
            for (size_t i = 0; i < whole.size(); i += 4) {
                lit += whole[i] > 30 || whole[i + 1] > 30 || whole[i + 2] > 60;
                differ += !std::equal(whole.begin() + i, whole.begin() + i + 4, cut.begin() + i);
                for (int k = 0; k < 4; ++k) worst = std::max(worst, std::abs(whole[i + k] - cut[i + k]));
            }
            EXPECT_GT(lit, 2000u) << a << " " << perspective;
            EXPECT_LE(worst, 2) << a << " " << perspective;
            EXPECT_LT(differ, lit / 100) << a << " " << perspective;
        }
    }
}

// White sprites on a modulated texture give the picture of the colour array
// bit for bit (over a picture, with some of them behind a nearer square, in
// both projections and both blends); the batch leaves the modulation and the
// colour array as it found them.
TEST(EffectsDraw, WhiteSpriteBatchesDrawTheModulatedPicture) {
    std::string failure;
    if (!openGLWindow(failure)) GTEST_SKIP() << failure;
    vek::Bitmap atlas;
    ASSERT_TRUE(atlas.load(std::string(STRIVALON_BINARY_DIR) + "/game/resource/explode1.png"));
    const AtlasCells cells = cutAtlas(atlas, 8, 8);
    vek::Texture texture;
    ASSERT_TRUE(texture.create(atlas));
    vek::Random random(5);
    auto next = [&] { return static_cast<float>(random.genReal()); };
    vek::Bitmap under(640, 480);
    for (uint32_t y = 0; y < 480; ++y)
        for (uint32_t x = 0; x < 640; ++x) {
            const uint32_t v = random.genInt();
            under(x, y) = vek::Pixel(v & 255, (v >> 8) & 255, (v >> 16) & 255, 255);
        }
    std::vector<Sprite> records(400);
    std::vector<Sprite*> batch;
    for (size_t i = 0; i < records.size(); ++i) {
        CubeExplode* c = TCache<CubeExplode>::getInstance().create();
        c->setPosition(vek::vector4(next() * 300 - 150, next() * 220 - 110, next() * 100 - 50));
        c->setRotate(vek::vector4(360 * next(), i % 3 ? 0.0f : 35.0f, 0.0f));
        const float size = 10 + 50 * next();
        c->setScale(vek::vector4(size, size, size));
        c->frame = static_cast<uint32_t>(1 + i % 64);
        c->writeSprite(records[i]);
        batch.push_back(&records[i]);
    }
    auto picture = [&](bool perspective, GLenum blendDst, const std::function<void()>& draw) {
        lookAtCentre(perspective, 400);
        glClear(GL_DEPTH_BUFFER_BIT);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_LIGHTING);
        glWindowPos2i(0, 0);
        glDrawPixels(640, 480, GL_RGBA, GL_UNSIGNED_BYTE, under.row(0));
        // A square in front of the middle: the sprites behind it fail the depth test.
        glEnable(GL_DEPTH_TEST);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glBegin(GL_QUADS);
        glVertex3f(-60, -60, 10);
        glVertex3f(60, -60, 10);
        glVertex3f(60, 60, 10);
        glVertex3f(-60, 60, 10);
        glEnd();
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, blendDst);
        glDepthMask(GL_FALSE);
        glEnable(GL_TEXTURE_2D);
        texture.bind();
        draw();
        texture.unbind();
        glDisable(GL_TEXTURE_2D);
        glDepthMask(GL_TRUE);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glFinish();
        std::vector<unsigned char> pixels(640 * 480 * 4);
        glReadPixels(0, 0, 640, 480, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    };
    std::vector<SpriteVertex> quads;
    for (const Sprite* r : batch) buildCutSpriteQuad(quads, *r, cells);
    for (bool perspective : {true, false})
        for (GLenum blendDst : {GL_ONE, GL_ONE_MINUS_SRC_ALPHA}) {
            const std::vector<unsigned char> plain = picture(perspective, blendDst, [] {});
            const std::vector<unsigned char> modulated = picture(perspective, blendDst, [&] {
                glInterleavedArrays(GL_T2F_C4UB_V3F, 0, quads.data());
                glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(quads.size()));
            });
            GLint mode = 0;
            GLboolean colours = GL_FALSE;
            const std::vector<unsigned char> batched = picture(perspective, blendDst, [&] {
                drawSpriteBatch(batch, &cells);
                glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
                colours = glIsEnabled(GL_COLOR_ARRAY);
            });
            EXPECT_EQ(takeGLError(), 0u);
            EXPECT_FALSE(modulated == plain) << "the sprites show";
            EXPECT_TRUE(batched == modulated) << perspective << " " << blendDst;
            EXPECT_EQ(mode, GL_MODULATE);
            EXPECT_EQ(colours, GL_TRUE);
        }
}

// A picture of random pixels, alpha too.
vek::Bitmap noiseBitmap(vek::Random& random, uint32_t w, uint32_t h) {
    vek::Bitmap b(w, h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const uint32_t v = random.genInt();
            b(x, y) = vek::Pixel(v & 255, (v >> 8) & 255, (v >> 16) & 255, v >> 24);
        }
    return b;
}

// The picture under an effect laid in the 640x480 window, the copy of the
// front buffer bound for an effect blended onto it with `blendDst`.
void layUnder(const vek::Bitmap& under, vek::Texture& front, GLenum blendDst) {
    glViewport(0, 0, 640, 480);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glWindowPos2i(0, 0);
    glDrawPixels(640, 480, GL_RGBA, GL_UNSIGNED_BYTE, under.row(0));
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, blendDst);
    glEnable(GL_TEXTURE_2D);
    front.bind();
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

// The window's picture after the effect, the state laid by layUnder undone.
std::vector<unsigned char> readBack(vek::Texture& front) {
    front.unbind();
    glDisable(GL_TEXTURE_2D);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1, 1, 1, 1);
    glFinish();
    std::vector<unsigned char> pixels(640 * 480 * 4);
    glReadPixels(0, 0, 640, 480, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// The charged attack's ripple drawn without its quads transparent at every
// corner gives the whole grid's picture bit for bit, over a picture, under
// both blends of the play (over it and added); so does a screen quad of
// alpha 0 (the radial zoom's first ring) left out. A grid with nothing to
// show keeps no quad.
TEST(EffectsDraw, QuadsTransparentAtEveryCornerLeaveThePictureAsItIs) {
    std::string failure;
    if (!openGLWindow(failure)) GTEST_SKIP() << failure;
    vek::Random random(11);
    auto noise = [&](uint32_t w, uint32_t h) { return noiseBitmap(random, w, h); };
    vek::Texture front;   // the copy of the front buffer, a power of two
    ASSERT_TRUE(front.create(noise(1024, 512)));
    const vek::Bitmap under = noise(640, 480);
    auto picture = [&](GLenum blendDst, const std::function<void()>& draw) {
        layUnder(under, front, blendDst);
        {
            vek::ScreenMatrixSaver screen(640.0f, 480.0f);
            draw();
        }
        return readBack(front);
    };
    auto drawQuads = [](std::vector<RippleVertex>& quads) {
        if (quads.empty()) return;
        glInterleavedArrays(GL_T2F_C4UB_V3F, 0, quads.data());
        glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(quads.size()));
    };
    struct Ripple {
        vek::vector2 screen;
        vek::vector4 direction;
        float strength;
    };
    const Ripple ripples[] = {{vek::vector2(320, 240), vek::vector4(1, 0, 0, 0), 0.8f},
                              {vek::vector2(60, 420), vek::vector4(0.6f, 0.8f, 0, 0), 1.0f},
                              {vek::vector2(600, 30), vek::vector4(-1, -0.2f, 0, 0), 0.02f},
                              {vek::vector2(320, 240), vek::vector4(0, 1, 0, 0), 0.0f}};
    const std::vector<unsigned char> plain = picture(GL_ONE, [] {});
    for (GLenum blendDst : {GL_ONE_MINUS_SRC_ALPHA, GL_ONE}) {
        for (const Ripple& r : ripples) {
            std::vector<RippleVertex> grid, all, kept;
            buildRipple(grid, r.screen, r.direction, r.strength, 0.625f, 0.9375f);
            rippleQuads(grid, all, false);
            rippleQuads(grid, kept, true);
            EXPECT_EQ(all.size(), 31u * 23u * 4u);
            if (r.strength == 0.0f) {
                EXPECT_TRUE(kept.empty());
            } else {
                EXPECT_LT(kept.size(), all.size()) << r.strength;
            }
            const std::vector<unsigned char> whole = picture(blendDst, [&] { drawQuads(all); });
            const std::vector<unsigned char> cut = picture(blendDst, [&] { drawQuads(kept); });
            EXPECT_EQ(takeGLError(), 0u);
            EXPECT_TRUE(whole == cut) << blendDst << " " << r.strength;
            if (r.strength > 0.5f) {
                EXPECT_FALSE(whole == plain) << "the ripple shows";
            }
        }
        const std::vector<unsigned char> ring = picture(blendDst, [] {
            glColor4f(0.5f, 0.46f, 0.43f, 0.0f);
            drawScreenQuad(vek::vector2(0, 0), vek::vector2(1, 1), vek::vector2(-90, -90), vek::vector2(730, 570));
        });
        EXPECT_TRUE(ring == plain) << blendDst;
    }
}

// The radial zoom's rings in one draw give the picture of a screen quad
// each, bit for bit: over a picture, at the centre and towards the corners,
// bright and faint, with and without the first ring, on a copy of the
// window's size and on a power-of-two copy; the view's state is as before.
TEST(EffectsDraw, ZoomRingsInOneDrawGiveTheScreenQuadsPicture) {
    std::string failure;
    if (!openGLWindow(failure)) GTEST_SKIP() << failure;
    vek::Random random(5);
    auto noise = [&](uint32_t w, uint32_t h) { return noiseBitmap(random, w, h); };
    vek::Texture front;
    ASSERT_TRUE(front.create(noise(1024, 512)));
    const vek::Bitmap under = noise(640, 480);
    auto picture = [&](const std::function<void()>& draw) {
        layUnder(under, front, GL_ONE);
        draw();
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
        EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
        GLboolean mask = GL_FALSE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
        EXPECT_TRUE(mask);
        glDisable(GL_LIGHTING);
        return readBack(front);
    };
    struct Case {
        vek::vector2 screen, c0, c1;
        float a3;
        int first;
    };
    const vek::vector2 w0(0, 0), w1(640, 480), p0(0, -480.0f * 32.0f / 480.0f), p1(1024, 480);
    const Case cases[] = {{vek::vector2(320, 240), w0, w1, 1.0f, 1},   {vek::vector2(20, 460), w0, w1, 0.6f, 0},
                          {vek::vector2(630, 10), p0, p1, 0.05f, 1},   {vek::vector2(200, 300), p0, p1, 1.0f, 0},
                          {vek::vector2(-50, 600), w0, w1, 0.35f, 1}};
    const std::vector<unsigned char> plain = picture([] {
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_LIGHTING);
    });
    for (const Case& c : cases) {
        const vek::vector2 a((640.0f - c.screen.x) / 640.0f * 10.0f, (480.0f - c.screen.y) / 480.0f * 10.0f);
        const vek::vector2 b(10.0f - a.x, 10.0f - a.y);
        const std::vector<unsigned char> each = picture([&] {
            for (int k = c.first; k < 5; ++k) {
                const float n = static_cast<float>(9 - k);
                glColor4f(0.5f, 0.46f, 0.43f, 0.2f * static_cast<float>(k) * c.a3);
                drawScreenQuad(vek::vector2(0, 0), vek::vector2(1, 1), vek::vector2(c.c0.x - n * b.x, c.c0.y - n * b.y),
                               vek::vector2(c.c1.x + n * a.x, c.c1.y + n * a.y));
            }
        });
        const std::vector<unsigned char> one = picture([&] { drawZoomRings(c.c0, c.c1, a, b, c.a3, c.first); });
        EXPECT_EQ(takeGLError(), 0u);
        EXPECT_TRUE(one == each) << c.screen.x << " " << c.screen.y << " " << c.a3 << " " << c.first;
        if (c.a3 > 0.5f) {
            EXPECT_FALSE(one == plain) << "the rings show";
        }
    }
}

// Rings left out below half a step of the window's colour buffer change no
// pixel: each ring's alpha just under and just over its step, over a picture
// and on a white copy (where a ring over its step shows); a3 0 or less leaves
// all out.
TEST(EffectsDraw, ZoomRingsTooFaintToShowAreLeftOut) {
    std::string failure;
    if (!openGLWindow(failure)) GTEST_SKIP() << failure;
    GLint bits = 0;
    glGetIntegerv(GL_RED_BITS, &bits);
    ASSERT_EQ(bits, 8);
    vek::Random random(9);
    const vek::Bitmap under = noiseBitmap(random, 640, 480);
    vek::Bitmap white(640, 480);
    for (uint32_t y = 0; y < 480; ++y) std::fill(white.row(y), white.row(y) + 640, vek::Pixel(255, 255, 255, 255));
    vek::Texture front;
    ASSERT_TRUE(front.create(white));
    const vek::vector2 c0(0, 0), c1(640, 480), a(3, 7), b(7, 3);
    auto picture = [&](float a3, int first) {
        layUnder(under, front, GL_ONE);
        if (first < 5) drawZoomRings(c0, c1, a, b, a3, first);
        return readBack(front);
    };
    EXPECT_EQ(firstShownZoomRing(0.0f), 5);
    EXPECT_EQ(firstShownZoomRing(-0.3f), 5);
    EXPECT_EQ(firstShownZoomRing(1.0f), 1);
    for (int k = 1; k < 5; ++k) {
        const float edge = 0.5f / 255.0f / (0.2f * static_cast<float>(k));
        for (float a3 : {edge * 0.999f, edge * 1.001f}) {
            const int first = firstShownZoomRing(a3);
            EXPECT_EQ(first, a3 < edge ? k + 1 : k) << a3;
            const std::vector<unsigned char> all = picture(a3, 1);
            EXPECT_TRUE(picture(a3, first) == all) << k << " " << a3;
            if (first < 5) {
                EXPECT_FALSE(picture(a3, first + 1) == all) << "ring " << first << " shows at " << a3;
            }
        }
    }
    EXPECT_EQ(takeGLError(), 0u);
}

} // namespace
