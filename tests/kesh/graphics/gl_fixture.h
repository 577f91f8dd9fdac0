// One window, graphics object and texture controller for a GL test program,
// and the back buffer read back as pixels.
#pragma once
#include "kesh/graphics/graphics.h"
#include "kesh/graphics/texture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

class KeshGLTest : public ::testing::Test {
protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override { ASSERT_TRUE(g && g->IsValid()); }
  d3d9::Device* dev() { return g->GetDevice(); }
  // The 640x480 back buffer, top-down B,G,R,A.
  std::vector<uint8_t> readBack();
  static uint32_t rgb(const std::vector<uint8_t>& px, int x, int y) {
    const uint8_t* p = &px[(size_t(y) * 640 + x) * 4];
    return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
  }

  static d3d9::Window* window;
  static KdxGraphics* g;
  static KdxgTextureCtrl* textures;
};
