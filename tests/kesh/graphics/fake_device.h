// A recording stand-in for the device layer, with the refusals tests need.
#pragma once
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "platform/d3d9/d3d9.h"

// What the fake should allow or refuse. Devices hold it by reference, so a change takes effect on
// the next call, even in the middle of a test.
struct FakeConfig {
  // CheckDeviceType looks only at the back buffer format; other combinations pass.
  std::set<d3d9::Format> backBufferFormats{d3d9::FmtA8R8G8B8, d3d9::FmtX8R8G8B8, d3d9::FmtR5G6B5};
  std::set<d3d9::Format> refusedTextures;  // CreateTexture fails for these
  int failedCreates = 0;                   // CreateDevice attempts that fail first
  int lostTests = 0;                       // TestCooperativeLevel reports a lost device this often
  d3d9::Result resetResult = d3d9::Result::Ok;
  d3d9::Caps caps;
  // back buffer for screenshots
  d3d9::Format backFormat = d3d9::FmtX8R8G8B8;
  uint32_t backWidth = 8, backHeight = 4;
  // Handed to the back buffer surface as it is, so a test that reads the surface must fill it to
  // match: the default 8x4 at four bytes a pixel needs 128 bytes.
  std::vector<uint8_t> backPixels;  // top-down rows, tightly packed
  // Read at each CreateVertexBuffer, so a test can start refusing after some buffers have been
  // made.
  bool refuseVertexBuffers = false;
};

// Kept outside the device, so the counts carry on when a device is destroyed and another is made.
struct FakeLog {
  std::vector<std::pair<d3d9::DevType, uint32_t>> creates;
  int tests = 0, resets = 0;
  // Counts each call that reaches the device, even one that repeats the current value, so a test
  // can tell whether a caller filtered out a needless set.
  std::map<uint32_t, int> renderSets;  // state -> number of real sets
  // Holds the caller's pointer, not the entries: compare it, but follow it only while the caller's
  // palette still exists.
  std::vector<std::pair<uint32_t, const d3d9::PaletteEntry*>> paletteSets;
};

// A texture with a single level in plain memory, tightly packed and zero at the start. Level
// numbers and lock flags are ignored.
class FakeTexture : public d3d9::Texture {
public:
  FakeTexture(uint32_t w, uint32_t h, d3d9::Format f) : w(w), h(h), f(f), bits(size_t(w) * h * d3d9::bytesPerPixel(f)) {}
  d3d9::Result GetLevelDesc(uint32_t, d3d9::SurfaceDesc& out) override {
    out = {f, w, h, d3d9::Pool::Managed, 0};
    return d3d9::Result::Ok;
  }
  // The rectangle is ignored too: bits points at texel (0, 0) even for a partial lock.
  d3d9::Result LockRect(uint32_t, d3d9::LockedRect& out, const d3d9::Rect*, uint32_t) override {
    out.pitch = int32_t(w * d3d9::bytesPerPixel(f));
    out.bits = bits.data();
    return d3d9::Result::Ok;
  }
  d3d9::Result UnlockRect(uint32_t) override { return d3d9::Result::Ok; }
  uint32_t pixel(uint32_t x, uint32_t y) const;  // as read from memory, little-endian
  uint32_t w, h;
  d3d9::Format f;
  std::vector<uint8_t> bits;
};

// A vertex buffer in plain memory. Writes through Lock land directly in bytes, so Unlock has
// nothing to do and tests can read the contents at any time.
class FakeVertexBuffer : public d3d9::VertexBuffer {
public:
  explicit FakeVertexBuffer(uint32_t n, uint32_t fvf) : bytes(n), fvf(fvf) {}
  d3d9::Result Lock(uint32_t offset, uint32_t size, void** data, uint32_t) override {
    // Comparing with what is left after offset avoids wrapping: for offset 4 and size 0xFFFFFFFF
    // the 32-bit sum would be 3 and would seem to fit.
    if (offset > bytes.size() || size > bytes.size() - offset) return d3d9::Result::InvalidCall;
    *data = bytes.data() + offset;
    return d3d9::Result::Ok;
  }
  d3d9::Result Unlock() override { return d3d9::Result::Ok; }
  std::vector<uint8_t> bytes;
  uint32_t fvf;
};

