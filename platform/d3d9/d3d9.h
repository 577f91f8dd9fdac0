// A Direct3D-9-style device: the calls the operator menu's library makes, with
// the device's conventions (row-vector left-handed matrices, clip z 0..1,
// colours as B,G,R,A bytes, pre-transformed vertices in pixels of the current
// target, texel row 0 at v = 0). The real one draws with OpenGL in the SDL
// window; tests put a recording stand-in behind setFactory.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>

namespace d3d9 {

enum class Result : int32_t { Ok = 0, Fail, InvalidCall, NotAvailable, OutOfMemory, DeviceLost, DeviceNotReset, DriverInternalError };
// Any value but Ok counts as a failure, DeviceLost and DeviceNotReset included.
inline bool failed(Result r) { return r != Result::Ok; }

enum Format : uint32_t {
  FmtUnknown = 0,
  FmtR8G8B8 = 20,
  FmtA8R8G8B8 = 21,
  FmtX8R8G8B8 = 22,
  FmtR5G6B5 = 23,
  FmtX1R5G5B5 = 24,
  FmtA1R5G5B5 = 25,
  FmtA4R4G4B4 = 26,
  FmtP8 = 41,
  FmtD16 = 80,
};
unsigned bytesPerPixel(Format f);  // 0 for an unknown format

// Vertex format bits; texture-set count in bits 8-11.
enum : uint32_t {
  FvfXyz = 0x002,
  FvfXyzRhw = 0x004,
  FvfDiffuse = 0x040,
  FvfSpecular = 0x080,
  FvfTex1 = 0x100,
  FvfTexCountMask = 0xF00,
};
// The count sits in its own nibble, so FvfTex1 (0x100) gives 1 and 0x200 would give 2.
inline unsigned fvfTexCount(uint32_t fvf) { return (fvf & FvfTexCountMask) >> 8; }
// Bytes of one tightly packed vertex: position, diffuse, specular, then 8 for each texture set.
// 0x144 (pre-transformed, diffuse, one set) gives 16 + 4 + 8 = 28.
unsigned fvfStride(uint32_t fvf);

enum class DevType : uint32_t { Hal = 1, Ref = 2 };
enum : uint32_t { CreateSoftwareVP = 0x20, CreateHardwareVP = 0x40, CreateMixedVP = 0x80, CreateMultithreaded = 0x04 };
enum : uint32_t { ClearTarget = 1, ClearZBuffer = 2, ClearStencil = 4 };
enum class Pool : uint32_t { Default = 0, Managed = 1, SystemMem = 2 };
enum : uint32_t { UsageRenderTarget = 1, UsageDynamic = 0x200, LockDiscard = 0x2000, LockReadOnly = 0x10 };
enum : uint32_t { TextureCapsSquareOnly = 0x20 };
enum class Primitive : uint32_t { PointList = 1, LineList = 2, LineStrip = 3, TriangleList = 4, TriangleStrip = 5, TriangleFan = 6 };
enum class SwapEffect : uint32_t { Discard = 1, Flip = 2, Copy = 3 };

// Numbered from 0 without gaps, so that a state indexes an array of Count entries directly. A new
// state has to go before Count, or the bounds checks against Count would refuse it.
enum class RS : uint32_t {
  // FogStart and FogEnd carry the bit pattern of a float in their 32-bit value, not a whole
  // number.
  ZEnable, ZWriteEnable, ZFunc, Lighting, FogEnable, FogStart, FogEnd, FogColor, FogTableMode, FogVertexMode,
  AlphaBlendEnable, BlendOp, SrcBlend, DestBlend, AlphaTestEnable, AlphaRef, AlphaFunc, DitherEnable,
  SpecularEnable, CullMode, Ambient, ScissorTestEnable, Count
};
enum class SS : uint32_t { MagFilter, MinFilter, MipFilter, AddressU, AddressV, BorderColor, Count };
enum class TSS : uint32_t { ColorOp, ColorArg1, ColorArg2, AlphaOp, AlphaArg1, AlphaArg2, Count };
// The order matters: the OpenGL device's draw reads its matrices by the plain indexes 0, 1 and 2.
enum class TS : uint32_t { World, View, Projection, Count };

enum : uint32_t { BlendZero = 1, BlendOne, BlendSrcColor, BlendInvSrcColor, BlendSrcAlpha, BlendInvSrcAlpha,
                  BlendDestAlpha, BlendInvDestAlpha, BlendDestColor, BlendInvDestColor };
enum : uint32_t { BlendOpAdd = 1, BlendOpSubtract, BlendOpRevSubtract, BlendOpMin, BlendOpMax };
enum : uint32_t { CullNone = 1, CullCW, CullCCW };
// Runs from 1 to 8 in this order because the OpenGL device uses the value as an index into its
// table of comparisons.
enum : uint32_t { CmpNever = 1, CmpLess, CmpEqual, CmpLessEqual, CmpGreater, CmpNotEqual, CmpGreaterEqual, CmpAlways };
enum : uint32_t { FogNone = 0, FogExp, FogExp2, FogLinear };
enum : uint32_t { FilterNone = 0, FilterPoint, FilterLinear };
enum : uint32_t { AddressWrap = 1, AddressMirror, AddressClamp, AddressBorder };
enum : uint32_t { OpDisable = 1, OpSelectArg1, OpSelectArg2, OpModulate, OpAdd };
enum : uint32_t { ArgDiffuse = 0, ArgCurrent = 1, ArgTexture = 2 };

struct Matrix {
  float m[4][4];
  static Matrix identity();
  Matrix operator*(const Matrix& o) const;  // row vectors: v * (A * B) = (v * A) * B
};
struct ColorValue { float r, g, b, a; };
struct Vector3 { float x, y, z; };
struct Material { ColorValue diffuse, ambient, specular, emissive; float power; };
struct Light { uint32_t type; ColorValue diffuse, specular, ambient; Vector3 position, direction; };
enum : uint32_t { LightPoint = 1, LightSpot, LightDirectional };
struct Rect { int32_t left, top, right, bottom; };
struct PaletteEntry { uint8_t red, green, blue, flags; };
struct SurfaceDesc { Format format = FmtUnknown; uint32_t width = 0, height = 0; Pool pool = Pool::Default; uint32_t usage = 0; };
// The pitch is the distance in bytes from one row to the next. For a partial lock it is still that
// of a full row, so step by the pitch and not by the locked width.
struct LockedRect { int32_t pitch = 0; void* bits = nullptr; };
struct Caps { uint32_t maxTextureBlendStages = 8; uint32_t textureCaps = 0; };
struct Viewport { uint32_t x, y, width, height; float minZ, maxZ; };

class Window;

// A width or height of 0 makes the OpenGL device take that side from the window's client area.
struct PresentParams {
  uint32_t width = 0, height = 0;
  Format format = FmtUnknown;
  uint32_t backBufferCount = 0;
  SwapEffect swapEffect = SwapEffect::Discard;
  Window* window = nullptr;
  bool windowed = true;
  bool autoDepthStencil = false;
  uint32_t flags = 0;
  uint32_t refreshRate = 0;
  uint32_t interval = 0;
};
enum : uint32_t { PresentFlagLockableBackBuffer = 1 };

// Reference counted: the creator holds one reference; Release at 0 deletes.
class Unknown {
public:
  // Both calls return the count after the change. The counter is atomic, so references may be
  // taken and dropped from several threads.
  unsigned long AddRef() { return ++refs_; }
  unsigned long Release() {
    // Keeps the result of the decrement itself: just one caller can see 0, and refs_ must not be
    // read again afterwards, since another holder may have deleted the object by then.
    unsigned long n = --refs_;
    if (n == 0) delete this;
    return n;
  }

protected:
  // Protected, so that holders go through Release instead of deleting; virtual, so that the delete
  // there runs the derived class's destructor.
  virtual ~Unknown() = default;

private:
  // Starts at 1 for the creator. A texture that is created and then set on the OpenGL device
  // stands at 2, and the creator's Release leaves it alive at 1 until the device lets go.
  std::atomic<unsigned long> refs_{1};
};

class Surface : public Unknown {
public:
  virtual Result GetDesc(SurfaceDesc& out) = 0;
  virtual Result LockRect(LockedRect& out, uint32_t flags) = 0;
  virtual Result UnlockRect() = 0;
};

class Texture : public Unknown {
public:
  virtual Result GetLevelDesc(uint32_t level, SurfaceDesc& out) = 0;
  // A null rect locks the whole level; otherwise bits points at the rect's top left texel.
  virtual Result LockRect(uint32_t level, LockedRect& out, const Rect* rect, uint32_t flags) = 0;
  virtual Result UnlockRect(uint32_t level) = 0;
};

class VertexBuffer : public Unknown {
public:
  virtual Result Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) = 0;
  virtual Result Unlock() = 0;
};

