/*
 * Owns the Kesh graphics, sound, input, texture, sprite and animation objects and drives them for
 * the framework. Init builds them in dependency order from fields the framework has filled in,
 * such as window, volumes, resolution and baseSize, and every failure past the window check goes
 * through Release. In a scene frame UpdateDevices comes first, then drawing between BeginScene and
 * EndScene, then Present. Loading runs from LoadResourceFile through LoadResource to the
 * controller for the kind. Resources carry a group number, by which ReleaseGroup frees them.
 */
#include "System/Base/vn_interface_kesh2d.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "System/Base/vn_fade.h"
#include "kesh/data/pack.h"
#include "kesh/error.h"
#include "platform/dinput/dinput.h"

// Indexed by input id; 0 marks an id without a binding, as at 9 and 20.
const uint32_t kVnInputBindings[24] = {
    0x2B000000, 0x2A000000, 0x2D000000, 0x2C000000, 0x29000000, 0x28000000, 0x27000000, 0x26000000,
    0x25000000, 0,          0x2F000000, 0x4B000000, 0x4A000000, 0x4D000000, 0x4C000000, 0x49000000,
    0x48000000, 0x47000000, 0x46000000, 0x45000000, 0,          0x4F000000, 0x2E000000, 0x02000000,
};

namespace {
const int kVkSnapshot = 0x2C, kVkHome = 0x24;
const uint32_t kStretchFvf = d3d9::FvfXyzRhw | d3d9::FvfDiffuse | d3d9::FvfTex1;
// The field order must match kStretchFvf: transformed position, diffuse colour, one texture
// coordinate pair. A vertex is 28 bytes, so four take 112, which fits the 128-byte buffer Init
// creates.
struct StretchVertex {
  float x, y, z, rhw;
  uint32_t diffuse;
  float u, v;
};
static_assert(sizeof(StretchVertex) * 4 == 112, "stretch quad");
}  // namespace

VnInterfaceKesh2DType::VnInterfaceKesh2DType() {
  // Unbound ids point at none_, so input() can hand out a reference without a null check.
  for (auto& p : inputs_) p = &none_;
}

VnInterfaceKesh2DType::~VnInterfaceKesh2DType() { Release(); }

// Also runs after a failed Init, so each object may be missing, and a second call finds nothing
// left to do. The sprite, camera and coin objects are released and deleted before the textures and
// graphics they were created with.
void VnInterfaceKesh2DType::Release() {
  // What draws with the device goes before the device.
  KdxSafeRelease(stretch_);
  if (coinDisplay_) coinDisplay_->Release();
  if (lsprites_) lsprites_->Release();
  if (tlsprites_) tlsprites_->Release();
  if (camera_) camera_->Release();
  coinDisplay_.reset();
  lsprites_.reset();
  tlsprites_.reset();
  camera_.reset();
  coins_.reset();
  if (textures_) textures_->Release();
  if (anim_) anim_->Release();
  if (director_) director_->Release();
  if (memory_) memory_->Release();
  if (stream_) stream_->Release();
  if (input_) input_->Release();
  // Detached so that graphics doesn't keep a pointer to the controller deleted next.
  if (graphics_) graphics_->SetTextureCtrl(nullptr);
  textures_.reset();
  graphics_.reset();
  anim_.reset();
  director_.reset();
  memory_.reset();
  stream_.reset();
  input_.reset();
  for (auto& p : inputs_) p = &none_;
  FreeTextBuffer();
}

const KdxICustomInfoType& VnInterfaceKesh2DType::input(int id) const {
  return id >= 0 && id < kVnInputCount ? *inputs_[id] : none_;
}