// One DrawPrimitive from a vertex buffer, with the state it drew in.
struct FakeDraw {
  // Kept to be compared with known textures; the record does not hold a reference.
  d3d9::Texture* texture;
  uint32_t fvf;
  std::vector<uint8_t> vertices;  // the strip's vertices
  uint32_t minFilter, magFilter, addressU;
  bool scissor;
  d3d9::Rect scissorRect;
  d3d9::Matrix world;
};

// Declared early because last and device() name the type before its definition.
class FakeDevice;

// Makes the devices. It only borrows the config and log, which must outlive it and each device it
// makes.
class FakeD3D : public d3d9::Direct3D {
public:
  FakeD3D(FakeConfig& c, FakeLog& l) : config(c), log(l) {}
  d3d9::Result CheckDeviceType(uint32_t, d3d9::DevType, d3d9::Format, d3d9::Format back, bool) override;
  d3d9::Result CreateDevice(uint32_t, d3d9::DevType type, d3d9::Window*, uint32_t flags, d3d9::PresentParams& p,
                            d3d9::Device** out) override;
  FakeConfig& config;
  FakeLog& log;
  static FakeDevice* last;  // the device made last
};

// Installs the fake as the device layer's factory for the test's lifetime.
struct FakeInstall {
  // Use one at a time: building another clears the last device and replaces the factory, and
  // destroying either removes the factory altogether.
  FakeInstall();
  ~FakeInstall();
  FakeConfig config;
  FakeLog log;
  // Null until a device has been created, and again once that device is destroyed.
  FakeDevice* device() const { return FakeD3D::last; }
};

