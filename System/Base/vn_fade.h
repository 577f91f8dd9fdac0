// The fade between scenes: a quad over the picture in one colour whose alpha
// rises to 255 (fade out) or falls to 0 (fade in) by a fixed step per frame.
#pragma once
#include <cstdint>

#include "platform/d3d9/d3d9.h"

class VnFadeCtrl {
public:
  enum State { FadingIn = 0, FadingOut = 1, Idle = 2 };

  VnFadeCtrl() = default;
  virtual ~VnFadeCtrl() { Release(); }
  VnFadeCtrl(const VnFadeCtrl&) = delete;
  VnFadeCtrl& operator=(const VnFadeCtrl&) = delete;

  // The overlay quad covers the base resolution's picture; false without a vertex buffer.
  bool Create(d3d9::Device* device, int resolution, int baseResolution);
  void Release();
  // Colour channels 0..1; lengths in frames (steps of 255 / length, integer division).
  void Setup(float r, float g, float b, int outFrames, int inFrames);
  void StartFadeOut();
  void StartFadeIn();
  // One frame of the fade; true while still fading.
  bool Step();
  void Draw();

  bool IsActive() const { return active_; }
  int GetState() const { return state_; }
  int GetAlpha() const { return alpha_; }
  int GetOutStep() const { return outStep_; }
  int GetInStep() const { return inStep_; }

private:
  struct Vertex {
    float x, y, z, rhw;
    uint32_t diffuse;
    float u, v;
  };
  uint32_t Colour() const;

  d3d9::Device* device_ = nullptr;
  d3d9::VertexBuffer* quad_ = nullptr;
  d3d9::Caps caps_;
  float width_ = 640, height_ = 480;
  bool active_ = false;
  int state_ = Idle;
  int alpha_ = 0;
  float r_ = 0, g_ = 0, b_ = 0;
  int outStep_ = 8, inStep_ = 8;
};

// Width and height of a resolution index: {640x480, 800x600, 1024x768}; others give 640x480.
void VnGetResolutionSize(int index, int& width, int& height);