bool VnInterfaceKesh2DType::Init(int baseResolution, const char* noticePath, const VnKesh2DParamType& kesh) {
  if (!window) return false;
  d3d9::Window* dw = &window->DeviceWindow();
  // 1. The objects.
  graphics_.reset(new (std::nothrow) KdxGraphics);
  textures_.reset(new (std::nothrow) KdxgTextureCtrl);
  anim_.reset(new (std::nothrow) KAniCtrl);
  director_.reset(new (std::nothrow) KDmdCtrl);
  memory_.reset(new (std::nothrow) KdxSoundMemory(kesh.memoryRate, static_cast<uint16_t>(kesh.memoryBits)));
  stream_.reset(new (std::nothrow) KdxSoundStream(kesh.streamRate, static_cast<uint16_t>(kesh.streamBits),
                                                  static_cast<uint16_t>(kesh.streamChannels)));
  input_.reset(new (std::nothrow) KdxInput(kesh.repeatDelay, kesh.repeatPeriod));
  lsprites_.reset(new (std::nothrow) KdxgLSpriteCtrl(kesh.lspriteCapacity));
  tlsprites_.reset(new (std::nothrow) KdxgTLSpriteCtrl(kesh.tlspriteCapacity));
  camera_.reset(new (std::nothrow) KdxgCamera_Ortho);
  coins_.reset(new (std::nothrow) KCoinCreditCtrl(credit, coin));
  if (!kesh.digitTextures.empty()) coinDisplay_.reset(new (std::nothrow) KdxgCoinCreditCtrl);
  // Reports the failing part and frees what was built so far, so a false result leaves no
  // half-made interface.
  auto fail = [this](const char* what) {
    std::fprintf(stderr, "VnQTestMode: cannot create %s\n", what);
    Release();
    return false;
  };
  if (!graphics_ || !textures_ || !anim_ || !director_ || !memory_ || !stream_ || !input_ || !lsprites_ ||
      !tlsprites_ || !camera_ || !coins_ || (!kesh.digitTextures.empty() && !coinDisplay_))
    return fail("the devices");
  // 2. Coin counter and sounds.
  coins_->Reset();
  if (!memory_->Create(dw)) return fail("the sound device");
  memory_->SetVolume(seVolume);
  if (!stream_->Create(dw)) return fail("the stream device");
  stream_->SetFirstGroupVolume(bgmVolume);
  stream_->SetSecondGroupVolume(bgmVolume);
  // 3. Graphics, windowed first.
  KdxgCreateParam gp;
  gp.window = dw;
  gp.resolution = resolution;
  gp.resolution2 = baseResolution;
  gp.showCursor = kesh.flag1;
  // The device starts windowed; the switch to full screen is the last step of Init, after
  // everything else has been built.
  if (!graphics_->Create(gp) || !graphics_->ChangeScreenMode(true)) return fail("the graphics device");
  // 4. Input and its bindings.
  if (!input_->Create(dw)) return fail("the input devices");
  for (int id = 0; id < 24; ++id)
    if (kVnInputBindings[id]) input_->AddCustomInput(id, kVnInputBindings[id]);
  // Covers the ids up to kVnInputCount. Those from 24 on have no table entry and get none_, and so
  // does a binding that can't be found.
  for (int id = 0; id < kVnInputCount; ++id) {
    const KdxICustomInfoType* in = id < 24 && kVnInputBindings[id] ? input_->FindCustomInfo(id) : nullptr;
    inputs_[id] = in ? in : &none_;
  }
  // 5. Textures (rebuilt after a device reset), animation and director data.
  if (!textures_->Create(graphics_->GetDevice()) || !graphics_->SetTextureCtrl(textures_.get()))
    return fail("the texture controller");
  if (!lsprites_->Create(graphics_.get(), textures_.get()) || !tlsprites_->Create(graphics_.get(), textures_.get()))
    return fail("the sprite controllers");
  anim_->Init();
  director_->Init();
  if (!camera_->Create(graphics_.get())) return fail("the camera");
  // 6. The notice.
  if (noticePath && !LoadResourceFile(-1, "_VORN_SYS_NOTICE_", 2, nullptr, noticePath))
    std::fprintf(stderr, "VnQTestMode: cannot load the notice %s\n", noticePath);
  // 7. The coin display with its digit textures and coin sound.
  if (coinDisplay_) {
    KdxgCoinCreditParam cp;
    cp.graphics = graphics_.get();
    cp.credits = coins_.get();
    for (size_t i = 0; i < kesh.digitTextures.size(); ++i) {
      char name[64];
      // Digits get numbered names: index 0 loads as _VORN_SYS_CREDIT_0. Group -1 sets them apart
      // from scenes with ids of 0 and up, so deleting such a scene leaves them loaded.
      std::snprintf(name, sizeof name, "%s%d", "_VORN_SYS_CREDIT_", static_cast<int>(i));
      const VnDigitTextureParam& d = kesh.digitTextures[i];
      if (!LoadResourceFile(-1, name, 2, nullptr, d.path.c_str())) return fail("the coin display's digits");
      cp.layouts.push_back({textures_->Find(name), d.values[0], d.values[1], d.values[2], d.values[3]});
    }
    // A coin sound that doesn't load isn't an error, unlike a missing digit texture: the display
    // is created without it.
    if (!kesh.coinSoundPath.empty() &&
        memory_->LoadFromFile("_VORN_SYS_CREDIT_", nullptr, kesh.coinSoundPath.c_str(), soundMode)) {
      cp.sound = memory_.get();
      cp.coinSound = "_VORN_SYS_CREDIT_";
    }
    if (!coinDisplay_->Create(cp)) return fail("the coin display");
  }
  // 8. The stretch quad when the window differs from the base size.
  int w, h;
  VnGetResolutionSize(resolution, w, h);
  // A 1024x768 window over a 640x480 base needs the quad. Equal sizes leave stretch_ null, and
  // DrawStretched then returns at once.
  if (baseSize && (w != baseSize[0] || h != baseSize[1])) {
    d3d9::Device* dev = graphics_->GetDevice();
    if (d3d9::failed(dev->CreateVertexBuffer(128, 0, kStretchFvf, d3d9::Pool::Managed, &stretch_))) {
      stretch_ = nullptr;
      return fail("the stretch quad");
    }
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    const StretchVertex v[4] = {{0, 0, 0, 1, 0xFFFFFFFF, 0, 0},
                                {fw, 0, 0, 1, 0xFFFFFFFF, 1, 0},
                                {0, fh, 0, 1, 0xFFFFFFFF, 0, 1},
                                {fw, fh, 0, 1, 0xFFFFFFFF, 1, 1}};
    void* p = nullptr;
    if (d3d9::failed(stretch_->Lock(0, sizeof v, &p, 0)) || !p) return fail("the stretch quad");
    std::memcpy(p, v, sizeof v);
    stretch_->Unlock();
  }
  // 9. Mouse scaling, a clean start, then full screen.
  d3d9::Viewport vp{};
  if (!d3d9::failed(graphics_->GetDevice()->GetViewport(vp)))
    input_->SetScreenSize(static_cast<int>(vp.width), static_cast<int>(vp.height));
  ResetSoundAndSprites();
  if (!graphics_->ChangeScreenMode(false)) return fail("the full-screen mode");
  return true;
}

