// The graphics object: the device bound to the program's window, windowed and
// full-screen presentation, recovery after a lost device, state setters that
// skip unchanged values, vertex formats, fog and screenshots.
#pragma once
#include <cstdint>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/window.h"

class KdxgTextureCtrl;

struct KdxgCreateParam {
  d3d9::Window* window = nullptr;
  int resolution = 0;   // index into {640x480, 800x600, 1024x768}
  int resolution2 = 0;  // the depth-stencil surface takes the larger index
  bool showCursor = false;
};

struct KdxgSamplerParam {
  uint32_t magFilter, minFilter, addressU, addressV;
};

// Width and height of a resolution index (out-of-range indexes give 640x480).
void KdxgResolution(int index, uint32_t& width, uint32_t& height);

class KdxGraphics {
public:
  static constexpr uint32_t kNoDevice = 0xFFFFFF;
  static constexpr uint32_t kFailed = 0xFFFFFFFF;  // -1

  KdxGraphics() = default;
  virtual ~KdxGraphics();
  KdxGraphics(const KdxGraphics&) = delete;
  KdxGraphics& operator=(const KdxGraphics&) = delete;

  bool Create(const KdxgCreateParam& param);
  void Release();
  bool IsValid() const { return d3d_ && device_; }

  // The previous value (also when unchanged), kFailed when the set failed,
  // kNoDevice without a device.
  uint32_t SetRenderState(d3d9::RS state, uint32_t value);
  uint32_t SetSamplerState(uint32_t sampler, d3d9::SS type, uint32_t value);
  uint32_t SetTextureStageState(uint32_t stage, d3d9::TSS type, uint32_t value);
  uint32_t SetSamplerParam(uint32_t sampler, const KdxgSamplerParam& p);
  bool SetTextureCtrl(KdxgTextureCtrl* ctrl);

  bool Clear(float r, float g, float b, float a);
  bool BeginScene(bool clear, float r, float g, float b, float a);
  bool EndScene();
  bool Present();
  bool ChangeScreenMode(bool windowed);

  uint32_t SetFVF(uint32_t fvf);  // the previous format
  bool SetVertexFormat2D(int textureSets);
  bool SetVertexFormat3D(int fog, int textureSets);
  bool SetFog(bool enable, float start, float end, float r, float g, float b, float a);
  bool SaveScreenShot(const char* dir);

  d3d9::Device* GetDevice() const { return device_; }
  d3d9::Direct3D* GetD3D() const { return d3d_; }
  bool IsWindowed() const { return windowed_; }
  int GetResolution2() const { return resolution2_; }
  const d3d9::PresentParams& GetPresentParams() const { return pp_; }
  const d3d9::Caps& GetCaps() const { return caps_; }

private:
  template <class Get, class Set>
  uint32_t setCached(uint32_t value, Get get, Set set);
  bool BuildPresentParams();
  bool CreateDepthStencil();
  void SetDefaultStates();

  d3d9::Direct3D* d3d_ = nullptr;
  d3d9::Device* device_ = nullptr;
  d3d9::Surface* depth_ = nullptr;
  d3d9::Window* window_ = nullptr;
  int resolution_ = 0, resolution2_ = 0;
  bool showCursor_ = false;
  d3d9::PresentParams pp_;
  KdxgTextureCtrl* textures_ = nullptr;
  bool savedMenu_ = false;
  bool menuSaved_ = false;
  bool windowed_ = true;
  d3d9::Caps caps_;
  int shotNumber_ = 0;
  uint32_t savedStyle_ = 0;
  d3d9::Rect windowRect_{}, clientRect_{};
};

// A colour channel as a byte: clamped to 0..1, then x * 255 + 0.5.
uint8_t KdxgColorByte(float x);
uint32_t KdxgArgb(float r, float g, float b, float a);
