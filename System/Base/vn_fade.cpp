/*
 * Covers or reveals the picture by blending one full-size quad over it. Create takes a device
 * reference and a vertex buffer, Setup sets colour and speed, and StartFadeOut or StartFadeIn sets
 * the starting alpha. After that the caller runs Step once per frame until it returns false, and
 * Draw after the scene, since the quad has to blend over finished pixels. Step and Draw share
 * alpha_ and active_; Draw does nothing while no fade is active.
 */
#include "System/Base/vn_fade.h"

#include <algorithm>

#include "kesh/error.h"

void VnGetResolutionSize(int index, int& width, int& height) {
  static const int sizes[3][2] = {{640, 480}, {800, 600}, {1024, 768}};
  if (index < 0 || index > 2) index = 0;
  width = sizes[index][0];
  height = sizes[index][1];
}

bool VnFadeCtrl::Create(d3d9::Device* device, int, int baseResolution) {
  Release();
  if (!device) return false;
  device_ = device;
  device_->AddRef();
  device_->GetDeviceCaps(caps_);
  int w, h;
  VnGetResolutionSize(baseResolution, w, h);
  width_ = static_cast<float>(w);
  height_ = static_cast<float>(h);
  const uint32_t fvf = d3d9::FvfXyzRhw | d3d9::FvfDiffuse | d3d9::FvfTex1;
  if (d3d9::failed(device_->CreateVertexBuffer(4 * sizeof(Vertex), 0, fvf, d3d9::Pool::Managed, &quad_))) {
    // Cleared so that Release skips the buffer and gives back just the device reference taken
    // above.
    quad_ = nullptr;
    Release();
    return false;
  }
  return true;
}

void VnFadeCtrl::Release() {
  KdxSafeRelease(quad_);
  KdxSafeRelease(device_);
  active_ = false;
  state_ = Idle;
}

void VnFadeCtrl::Setup(float r, float g, float b, int outFrames, int inFrames) {
  r_ = r, g_ = g, b_ = b;
  // The max keeps a length of 0 or less from dividing by zero. 30 frames give 255 / 30 = 8, and it
  // takes 32 steps of 8 to cover 255, so that fade lasts 32 steps.
  outStep_ = 255 / std::max(outFrames, 1);
  inStep_ = 255 / std::max(inFrames, 1);
}

void VnFadeCtrl::StartFadeOut() {
  state_ = FadingOut;
  active_ = true;
  alpha_ = 0;
}

void VnFadeCtrl::StartFadeIn() {
  state_ = FadingIn;
  active_ = true;
  alpha_ = 255;
}

bool VnFadeCtrl::Step() {
  bool ended = false;
  if (state_ == FadingIn) {
    alpha_ -= inStep_;
    if (alpha_ <= 0) {
      alpha_ = 0;
      ended = true;
    }
  } else if (state_ == FadingOut) {
    int sum = alpha_ + outStep_;
    alpha_ = std::min(sum, 255);
    // Tested on the unclamped sum: from 248 a step of 8 gives 256, so alpha_ is stored as 255 and
    // the fade ends.
    ended = sum > 254;
  }
  if (ended) {
    active_ = false;
    state_ = Idle;
  }
  // Read after the reset to Idle, so the step that reaches the end already returns false.
  return state_ == FadingIn || state_ == FadingOut;
}

uint32_t VnFadeCtrl::Colour() const {
  // Clamped, then rounded to nearest: 0.5 becomes 127.5 + 0.5 = 128.
  auto byte = [](float x) { return static_cast<uint32_t>(std::clamp(x, 0.0f, 1.0f) * 255.0f + 0.5f); };
  return static_cast<uint32_t>(alpha_) << 24 | byte(r_) << 16 | byte(g_) << 8 | byte(b_);
}

void VnFadeCtrl::Draw() {
  if (!active_ || !device_ || !quad_) return;
  const uint32_t c = Colour();
  const float w = width_, h = height_, t = 1.001f;
  const Vertex v[4] = {
      {0, 0, 0, 1, c, 0, 0}, {w, 0, 0, 1, c, t, 0}, {0, h, 0, 1, c, 0, t}, {w, h, 0, 1, c, t, t}};
  void* p = nullptr;
  if (d3d9::failed(quad_->Lock(0, sizeof v, &p, 0)) || !p) return;
  std::copy(reinterpret_cast<const uint8_t*>(v), reinterpret_cast<const uint8_t*>(v) + sizeof v,
            static_cast<uint8_t*>(p));
  quad_->Unlock();
  device_->SetFVF(d3d9::FvfXyzRhw | d3d9::FvfDiffuse | d3d9::FvfTex1);
  device_->SetRenderState(d3d9::RS::Lighting, 0);
  device_->SetRenderState(d3d9::RS::FogEnable, 0);
  device_->SetRenderState(d3d9::RS::AlphaBlendEnable, 1);
  device_->SetRenderState(d3d9::RS::SrcBlend, d3d9::BlendSrcAlpha);
  device_->SetRenderState(d3d9::RS::DestBlend, d3d9::BlendInvSrcAlpha);
  device_->Clear(d3d9::ClearZBuffer, 0, 1.0f, 0);
  device_->SetTexture(0, nullptr);
  device_->SetSamplerState(0, d3d9::SS::MagFilter, d3d9::FilterLinear);
  device_->SetSamplerState(0, d3d9::SS::MinFilter, d3d9::FilterLinear);
  device_->SetStreamSource(0, quad_, 0, sizeof(Vertex));
  device_->DrawPrimitive(d3d9::Primitive::TriangleStrip, 0, 2);
}