// Setters store values in maps and getters read them back, so a test can check the state either
// through the interface or in the public fields. Calls that tests have no use for just report
// success.
class FakeDevice : public d3d9::Device {
public:
  FakeDevice(FakeConfig& c, FakeLog& l) : config(c), log(l) {}
  ~FakeDevice() override;
  d3d9::Result TestCooperativeLevel() override;
  d3d9::Result Reset(d3d9::PresentParams& p) override;
  d3d9::Result GetDeviceCaps(d3d9::Caps& out) override {
    out = config.caps;
    return d3d9::Result::Ok;
  }
  d3d9::Result BeginScene() override { return d3d9::Result::Ok; }
  d3d9::Result EndScene() override { return d3d9::Result::Ok; }
  d3d9::Result Present() override { return d3d9::Result::Ok; }
  // Only the colour is kept; the flags, depth and stencil arguments are dropped.
  d3d9::Result Clear(uint32_t, uint32_t argb, float, uint32_t) override {
    cleared = argb;
    return d3d9::Result::Ok;
  }
  d3d9::Result SetRenderState(d3d9::RS s, uint32_t v) override;
  d3d9::Result GetRenderState(d3d9::RS s, uint32_t& v) override {
    // A state that was never set reads as 0, not as the default a real device would give, and the
    // lookup adds it to the map.
    v = rs[uint32_t(s)];
    return d3d9::Result::Ok;
  }
  d3d9::Result SetSamplerState(uint32_t i, d3d9::SS s, uint32_t v) override {
    ss[{i, uint32_t(s)}] = v;
    return d3d9::Result::Ok;
  }
  d3d9::Result GetSamplerState(uint32_t i, d3d9::SS s, uint32_t& v) override {
    v = ss[{i, uint32_t(s)}];
    return d3d9::Result::Ok;
  }
  d3d9::Result SetTextureStageState(uint32_t i, d3d9::TSS s, uint32_t v) override {
    tss[{i, uint32_t(s)}] = v;
    return d3d9::Result::Ok;
  }
  d3d9::Result GetTextureStageState(uint32_t i, d3d9::TSS s, uint32_t& v) override {
    v = tss[{i, uint32_t(s)}];
    return d3d9::Result::Ok;
  }
  d3d9::Result SetTransform(d3d9::TS t, const d3d9::Matrix& m) override {
    transforms[uint32_t(t)] = m;
    return d3d9::Result::Ok;
  }
  d3d9::Result GetTransform(d3d9::TS t, d3d9::Matrix& m) override {
    // After a successful Reset this gives a default Matrix until the transform is set again.
    m = transforms[uint32_t(t)];
    return d3d9::Result::Ok;
  }
  d3d9::Result SetMaterial(const d3d9::Material&) override { return d3d9::Result::Ok; }
  d3d9::Result SetLight(uint32_t, const d3d9::Light&) override { return d3d9::Result::Ok; }
  d3d9::Result LightEnable(uint32_t, bool) override { return d3d9::Result::Ok; }
  d3d9::Result SetScissorRect(const d3d9::Rect& r) override {
    scissorRect = r;
    return d3d9::Result::Ok;
  }
  d3d9::Result GetViewport(d3d9::Viewport& v) override {
    // The size comes from the config, not from the parameters the device was created with.
    v = {0, 0, config.backWidth, config.backHeight, 0, 1};
    return d3d9::Result::Ok;
  }
  d3d9::Result SetFVF(uint32_t f) override {
    fvf = f;
    return d3d9::Result::Ok;
  }
  d3d9::Result GetFVF(uint32_t& f) override {
    f = fvf;
    return d3d9::Result::Ok;
  }
  d3d9::Result SetTexture(uint32_t i, d3d9::Texture* t) override {
    // Only stage 0 is tracked, the one DrawPrimitive records; other stages are accepted and
    // forgotten.
    if (i == 0) texture = t;
    return d3d9::Result::Ok;
  }
  d3d9::Result CreateTexture(uint32_t w, uint32_t h, uint32_t, uint32_t, d3d9::Format f, d3d9::Pool,
                             d3d9::Texture** out) override;
  d3d9::Result SetPaletteEntries(uint32_t n, const d3d9::PaletteEntry* e) override {
    log.paletteSets.push_back({n, e});
    return d3d9::Result::Ok;
  }
  d3d9::Result SetCurrentTexturePalette(uint32_t n) override {
    palette = n;
    return d3d9::Result::Ok;
  }
  d3d9::Result GetCurrentTexturePalette(uint32_t& n) override {
    n = palette;
    return d3d9::Result::Ok;
  }
  d3d9::Result CreateDepthStencilSurface(uint32_t, uint32_t, d3d9::Format, bool, d3d9::Surface** out) override;
  d3d9::Result SetDepthStencilSurface(d3d9::Surface*) override { return d3d9::Result::Ok; }
  d3d9::Result GetBackBuffer(d3d9::Surface** out) override;
  void ShowCursor(bool) override {}
  d3d9::Result CreateVertexBuffer(uint32_t n, uint32_t, uint32_t fvf, d3d9::Pool, d3d9::VertexBuffer** out) override;
  d3d9::Result SetStreamSource(uint32_t, d3d9::VertexBuffer* vb, uint32_t, uint32_t s) override {
    // The cast relies on buffers coming from this fake's CreateVertexBuffer. The offset is
    // ignored, and a null buffer makes DrawPrimitive fail until another is set.
    stream = static_cast<FakeVertexBuffer*>(vb);
    stride = s;
    return d3d9::Result::Ok;
  }
  d3d9::Result DrawPrimitive(d3d9::Primitive type, uint32_t start, uint32_t count) override;
  // Draws from caller memory succeed but leave no entry in draws.
  d3d9::Result DrawPrimitiveUP(d3d9::Primitive, uint32_t, const void*, uint32_t) override { return d3d9::Result::Ok; }

  // Shortcut for tests to read a texture stage state; one never set gives 0.
  uint32_t stage(uint32_t i, d3d9::TSS s) { return tss[{i, uint32_t(s)}]; }

  FakeConfig& config;
  FakeLog& log;
  std::map<uint32_t, uint32_t> rs;
  // Keyed by sampler or stage index first, then by state.
  std::map<std::pair<uint32_t, uint32_t>, uint32_t> ss, tss;
  std::map<uint32_t, d3d9::Matrix> transforms;
  uint32_t fvf = 0, palette = 0, cleared = 0;
  d3d9::Texture* texture = nullptr;
  FakeVertexBuffer* stream = nullptr;
  uint32_t stride = 0;
  d3d9::Rect scissorRect{};
  // Grows until a test clears it.
  std::vector<FakeDraw> draws;
  // Nothing removes an entry, so look into one only while its buffer is still held.
  std::vector<FakeVertexBuffer*> vertexBuffers;  // every buffer made (not owned)
  d3d9::PresentParams params;
  std::vector<FakeTexture*> textures;  // every texture made, in order (not owned)
};
