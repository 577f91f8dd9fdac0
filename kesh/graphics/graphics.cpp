/*
 * Create prepares the Direct3D object, the window rectangles and the present parameters, but no
 * device. The device appears in the first ChangeScreenMode, which later also switches modes and
 * recovers from a loss by resetting it, then rebuilds the depth surface, the window style and the
 * default states. BeginScene needs both that device and a texture control. The state setters hand
 * back the previous value so that a caller can restore it. Functions with several steps that can
 * fail throw through fail() and undo their work in their own catch, so callers see just a bool.
 */
#include "kesh/graphics/graphics.h"

#include "kesh/error.h"
#include "kesh/graphics/texture.h"
#include "platform/datadir/atomic_file.h"

#include <sched.h>
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace d3d9;

namespace {

// Back buffer formats in order of preference against an X8R8G8B8 display; the first one accepted
// wins, so 16-bit colour is the last resort. SaveScreenShot converts exactly these three, so a new
// entry here needs a case there.
const Format kFullScreenFormats[] = {FmtA8R8G8B8, FmtX8R8G8B8, FmtR5G6B5};
// Tried from the top until a device is made. The reference rasterizer comes after the three
// hardware-device entries because it is far slower.
const struct {
  DevType type;
  uint32_t flags;
} kCreateAttempts[] = {
    {DevType::Hal, CreateMixedVP | CreateMultithreaded},    {DevType::Hal, CreateHardwareVP | CreateMultithreaded},
    {DevType::Hal, CreateSoftwareVP | CreateMultithreaded}, {DevType::Ref, CreateMixedVP | CreateMultithreaded},
    {DevType::Ref, CreateHardwareVP | CreateMultithreaded}, {DevType::Ref, CreateSoftwareVP | CreateMultithreaded},
};

// Float render states such as the fog distances travel as a uint32_t holding the float's bits. A
// cast would convert the value instead: 1.0f must arrive as 0x3F800000, not as 1.
uint32_t floatBits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

// The exception is thrown as a pointer to a heap object, so each catch has to delete it.
void fail() { throw new VornError<bool>(false); }

// Low byte first whatever the host's byte order: 0x4D42 goes out as 42 4D, the letters "BM" that
// open a bitmap file.
void put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

}  // namespace

void KdxgResolution(int index, uint32_t& w, uint32_t& h) {
  static const uint32_t t[3][2] = {{640, 480}, {800, 600}, {1024, 768}};
  if (index < 0 || index > 2) index = 0;
  w = t[index][0];
  h = t[index][1];
}

uint8_t KdxgColorByte(float x) {
  // Written as a negation so that NaN also gives 0; x <= 0 would be false for NaN and let it reach
  // the cast.
  if (!(x > 0.0f)) return 0;
  if (x >= 1.0f) return 255;
  // The added half rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128.
  return static_cast<uint8_t>(x * 255.0f + 0.5f);
}

// Alpha takes the top byte although it is the last argument: (1, 0.5, 0, 1) gives 0xFFFF8000.
uint32_t KdxgArgb(float r, float g, float b, float a) {
  return uint32_t(KdxgColorByte(a)) << 24 | uint32_t(KdxgColorByte(r)) << 16 | uint32_t(KdxgColorByte(g)) << 8 |
         KdxgColorByte(b);
}

KdxGraphics::~KdxGraphics() { Release(); }

// Any failure ends in Release, so even a call with a null window drops an earlier setup. After
// success IsValid() is still false until ChangeScreenMode has made the device.
bool KdxGraphics::Create(const KdxgCreateParam& param) {
  try {
    if (!param.window) fail();
    Release();
    window_ = param.window;
    resolution_ = param.resolution;
    resolution2_ = param.resolution2;
    showCursor_ = param.showCursor;
    d3d_ = d3d9::create();
    if (!d3d_) fail();
    // Taken before ChangeScreenMode alters the window: the style and window rectangle are what a
    // return to windowed mode restores, and the client rectangle gives the windowed back buffer
    // its size.
    savedStyle_ = window_->style();
    windowRect_ = window_->windowRect();
    clientRect_ = window_->clientRect();
    if (!BuildPresentParams()) fail();
  } catch (VornError<bool>* e) {
    delete e;
    Release();
    return false;
  }
  return true;
}

