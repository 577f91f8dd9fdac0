/*
 * Shares one 640x480 window, graphics object and texture controller among a suite's tests, and
 * copies the back buffer out for pixel checks. Teardown goes in reverse order of creation, and the
 * pointers are cleared afterwards.
 */
#include "gl_fixture.h"

using namespace d3d9;

Window* KeshGLTest::window = nullptr;
KdxGraphics* KeshGLTest::g = nullptr;
KdxgTextureCtrl* KeshGLTest::textures = nullptr;

void KeshGLTest::SetUpTestSuite() {
  window = new Window("kesh test", 640, 480);
  g = new KdxGraphics;
  ASSERT_TRUE(g->Create({window, 0, 0, true}));
  ASSERT_TRUE(g->ChangeScreenMode(true));
  textures = new KdxgTextureCtrl;
  ASSERT_TRUE(textures->Create(g->GetDevice()));
  ASSERT_TRUE(g->SetTextureCtrl(textures));
}

void KeshGLTest::TearDownTestSuite() {
  delete textures;
  delete g;
  delete window;
  textures = nullptr, g = nullptr, window = nullptr;
}

std::vector<uint8_t> KeshGLTest::readBack() {
  Surface* s = nullptr;
  EXPECT_EQ(dev()->GetBackBuffer(&s), Result::Ok);
  // On failure a zeroed image of full size keeps the tests' pixel lookups in range.
  if (!s) return std::vector<uint8_t>(640 * 480 * 4);
  LockedRect lr;
  s->LockRect(lr, LockReadOnly);
  std::vector<uint8_t> px(static_cast<uint8_t*>(lr.bits), static_cast<uint8_t*>(lr.bits) + 640 * 480 * 4);
  s->UnlockRect();
  s->Release();
  return px;
}
