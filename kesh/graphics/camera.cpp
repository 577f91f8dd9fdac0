/*
 * Keeps the device's view and projection in step with a state the user owns. Create binds the
 * device and sets the default view, SetFuncState then files the state, and Update, called per
 * frame, rebuilds the matrices only when that state has changed. Release drops the filed state, so
 * it must be filed again after each Create.
 */
#include "kesh/graphics/camera.h"

#include <cstring>

#include "kesh/error.h"
#include "platform/d3d9/d3dx.h"

using namespace d3d9;

template <class S, class F>
bool KdxgCameraBase<S, F>::Create(KdxGraphics* graphics) {
  try {
    Release();
    if (!graphics || !graphics->IsValid()) throw new VornError<bool>(false);
    rebuild_ = false;
    // Must precede Init, whose SetDefaultView works out the view from this value.
    resolution_ = graphics->GetResolution2();
    if (!Init(graphics->GetDevice())) throw new VornError<bool>(false);
    graphics->SetRenderState(RS::ZWriteEnable, 0);
    graphics->SetRenderState(RS::ZFunc, CmpAlways);
    graphics->SetRenderState(RS::ZEnable, 0);
  } catch (VornError<bool>* e) {
    delete e;
    Release();
    return false;
  }
  return true;
}

template <class S, class F>
bool KdxgCameraBase<S, F>::Init(Device* device) {
  Release();
  if (!device) return false;
  device_ = device;
  func_ = std::make_unique<FuncRecord>();
  cached_ = std::make_unique<S>();
  SetDefaultView();
  return true;
}

template <class S, class F>
void KdxgCameraBase<S, F>::SetFuncState(const char* name, F* func) {
  if (!func_) return;
  func_->name = name ? name : "";
  func_->func = func;
  // Forces the next Update to build, even if the new state equals the cached one.
  rebuild_ = true;
}

template <class S, class F>
void KdxgCameraBase<S, F>::Update() {
  if (!func_ || !func_->func || !cached_) return;
  F* f = func_->func;
  // Runs before the comparison, so what the callback changes takes effect in the same Update.
  if (f->callback) f->callback(device_, &f->state, f->user);
  if (!rebuild_ && std::memcmp(&f->state, cached_.get(), sizeof(S)) == 0) return;
  BuildMatrices(f->state);
  *cached_ = f->state;
  rebuild_ = false;
}

template <class S, class F>
void KdxgCameraBase<S, F>::Release() {
  func_.reset();
  cached_.reset();
  device_ = nullptr;
  cameras_.clear();
  SetDefaultView();
}

template class KdxgCameraBase<KdxgCOStateType, KdxgCOFuncStateType>;

void KdxgCamera_Ortho::SetDefaultView() {
  if (!device_) return;
  uint32_t w, h;
  KdxgResolution(resolution_, w, h);
  // At 640 x 480 the view centres on (320, 240) and spans 0 to 640 and 0 to 480, which puts the
  // origin in the corner.
  const float cx = float(w >> 1), cy = float(h >> 1);
  device_->SetTransform(TS::View, matrixLookAtLH({cx, cy, -100.0f}, {cx, cy, 0.0f}, {0, 1, 0}));
  device_->SetTransform(TS::Projection, matrixOrthoLH(float(w), float(h), 1.0f, 1000.0f));
}

void KdxgCamera_Ortho::BuildMatrices(const KdxgCOStateType& s) {
  if (!device_) return;
  uint32_t w, h;
  KdxgResolution(resolution_, w, h);
  Vector3 up = vec3TransformCoord({0, 1, 0}, matrixRotationZ(s.angle * 0.017453292f));
  device_->SetTransform(TS::View, matrixLookAtLH({s.x, s.y, -100.0f}, {s.x, s.y, 0.0f}, up));
  // Zoom scales the visible area, not the sprites: 2 shows 1280 units across a 640 pixel screen,
  // so everything looks half as large.
  device_->SetTransform(TS::Projection, matrixOrthoLH(float(w) * s.zoom, float(h) * s.zoom, 1.0f, 1000.0f));
}
