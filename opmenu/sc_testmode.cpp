#include "opmenu/sc_testmode.h"

#include <cstdio>

namespace {
struct Vertex {
  float x, y, z, rhw;
  uint32_t diffuse;
};

void quad(d3d9::Device* dev, float x0, float y0, float x1, float y1, uint32_t c) {
  const Vertex v[4] = {{x0, y0, 0, 1, c}, {x1, y0, 0, 1, c}, {x0, y1, 0, 1, c}, {x1, y1, 0, 1, c}};
  dev->DrawPrimitiveUP(d3d9::Primitive::TriangleStrip, 2, v, sizeof(Vertex));
}
}  // namespace

bool SC_TestMode::Init() {
  std::fprintf(stderr, "VnQTestMode: test mode (the test switch returns to the game)\n");
  return true;
}

void SC_TestMode::Update(VnChangeSceneParam<int>& change) {
  ++frame_;
  if (Interface() && Interface()->IsTestSwitchPressed()) {
    change.fade->Setup(0, 0, 0, 16, 16);
    change.nextScene = -1;
  }
}

void SC_TestMode::Draw() {
  d3d9::Device* dev = Interface() ? Interface()->GetDevice() : nullptr;
  if (!dev) return;
  dev->SetFVF(d3d9::FvfXyzRhw | d3d9::FvfDiffuse);
  dev->SetTexture(0, nullptr);
  quad(dev, 0, 0, 640, 480, 0xFF101830);
  quad(dev, 40, 40, 600, 80, 0xFF3050A0);
  // A marker that moves once a second: the loop is alive.
  const float x = 40.0f + static_cast<float>((frame_ / 60) % 8) * 70.0f;
  quad(dev, x, 420, x + 60, 440, 0xFFC0C0C0);
}