// Input goes first because the coin counter reads input 22 from it, and the coin display follows
// the counter so that it works with this frame's credits.
void VnInterfaceKesh2DType::UpdateDevices() {
  if (input_) input_->Update();
  if (memory_) memory_->Update();
  if (stream_) stream_->Update();
  if (textures_) textures_->Update();
  if (lsprites_) lsprites_->Update();
  if (tlsprites_) tlsprites_->Update();
  if (camera_) camera_->Update();
  // The service switch counts as a coin.
  if (coins_) coins_->Update(input(22).pressed != 0);
  if (coinDisplay_) coinDisplay_->Update();
}

// Reached through a scene's default AfterUpdate; a scene that overrides it has to call the base or
// this itself to keep its sprites animated.
void VnInterfaceKesh2DType::AnimateSprites() {
  if (lsprites_) lsprites_->Animate(false, 0);
  if (tlsprites_) tlsprites_->Animate(false, 0);
}

// One group number spans all six stores. DeleteScene passes the scene's id, so whatever a scene
// loads under its id goes with it.
void VnInterfaceKesh2DType::ReleaseGroup(int group) {
  if (memory_) memory_->ReleaseGroup(group);
  if (textures_) textures_->ReleaseGroup(group);
  if (lsprites_) lsprites_->ReleaseGroup(group);
  if (tlsprites_) tlsprites_->ReleaseGroup(group);
  if (anim_) anim_->ReleaseGroup(group);
  if (director_) director_->ReleaseGroup(group);
}