// Takes things down in reverse order of dependence: depth surface, bound textures, device, then
// the Direct3D object that made it. The texture control and the window are not owned, so their
// pointers are just cleared.
void KdxGraphics::Release() {
  textures_ = nullptr;
  KdxSafeRelease(depth_);
  if (device_) {
    device_->ShowCursor(true);
    // A device holds a reference to each bound texture; unbinding gives those references up before
    // the device goes.
    for (uint32_t i = 0; i < caps_.maxTextureBlendStages; ++i) device_->SetTexture(i, nullptr);
    KdxSafeRelease(device_);
  }
  if (window_) {
    // showCursor returns a display count and the cursor is visible from 0 up, so one call may not
    // be enough: from -3 it takes three.
    while (window_->showCursor(true) < 0) {
    }
    window_->clipCursor(false);
  }
  KdxSafeRelease(d3d_);
  window_ = nullptr;
  resolution_ = resolution2_ = 0;
  showCursor_ = false;
}

// Fills pp_ from scratch, so nothing of the other mode lingers. The device sees the result at the
// next CreateDevice or Reset.
bool KdxGraphics::BuildPresentParams() {
  pp_ = PresentParams();
  if (!windowed_) {
    bool found = false;
    for (Format f : kFullScreenFormats)
      if (d3d_->CheckDeviceType(0, DevType::Hal, FmtX8R8G8B8, f, false) == Result::Ok) {
        pp_.format = f;
        found = true;
        break;
      }
    if (!found) return false;
    KdxgResolution(resolution_, pp_.width, pp_.height);
    pp_.refreshRate = 60;
  } else {
    pp_.width = uint32_t(clientRect_.right - clientRect_.left);
    pp_.height = uint32_t(clientRect_.bottom - clientRect_.top);
    // An unknown format means the desktop's current one, which Direct3D 9 accepts in windowed mode
    // only; the refresh rate must be 0 there.
    pp_.format = FmtUnknown;
    pp_.refreshRate = 0;
  }
  pp_.backBufferCount = 1;
  pp_.swapEffect = SwapEffect::Discard;
  pp_.window = window_;
  pp_.windowed = windowed_;
  pp_.autoDepthStencil = false;
  // SaveScreenShot locks the back buffer to read it, and that lock fails without this flag.
  pp_.flags = PresentFlagLockableBackBuffer;
  pp_.interval = 0;
  return true;
}

bool KdxGraphics::CreateDepthStencil() {
  uint32_t w, h;
  // Direct3D 9 needs a depth surface at least as large as the render target, so the larger index
  // covers both resolutions: indexes 0 and 2 give 1024x768.
  KdxgResolution(resolution_ > resolution2_ ? resolution_ : resolution2_, w, h);
  if (device_->CreateDepthStencilSurface(w, h, FmtD16, true, &depth_) != Result::Ok) return false;
  return device_->SetDepthStencilSurface(depth_) == Result::Ok;
}

// Reads the current value and sets the new one only when it differs.
template <class Get, class Set>
uint32_t KdxGraphics::setCached(uint32_t value, Get get, Set set) {
  // The two failure markers share the return value with real states, so a caller that means to
  // restore the old value must rule them out first.
  if (!IsValid()) return kNoDevice;
  uint32_t old = 0;
  get(old);
  if (old != value && set(value) != Result::Ok) return kFailed;
  return old;
}

uint32_t KdxGraphics::SetRenderState(RS state, uint32_t value) {
  return setCached(value, [&](uint32_t& v) { device_->GetRenderState(state, v); },
                   [&](uint32_t v) { return device_->SetRenderState(state, v); });
}

uint32_t KdxGraphics::SetSamplerState(uint32_t sampler, SS type, uint32_t value) {
  return setCached(value, [&](uint32_t& v) { device_->GetSamplerState(sampler, type, v); },
                   [&](uint32_t v) { return device_->SetSamplerState(sampler, type, v); });
}

uint32_t KdxGraphics::SetTextureStageState(uint32_t stage, TSS type, uint32_t value) {
  return setCached(value, [&](uint32_t& v) { device_->GetTextureStageState(stage, type, v); },
                   [&](uint32_t v) { return device_->SetTextureStageState(stage, type, v); });
}

uint32_t KdxGraphics::SetSamplerParam(uint32_t sampler, const KdxgSamplerParam& p) {
  SetSamplerState(sampler, SS::MinFilter, p.minFilter);
  SetSamplerState(sampler, SS::MagFilter, p.magFilter);
  SetSamplerState(sampler, SS::AddressU, p.addressU);
  // The previous AddressV is the one value returned; those of the other three states are dropped.
  return SetSamplerState(sampler, SS::AddressV, p.addressV);
}