// Calls return a Result rather than throw, and objects come back through out parameters. An object
// made by a Create call, or handed out by GetBackBuffer, carries a reference that the caller has
// to release.
class Device : public Unknown {
public:
  virtual Result TestCooperativeLevel() = 0;
  virtual Result Reset(PresentParams& params) = 0;
  virtual Result GetDeviceCaps(Caps& out) = 0;
  virtual Result BeginScene() = 0;
  virtual Result EndScene() = 0;
  virtual Result Present() = 0;
  virtual Result Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) = 0;

  virtual Result SetRenderState(RS state, uint32_t value) = 0;
  virtual Result GetRenderState(RS state, uint32_t& value) = 0;
  virtual Result SetSamplerState(uint32_t sampler, SS type, uint32_t value) = 0;
  virtual Result GetSamplerState(uint32_t sampler, SS type, uint32_t& value) = 0;
  virtual Result SetTextureStageState(uint32_t stage, TSS type, uint32_t value) = 0;
  virtual Result GetTextureStageState(uint32_t stage, TSS type, uint32_t& value) = 0;

  virtual Result SetTransform(TS which, const Matrix& m) = 0;
  virtual Result GetTransform(TS which, Matrix& m) = 0;
  virtual Result SetMaterial(const Material& m) = 0;
  virtual Result SetLight(uint32_t index, const Light& l) = 0;
  virtual Result LightEnable(uint32_t index, bool on) = 0;
  virtual Result SetScissorRect(const Rect& r) = 0;
  virtual Result GetViewport(Viewport& out) = 0;

  // Tells the draw calls how to read a vertex, so it has to match the data of the next draw. The
  // OpenGL device refuses a stride smaller than fvfStride of this value.
  virtual Result SetFVF(uint32_t fvf) = 0;
  virtual Result GetFVF(uint32_t& fvf) = 0;
  // The OpenGL device takes its own reference, so the caller may release the texture while it is
  // still set; null empties the stage.
  virtual Result SetTexture(uint32_t stage, Texture* t) = 0;
  virtual Result CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format,
                               Pool pool, Texture** out) = 0;
  virtual Result SetPaletteEntries(uint32_t number, const PaletteEntry* entries) = 0;
  virtual Result SetCurrentTexturePalette(uint32_t number) = 0;
  virtual Result GetCurrentTexturePalette(uint32_t& number) = 0;

  virtual Result CreateDepthStencilSurface(uint32_t width, uint32_t height, Format format, bool discard,
                                           Surface** out) = 0;
  virtual Result SetDepthStencilSurface(Surface* s) = 0;
  virtual Result GetBackBuffer(Surface** out) = 0;
  virtual void ShowCursor(bool show) = 0;

  virtual Result CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool, VertexBuffer** out) = 0;
  virtual Result SetStreamSource(uint32_t stream, VertexBuffer* vb, uint32_t offset, uint32_t stride) = 0;
  // start counts vertices, while count is the number of primitives: two triangles read 6 vertices
  // as a list and 4 as a strip or fan.
  virtual Result DrawPrimitive(Primitive type, uint32_t start, uint32_t count) = 0;
  // Takes the vertices from the caller's memory instead of the stream, so neither SetStreamSource
  // nor its offset plays a part.
  virtual Result DrawPrimitiveUP(Primitive type, uint32_t count, const void* vertices, uint32_t stride) = 0;
};

class Direct3D : public Unknown {
public:
  virtual Result CheckDeviceType(uint32_t adapter, DevType type, Format display, Format backBuffer, bool windowed) = 0;
  virtual Result CreateDevice(uint32_t adapter, DevType type, Window* window, uint32_t flags, PresentParams& params,
                              Device** out) = 0;
};

// The Direct3D object: the OpenGL one unless a factory was set.
Direct3D* create();
// Affects later create calls, not objects that already exist. Passing an empty function brings the
// OpenGL object back.
void setFactory(std::function<Direct3D*()> factory);

}  // namespace d3d9