bool VnInterfaceKesh2DType::OnWindowMessage(VnWindow*, uint32_t message, uintptr_t wParam, intptr_t) {
  if (!input_) return false;
  // A true result keeps the message from the scene. Activation takes or gives up the game pad with
  // the focus, and input is cleared both ways so that a key held during the switch doesn't stay
  // down.
  if (message == vnmsg::Activate) {
    if (KdxiGamePad* pad = input_->GetGamePad()) {
      if (wParam)
        pad->Acquire();
      else
        pad->Unacquire();
    }
    input_->ClearAll();
    return true;
  }
  KdxiMouse* mouse = input_->GetMouse();
  if (!mouse) return false;
  switch (message) {
    case vnmsg::LButtonDblClk: mouse->events.leftDouble = 1; return true;
    case vnmsg::RButtonDblClk: mouse->events.rightDouble = 1; return true;
    case vnmsg::MButtonDblClk: mouse->events.middleDouble = 1; return true;
    case vnmsg::MouseWheel:
      // The wheel's signed distance sits in the high half of the low 32 bits, so their sign gives
      // the direction: -120 is 0xFF880000, negative, and counts as down; 120 is 0x00780000 and
      // counts as up.
      if (static_cast<int32_t>(wParam) < 1)
        mouse->events.wheelDown = 1;
      else
        mouse->events.wheelUp = 1;
      return true;
    default: return false;
  }
}

// A false result here or from Present makes RenderFrame treat the device as lost; a missing
// graphics_ gives false too.
bool VnInterfaceKesh2DType::BeginScene() { return graphics_ && graphics_->BeginScene(true, 0, 0, 0, 1); }
bool VnInterfaceKesh2DType::EndScene() { return graphics_ && graphics_->EndScene(); }
bool VnInterfaceKesh2DType::Present() { return graphics_ && graphics_->Present(); }

