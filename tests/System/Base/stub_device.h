// A device that accepts everything and counts what the framework and the fade ask of it.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/d3d9/d3d9.h"

// Keeps the written vertices in an ordinary vector, so they can still be read after Unlock.
class StubVertexBuffer : public d3d9::VertexBuffer {
public:
  d3d9::Result Lock(uint32_t, uint32_t size, void** data, uint32_t) override {
    // The offset is ignored: the vector takes exactly the locked size and its start is handed out.
    // The pointer holds only until the next Lock, which may move the storage.
    bytes.resize(size);
    *data = bytes.data();
    return d3d9::Result::Ok;
  }
  d3d9::Result Unlock() override { return d3d9::Result::Ok; }
  std::vector<uint8_t> bytes;
};

class StubSurface : public d3d9::Surface {
public:
  d3d9::Result GetDesc(d3d9::SurfaceDesc& out) override {
    out = {};
    return d3d9::Result::Ok;
  }
  d3d9::Result LockRect(d3d9::LockedRect&, uint32_t) override { return d3d9::Result::Fail; }
  d3d9::Result UnlockRect() override { return d3d9::Result::Ok; }
};

// Setters drop their values and getters give fixed ones, so code that saves a state and restores
// it does not get back what it set. Clear, SetStreamSource and DrawPrimitive are the calls that
// leave a trace in the public fields.
class StubDevice : public d3d9::Device {
public:
  using R = d3d9::Result;
  R TestCooperativeLevel() override { return R::Ok; }
  R Reset(d3d9::PresentParams&) override { return R::Ok; }
  R GetDeviceCaps(d3d9::Caps& out) override {
    out = {};
    return R::Ok;
  }
  R BeginScene() override { return R::Ok; }
  R EndScene() override { return R::Ok; }
  R Present() override { return R::Ok; }
  R Clear(uint32_t, uint32_t argb, float, uint32_t) override {
    ++clears;
    lastClear = argb;
    return R::Ok;
  }
  R SetRenderState(d3d9::RS, uint32_t) override { return R::Ok; }
  R GetRenderState(d3d9::RS, uint32_t& v) override { return v = 0, R::Ok; }
  R SetSamplerState(uint32_t, d3d9::SS, uint32_t) override { return R::Ok; }
  R GetSamplerState(uint32_t, d3d9::SS, uint32_t& v) override { return v = 0, R::Ok; }
  R SetTextureStageState(uint32_t, d3d9::TSS, uint32_t) override { return R::Ok; }
  R GetTextureStageState(uint32_t, d3d9::TSS, uint32_t& v) override { return v = 0, R::Ok; }
  R SetTransform(d3d9::TS, const d3d9::Matrix&) override { return R::Ok; }
  R GetTransform(d3d9::TS, d3d9::Matrix& m) override { return m = d3d9::Matrix::identity(), R::Ok; }
  R SetMaterial(const d3d9::Material&) override { return R::Ok; }
  R SetLight(uint32_t, const d3d9::Light&) override { return R::Ok; }
  R LightEnable(uint32_t, bool) override { return R::Ok; }
  R SetScissorRect(const d3d9::Rect&) override { return R::Ok; }
  R GetViewport(d3d9::Viewport& v) override { return v = {0, 0, 640, 480, 0, 1}, R::Ok; }
  R SetFVF(uint32_t) override { return R::Ok; }
  R GetFVF(uint32_t& f) override { return f = 0, R::Ok; }
  R SetTexture(uint32_t, d3d9::Texture*) override { return R::Ok; }
  R CreateTexture(uint32_t, uint32_t, uint32_t, uint32_t, d3d9::Format, d3d9::Pool, d3d9::Texture**) override {
    return R::NotAvailable;
  }
  R SetPaletteEntries(uint32_t, const d3d9::PaletteEntry*) override { return R::Ok; }
  R SetCurrentTexturePalette(uint32_t) override { return R::Ok; }
  R GetCurrentTexturePalette(uint32_t& n) override { return n = 0, R::Ok; }
  R CreateDepthStencilSurface(uint32_t, uint32_t, d3d9::Format, bool, d3d9::Surface**) override {
    return R::NotAvailable;
  }
  R SetDepthStencilSurface(d3d9::Surface*) override { return R::Ok; }
  // Each call allocates a new surface and keeps no pointer to it, so letting go of it is up to the
  // caller.
  R GetBackBuffer(d3d9::Surface** out) override {
    *out = new StubSurface;
    return R::Ok;
  }
  void ShowCursor(bool) override {}
  R CreateVertexBuffer(uint32_t, uint32_t, uint32_t, d3d9::Pool, d3d9::VertexBuffer** out) override {
    // The refusal comes before out is written, so the caller's pointer keeps its old value.
    if (refuseBuffers) return R::OutOfMemory;
    *out = new StubVertexBuffer;
    return R::Ok;
  }
  R SetStreamSource(uint32_t, d3d9::VertexBuffer* vb, uint32_t, uint32_t) override {
    // The unchecked cast holds because CreateVertexBuffer makes nothing but StubVertexBuffer. The
    // pointer is borrowed, so the buffer must stay alive for the draws that follow.
    stream = static_cast<StubVertexBuffer*>(vb);
    return R::Ok;
  }
  // Byte 19 is the top byte of a little-endian 32-bit word at offset 16, hence the check for 20
  // bytes. With no stream or a shorter one the draw still counts, but lastAlpha stays as it was.
  R DrawPrimitive(d3d9::Primitive, uint32_t, uint32_t) override {
    ++draws;
    // The fade quad's alpha, as drawn.
    if (stream && stream->bytes.size() >= 20) lastAlpha = stream->bytes[19];
    return R::Ok;
  }
  R DrawPrimitiveUP(d3d9::Primitive, uint32_t, const void*, uint32_t) override { return R::Ok; }

  bool refuseBuffers = false;
  int clears = 0, draws = 0;
  uint32_t lastClear = 0;
  // -1 lies outside the byte range 0 to 255 and means that no draw has had an alpha to read yet.
  int lastAlpha = -1;
  StubVertexBuffer* stream = nullptr;
};
