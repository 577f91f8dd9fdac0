/*
 * Stands in for the graphics device, keeping what callers set or create so that tests can look at
 * it afterwards. FakeInstall registers a factory whose FakeD3D hands out devices that all share
 * the install's config and log. Tests steer refusals through the config, even after a device
 * exists, and read the results from the log or from the device itself. Draws from a vertex buffer
 * are captured with the state in force at that moment.
 */
#include "fake_device.h"

#include <cstring>

using namespace d3d9;

// Set by each successful CreateDevice and null when that device is gone.
FakeDevice* FakeD3D::last = nullptr;

namespace {

class FakeSurface : public Surface {
public:
  FakeSurface(SurfaceDesc d, std::vector<uint8_t> px) : desc(d), pixels(std::move(px)) {}
  Result GetDesc(SurfaceDesc& out) override {
    out = desc;
    return Result::Ok;
  }
  Result LockRect(LockedRect& out, uint32_t) override {
    out.pitch = int32_t(desc.width * bytesPerPixel(desc.format));
    out.bits = pixels.data();
    return Result::Ok;
  }
  Result UnlockRect() override { return Result::Ok; }
  SurfaceDesc desc;
  std::vector<uint8_t> pixels;
};

}  // namespace

// Only the texel's own bytes are copied into the zeroed value, so a 16-bit format leaves the upper
// half 0.
uint32_t FakeTexture::pixel(uint32_t x, uint32_t y) const {
  unsigned b = bytesPerPixel(f);
  uint32_t v = 0;
  std::memcpy(&v, &bits[(size_t(y) * w + x) * b], b);
  return v;
}

FakeInstall::FakeInstall() {
  FakeD3D::last = nullptr;
  setFactory([this] { return new FakeD3D(config, log); });
}
// The factory holds this, so it must be removed before config and log go away.
FakeInstall::~FakeInstall() { setFactory(nullptr); }

Result FakeD3D::CheckDeviceType(uint32_t, DevType, Format, Format back, bool) {
  return config.backBufferFormats.count(back) ? Result::Ok : Result::NotAvailable;
}

Result FakeD3D::CreateDevice(uint32_t, DevType type, Window*, uint32_t flags, PresentParams& p, Device** out) {
  // Logged before any refusal, so failed attempts are counted too: with failedCreates at 2, a
  // third try succeeds and creates holds three entries.
  log.creates.push_back({type, flags});
  *out = nullptr;
  if (config.failedCreates > 0) {
    --config.failedCreates;
    return Result::NotAvailable;
  }
  auto* d = new FakeDevice(config, log);
  d->params = p;
  last = d;
  *out = d;
  return Result::Ok;
}

FakeDevice::~FakeDevice() {
  // The check keeps an older device's destruction from hiding a newer one.
  if (FakeD3D::last == this) FakeD3D::last = nullptr;
}

Result FakeDevice::TestCooperativeLevel() {
  ++log.tests;
  if (config.lostTests > 0) {
    --config.lostTests;
    return Result::DeviceLost;
  }
  return Result::Ok;
}

Result FakeDevice::Reset(PresentParams& p) {
  ++log.resets;
  // A failed reset is counted but leaves the parameters and transforms as they were.
  if (config.resetResult == Result::Ok) {
    params = p;
    // a reset device forgets its transforms
    transforms.clear();
  }
  return config.resetResult;
}

Result FakeDevice::SetRenderState(RS s, uint32_t v) {
  ++log.renderSets[uint32_t(s)];
  rs[uint32_t(s)] = v;
  return Result::Ok;
}

Result FakeDevice::CreateTexture(uint32_t w, uint32_t h, uint32_t, uint32_t, Format f, Pool, Texture** out) {
  *out = nullptr;
  // A refused texture is not added to textures.
  if (config.refusedTextures.count(f)) return Result::NotAvailable;
  auto* t = new FakeTexture(w, h, f);
  textures.push_back(t);
  *out = t;
  return Result::Ok;
}

Result FakeDevice::CreateDepthStencilSurface(uint32_t w, uint32_t h, Format f, bool, Surface** out) {
  *out = new FakeSurface({f, w, h, Pool::Default, 0}, {});
  return Result::Ok;
}

Result FakeDevice::GetBackBuffer(Surface** out) {
  *out = new FakeSurface({config.backFormat, config.backWidth, config.backHeight, Pool::Default, 0}, config.backPixels);
  return Result::Ok;
}

Result FakeDevice::CreateVertexBuffer(uint32_t n, uint32_t, uint32_t f, Pool, VertexBuffer** out) {
  *out = nullptr;
  if (config.refuseVertexBuffers) return Result::NotAvailable;
  auto* vb = new FakeVertexBuffer(n, f);
  vertexBuffers.push_back(vb);
  *out = vb;
  return Result::Ok;
}

Result FakeDevice::DrawPrimitive(Primitive type, uint32_t start, uint32_t count) {
  if (!stream || type != Primitive::TriangleStrip) return Result::InvalidCall;
  // A strip of count triangles uses count + 2 vertices, so two triangles take four.
  const size_t from = size_t(start) * stride, n = size_t(count + 2) * stride;
  if (from + n > stream->bytes.size()) return Result::InvalidCall;
  // The vertices are copied, so refilling the buffer later does not change an earlier record.
  // States that were never set are recorded as 0.
  FakeDraw d{texture, fvf, {stream->bytes.begin() + from, stream->bytes.begin() + from + n},
             ss[{0, uint32_t(SS::MinFilter)}], ss[{0, uint32_t(SS::MagFilter)}], ss[{0, uint32_t(SS::AddressU)}],
             rs[uint32_t(RS::ScissorTestEnable)] != 0, scissorRect, transforms[uint32_t(TS::World)]};
  draws.push_back(std::move(d));
  return Result::Ok;
}