// Clears to black before looking for the texture, so a notice that failed to load, which Init
// merely reports, shows as a black screen.
void VnInterfaceKesh2DType::DrawNotice() {
  if (!graphics_) return;
  d3d9::Device* dev = graphics_->GetDevice();
  dev->Clear(d3d9::ClearTarget | d3d9::ClearZBuffer, 0xFF000000, 1.0f, 0);
  KdxgTexture* t = textures_ ? textures_->Find("_VORN_SYS_NOTICE_") : nullptr;
  KdxgTData* frame = t ? t->GetData(0) : nullptr;
  d3d9::Texture* tex = t ? t->GetD3DTexture(0) : nullptr;
  if (!frame || !tex || !baseSize) return;
  // The picture may fill just part of its texture, so the corners use the frame's own limits
  // instead of 1.
  const float uMax = frame->u, vMax = frame->v;
  const float w = static_cast<float>(baseSize[0]), h = static_cast<float>(baseSize[1]);
  const StretchVertex v[4] = {{0, 0, 0, 1, 0xFFFFFFFF, 0, 0},
                              {w, 0, 0, 1, 0xFFFFFFFF, uMax, 0},
                              {0, h, 0, 1, 0xFFFFFFFF, 0, vMax},
                              {w, h, 0, 1, 0xFFFFFFFF, uMax, vMax}};
  KdxgSamplerParam linear{d3d9::FilterLinear, d3d9::FilterLinear, d3d9::AddressClamp, d3d9::AddressClamp};
  graphics_->SetTextureStageState(0, d3d9::TSS::ColorOp, d3d9::OpModulate);
  graphics_->SetTextureStageState(0, d3d9::TSS::AlphaOp, d3d9::OpModulate);
  graphics_->SetRenderState(d3d9::RS::AlphaBlendEnable, 1);
  graphics_->SetRenderState(d3d9::RS::SrcBlend, d3d9::BlendSrcAlpha);
  graphics_->SetRenderState(d3d9::RS::DestBlend, d3d9::BlendInvSrcAlpha);
  graphics_->SetRenderState(d3d9::RS::BlendOp, d3d9::BlendOpAdd);
  // The sampler settings are read back here and restored at the end, so that later drawing doesn't
  // inherit linear filtering and clamping. The blend and stage states are left as set.
  uint32_t mag = 0, min = 0, au = 0, av = 0;
  dev->GetSamplerState(0, d3d9::SS::MagFilter, mag);
  dev->GetSamplerState(0, d3d9::SS::MinFilter, min);
  dev->GetSamplerState(0, d3d9::SS::AddressU, au);
  dev->GetSamplerState(0, d3d9::SS::AddressV, av);
  graphics_->SetSamplerParam(0, linear);
  graphics_->SetFVF(kStretchFvf);
  dev->SetTexture(0, tex);
  dev->DrawPrimitiveUP(d3d9::Primitive::TriangleStrip, 2, v, sizeof(StretchVertex));
  graphics_->SetSamplerParam(0, {mag, min, au, av});
}

void VnInterfaceKesh2DType::DrawCoinDisplay() {
  if (coinDisplay_) coinDisplay_->DrawAll();
}

// Scales a whole texture to the window: the quad from Init has corners at the window's size and
// texture coordinates from 0 to 1. Sampler settings are saved and restored as in DrawNotice.
void VnInterfaceKesh2DType::DrawStretched(d3d9::Texture* texture) {
  if (!graphics_ || !stretch_ || !texture) return;
  d3d9::Device* dev = graphics_->GetDevice();
  graphics_->SetTextureStageState(0, d3d9::TSS::ColorOp, d3d9::OpModulate);
  graphics_->SetTextureStageState(0, d3d9::TSS::AlphaOp, d3d9::OpModulate);
  graphics_->SetRenderState(d3d9::RS::AlphaBlendEnable, 1);
  graphics_->SetRenderState(d3d9::RS::SrcBlend, d3d9::BlendSrcAlpha);
  graphics_->SetRenderState(d3d9::RS::DestBlend, d3d9::BlendInvSrcAlpha);
  uint32_t mag = 0, min = 0, au = 0, av = 0;
  dev->GetSamplerState(0, d3d9::SS::MagFilter, mag);
  dev->GetSamplerState(0, d3d9::SS::MinFilter, min);
  dev->GetSamplerState(0, d3d9::SS::AddressU, au);
  dev->GetSamplerState(0, d3d9::SS::AddressV, av);
  graphics_->SetSamplerParam(0, {d3d9::FilterLinear, d3d9::FilterLinear, d3d9::AddressClamp, d3d9::AddressClamp});
  dev->Clear(d3d9::ClearTarget, 0xFF000000, 1.0f, 0);
  graphics_->SetFVF(kStretchFvf);
  dev->SetTexture(0, texture);
  dev->SetStreamSource(0, stretch_, 0, sizeof(StretchVertex));
  dev->DrawPrimitive(d3d9::Primitive::TriangleStrip, 0, 2);
  graphics_->SetSamplerParam(0, {mag, min, au, av});
}