// The control is borrowed, not owned. Null is refused and keeps the current one; Release is what
// clears it.
bool KdxGraphics::SetTextureCtrl(KdxgTextureCtrl* ctrl) {
  if (!ctrl) return false;
  textures_ = ctrl;
  return true;
}

bool KdxGraphics::Clear(float r, float g, float b, float a) {
  if (!device_) return false;
  return device_->Clear(ClearTarget | ClearZBuffer, KdxgArgb(r, g, b, a), 1.0f, 0) == Result::Ok;
}

bool KdxGraphics::BeginScene(bool clear, float r, float g, float b, float a) {
  if (!device_ || !textures_) return false;
  if (clear) Clear(r, g, b, a);
  if (windowed_ && window_ && !window_->isForeground()) window_->setForeground();
  if (device_->TestCooperativeLevel() == Result::Ok) device_->BeginScene();
  return true;  // a lost device draws nothing this frame
}

bool KdxGraphics::EndScene() {
  if (!device_) return false;
  device_->EndScene();
  return true;
}

// A lost device shows up as false here. ChangeScreenMode with the current mode then runs the reset
// that recovers it.
bool KdxGraphics::Present() {
  if (!device_) return true;
  return device_->Present() == Result::Ok;
}

// Serves three cases: making the first device, switching modes, and resetting a lost device when
// the mode is unchanged. On failure the mode flag and pp_ return to what they were.
bool KdxGraphics::ChangeScreenMode(bool windowed) {
  const bool before = windowed_;
  try {
    if (!d3d_ || !window_) fail();
    window_->setForeground();
    if (windowed != windowed_) {
      windowed_ = windowed;
      if (!BuildPresentParams()) fail();
    }
    if (device_) {
      // Reset puts the transforms back to their defaults, so they are read before it and set again
      // after it.
      Matrix m[3];
      for (int i = 0; i < 3; ++i) device_->GetTransform(TS(i), m[i]);
      // Reset fails while a depth surface made by the program still exists; CreateDepthStencil
      // makes a new one below.
      KdxSafeRelease(depth_);
      bool reset = false;
      // A device that is still lost cannot be reset, so that attempt just yields the processor.
      // Other failures are retried up to ten attempts in all, except a driver error, which ends
      // the loop at once.
      for (int attempt = 0; attempt < 10 && !reset; ++attempt) {
        if (device_->TestCooperativeLevel() == Result::DeviceLost) {
          sched_yield();
          continue;
        }
        Result r = device_->Reset(pp_);
        if (r == Result::Ok) reset = true;
        else if (r == Result::DriverInternalError) break;
      }
      if (!reset) fail();
      if (textures_ && !textures_->RestorePalettes()) fail();
      for (int i = 0; i < 3; ++i) device_->SetTransform(TS(i), m[i]);
    } else {
      for (const auto& a : kCreateAttempts)
        if (d3d_->CreateDevice(0, a.type, window_, a.flags, pp_, &device_) == Result::Ok && device_) break;
      if (!device_) fail();
    }
    if (!CreateDepthStencil()) fail();
    if (windowed_ || showCursor_) {
      device_->ShowCursor(true);
      while (window_->showCursor(true) < 0) {
      }
    } else {
      device_->ShowCursor(false);
      // The cursor hides once the count drops below 0: from 1 it takes two calls.
      while (window_->showCursor(false) >= 0) {
      }
    }
    if (windowed_) {
      window_->clipCursor(false);
      window_->setStyle(savedStyle_);
      // menuSaved_ is set by a switch to full screen, so a window that has never been there keeps
      // its menu untouched.
      if (menuSaved_) window_->setMenu(savedMenu_);
      window_->setPlacement(windowRect_);
      window_->pumpMessages();
    } else {
      window_->clipCursor(true);
      window_->setStyle(StylePopup | StyleVisible | StyleSysMenu);
      // Recorded once: on a later full-screen call the menu may already be removed, and reading it
      // again would store false for good.
      if (!menuSaved_) {
        savedMenu_ = window_->hasMenu();
        menuSaved_ = true;
      }
      window_->setMenu(false);
    }
    // A new or reset device starts with Direct3D's own defaults, so the states are applied each
    // time. This also fills caps_, which SetFVF and Release use for their stage loops.
    SetDefaultStates();
    SetRenderState(RS::AlphaBlendEnable, 1);
    window_->setForeground();
  } catch (VornError<bool>* e) {
    delete e;
    if (windowed_ != before) {
      // the present parameters follow the mode that is kept
      windowed_ = before;
      if (d3d_) BuildPresentParams();
    }
    return false;
  }
  return true;
}