void VnInterfaceKesh2DType::ResetSoundAndSprites() {
  if (memory_) {
    // Everything is stopped before the instances are released, so none is freed while playing.
    memory_->StopAll();
    memory_->StopAllInstances();
    memory_->ReleaseAllInstances();
    memory_->SetListenerPosition(0, 0, -500);
  }
  if (lsprites_) lsprites_->ReleaseAll();
  if (tlsprites_) tlsprites_->ReleaseAll();
}

bool VnInterfaceKesh2DType::RestoreDevice() { return graphics_ && graphics_->ChangeScreenMode(graphics_->IsWindowed()); }

bool VnInterfaceKesh2DType::ToggleScreenMode() {
  if (!graphics_) return false;
  const bool windowed = graphics_->IsWindowed();
  if (graphics_->ChangeScreenMode(!windowed)) return true;
  // Goes back to the former mode; the result stays false even if that works, since the toggle
  // itself failed.
  graphics_->ChangeScreenMode(windowed);
  return false;
}

bool VnInterfaceKesh2DType::SaveScreenShot() { return graphics_ && graphics_->SaveScreenShot(exeDirectory.c_str()); }

// True on the first call that finds the key down. The last reading is kept in was, so a key held
// over three calls gives true, false, false, and each key needs its own was.
bool VnInterfaceKesh2DType::edge(bool down, bool& was) {
  bool pressed = down && !was;
  was = down;
  return pressed;
}

bool VnInterfaceKesh2DType::IsScreenShotRequested() {
  bool key = dinput::windowActive() && dinput::keyDown(kVkSnapshot);
  // An inactive window counts as key up, and edge runs on each call so that its memory stays
  // current. The pad is the second way: button 9 held together with input 10.
  if (edge(key, shotKeyWas_)) return true;
  DIJOYSTATE pad;
  // GetPadState fills pad, so the button is read after that call has succeeded; DirectInput marks
  // a held button with 0x80.
  return input_ && input_->GetPadState(pad, 0) && (pad.rgbButtons[9] & 0x80) && input(10).pressed;
}

bool VnInterfaceKesh2DType::IsHomeRequested() {
  bool key = dinput::windowActive() && dinput::keyDown(kVkHome);
  if (edge(key, homeKeyWas_)) return true;
  DIJOYSTATE pad;
  // Same scheme as the screenshot, with homeKeyWas_ as the memory and input 6 beside button 9.
  return input_ && input_->GetPadState(pad, 0) && (pad.rgbButtons[9] & 0x80) && input(6).pressed;
}

bool VnInterfaceKesh2DType::LoadResource(int group, const char* name, int kind, const void* data, size_t size) {
  unsigned char* unpacked = nullptr;
  unsigned int unpackedSize = 0;
  if (KeshIsPackedData(data, size)) {
    if (!KeshUnpackData(unpacked, unpackedSize, data, size)) return false;
    data = unpacked;
    size = unpackedSize;
  }
  bool ok = true;
  // A kind outside these cases loads nothing and still returns true; a missing controller returns
  // false.
  switch (kind) {
    case 1: ok = anim_ && anim_->LoadBank({group, name, data, size}); break;
    case 2: ok = textures_ && textures_->LoadTexture({group, name, data, size, d3d9::FmtA8R8G8B8}); break;
    case 4: ok = director_ && director_->LoadData(group, name, data, size); break;
    default: break;
  }
  // The unpacked copy lives until here, so a loader must not keep a pointer into it.
  if (unpacked) KeshFreeBuffer(unpacked);
  return ok;
}

bool VnInterfaceKesh2DType::LoadResourceFile(int group, const char* name, int kind, const char* dir, const char* file) {
  const std::string path = VnPathJoin(dir, file);
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::vector<uint8_t> data;
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + n);
  // Checked after the loop because fread returns 0 both at the end and on an error; a file read in
  // part isn't passed on.
  bool readOk = !std::ferror(f);
  std::fclose(f);
  return readOk && LoadResource(group, name, kind, data.data(), data.size());
}