void KdxGraphics::SetDefaultStates() {
  device_->GetDeviceCaps(caps_);
  for (uint32_t i = 0; i < caps_.maxTextureBlendStages; ++i) {
    SetSamplerState(i, SS::MipFilter, FilterLinear);
    SetSamplerState(i, SS::MinFilter, FilterLinear);
    SetSamplerState(i, SS::MagFilter, FilterLinear);
    SetSamplerState(i, SS::AddressU, AddressClamp);
    SetSamplerState(i, SS::AddressV, AddressClamp);
    const bool first = i == 0;
    // Stage 0 multiplies texture by diffuse and the later stages are off. Their arguments are set
    // all the same, so SetFVF can turn a stage on by changing its operations alone.
    SetTextureStageState(i, TSS::ColorOp, first ? OpModulate : OpDisable);
    SetTextureStageState(i, TSS::ColorArg1, ArgTexture);
    SetTextureStageState(i, TSS::ColorArg2, first ? ArgDiffuse : ArgCurrent);
    SetTextureStageState(i, TSS::AlphaOp, first ? OpModulate : OpDisable);
    SetTextureStageState(i, TSS::AlphaArg1, ArgTexture);
    SetTextureStageState(i, TSS::AlphaArg2, first ? ArgDiffuse : ArgCurrent);
  }
  SetRenderState(RS::BlendOp, BlendOpAdd);
  SetRenderState(RS::SrcBlend, BlendSrcAlpha);
  SetRenderState(RS::DestBlend, BlendInvSrcAlpha);
  SetRenderState(RS::AlphaTestEnable, 1);
  SetRenderState(RS::DitherEnable, 1);
  SetRenderState(RS::SpecularEnable, 1);
  SetRenderState(RS::CullMode, CullCCW);
  SetRenderState(RS::Ambient, 0x40404040);
  Material mat{{1, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0};
  device_->SetMaterial(mat);
  Light light{};
  light.type = LightDirectional;
  light.diffuse = {1, 1, 1, 0};
  light.direction = {0, 0, 1};
  device_->SetLight(0, light);
  device_->LightEnable(0, true);
  device_->SetTransform(TS::World, Matrix::identity());
  SetRenderState(RS::ScissorTestEnable, 0);
}

uint32_t KdxGraphics::SetFVF(uint32_t fvf) {
  if (!IsValid()) return 0;
  uint32_t old = 0;
  device_->GetFVF(old);
  // An unchanged format returns before the stage loop, so stage operations set by other code stay
  // as they are.
  if (old == fvf) return old;
  device_->SetFVF(fvf);
  // One stage per texture coordinate set: with two sets, stages 0 and 1 modulate and the rest are
  // disabled.
  uint32_t sets = fvfTexCount(fvf);
  for (uint32_t i = 0; i < caps_.maxTextureBlendStages; ++i) {
    uint32_t op = i < sets ? OpModulate : OpDisable;
    SetTextureStageState(i, TSS::AlphaOp, op);
    SetTextureStageState(i, TSS::ColorOp, op);
  }
  return old;
}

bool KdxGraphics::SetVertexFormat2D(int sets) {
  if (!IsValid()) return false;
  sets = sets < 1 ? 1 : sets > 4 ? 4 : sets;
  // The set count is a number field within the format, so multiplying works: 3 * FvfTex1 means
  // three sets. The clamp to 1..4 keeps it in that field.
  SetFVF(FvfXyzRhw | FvfDiffuse | FvfSpecular | uint32_t(sets) * FvfTex1);
  SetRenderState(RS::Lighting, 0);
  SetRenderState(RS::FogEnable, 0);
  return true;
}

bool KdxGraphics::SetVertexFormat3D(int fog, int sets) {
  if (!IsValid()) return false;
  sets = sets < 1 ? 1 : sets > 4 ? 4 : sets;
  SetFVF(FvfXyz | FvfDiffuse | FvfSpecular | uint32_t(sets) * FvfTex1);
  SetRenderState(RS::Lighting, 0);
  // Other fog values leave the fog state alone, so fog switched on earlier lasts until SetFog or
  // SetVertexFormat2D switches it off.
  if (fog == 1) SetFog(true, 500.0f, 1000.0f, 1, 1, 1, 1);
  return true;
}

bool KdxGraphics::SetFog(bool enable, float start, float end, float r, float g, float b, float a) {
  if (!IsValid()) return false;
  SetRenderState(RS::FogEnable, enable ? 1 : 0);
  if (enable) {
    SetRenderState(RS::FogStart, floatBits(start));
    SetRenderState(RS::FogEnd, floatBits(end));
    SetRenderState(RS::FogColor, KdxgArgb(r, g, b, a));
    SetRenderState(RS::FogTableMode, FogNone);
    SetRenderState(RS::FogVertexMode, FogLinear);
  }
  return true;
}

// dir is joined to the folder name without a separator, so it must end in a slash.
bool KdxGraphics::SaveScreenShot(const char* dir) {
  Surface* back = nullptr;
  bool locked = false;
  try {
    if (!dir || !device_) fail();
    if (device_->GetBackBuffer(&back) != Result::Ok || !back) fail();
    SurfaceDesc desc;
    if (back->GetDesc(desc) != Result::Ok) fail();
    if (desc.format != FmtA8R8G8B8 && desc.format != FmtX8R8G8B8 && desc.format != FmtR5G6B5) fail();
    const uint32_t w = desc.width, h = desc.height, row = w * 3;
    std::vector<uint8_t> file;
    file.reserve(54 + size_t(row) * h);
    // 14-byte file header, 40-byte info header, then the rows bottom-up
    put16(file, 0x4D42);
    // For 640x480 the row is 1920 bytes and the file 54 + 921600 = 921654.
    put32(file, 54 + row * h);
    put32(file, 0);
    put32(file, 54);
    put32(file, 40);
    put32(file, w);
    put32(file, h);
    put16(file, 1);
    put16(file, 24);
    put32(file, 0);
    put32(file, row * h);
    for (int i = 0; i < 4; ++i) put32(file, 0);
    LockedRect lr;
    if (back->LockRect(lr, LockReadOnly) != Result::Ok) fail();
    locked = true;
    file.resize(54 + size_t(row) * h);
    for (uint32_t r = 0; r < h; ++r) {
      // Rows in the locked surface are pitch bytes apart, which can be more than the pixels need.
      const uint8_t* src = static_cast<const uint8_t*>(lr.bits) + size_t(r) * lr.pitch;
      uint8_t* dst = &file[54 + size_t(h - 1 - r) * row];
      for (uint32_t x = 0; x < w; ++x, dst += 3) {
        if (desc.format == FmtR5G6B5) {
          // The channels are shifted up with zeros below, so full white becomes 248, 252, 248.
          uint16_t p = uint16_t(src[2 * x] | src[2 * x + 1] << 8);
          dst[0] = uint8_t((p & 0x1F) << 3);
          dst[1] = uint8_t(((p >> 5) & 0x3F) << 2);
          dst[2] = uint8_t((p >> 11) << 3);
        } else {
          // A 32-bit pixel lies in memory as blue, green, red, alpha, already the order the bitmap
          // wants.
          std::memcpy(dst, src + 4 * x, 3);
        }
      }
    }
    back->UnlockRect();
    // Cleared so that a failure in the file work below does not unlock a second time.
    locked = false;
    const std::string folder = std::string(dir) + "ScreenShot/";
    if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) fail();
    std::string path;
    struct stat st;
    // Looks for the first unused name from the last number on. The counter lives as long as the
    // object, so later shots do not search from 0 again; 100000 would no longer fit the five
    // digits.
    for (;; ++shotNumber_) {
      if (shotNumber_ >= 100000) fail();
      char name[24];
      std::snprintf(name, sizeof name, "SS_%05d.bmp", shotNumber_);
      path = folder + name;
      if (stat(path.c_str(), &st) != 0) break;
    }
    ++shotNumber_;
    if (!platform::writeFileAtomic(path, [&](FILE* f) { return std::fwrite(file.data(), 1, file.size(), f) == file.size(); }))
      fail();
    std::fprintf(stderr, "───　スクリーンショット [ %s ]\n", path.c_str());
  } catch (VornError<bool>* e) {
    delete e;
    if (locked) back->UnlockRect();
    KdxSafeRelease(back);
    return false;
  }
  KdxSafeRelease(back);
  return true;
}
