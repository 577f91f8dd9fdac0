// The 2D interface over the Kesh library: creates and owns the graphics
// device, textures, sprites, camera, animation and director data, sounds,
// input and coin counting, binds the
// cabinet switches to the logical inputs 0-23, loads resources and draws the
// notice, the coin display and the stretched picture.
#pragma once
#include <memory>

#include "System/Base/vn_interface.h"
#include "kesh/data/anim.h"
#include "kesh/data/director.h"
#include "kesh/graphics/camera.h"
#include "kesh/graphics/coin.h"
#include "kesh/graphics/graphics.h"
#include "kesh/graphics/sprite.h"
#include "kesh/graphics/texture.h"
#include "kesh/input/input.h"
#include "kesh/sound/memory.h"
#include "kesh/sound/stream.h"

// The logical inputs and their binding words (0 = no binding).
constexpr int kVnInputCount = 27;
extern const uint32_t kVnInputBindings[24];

class VnInterfaceKesh2DType : public VnInterfaceBaseType {
public:
  VnInterfaceKesh2DType();
  ~VnInterfaceKesh2DType() override;

  void Release() override;
  bool Init(int baseResolution, const char* noticePath, const VnKesh2DParamType& kesh) override;
  bool IsReady() override { return true; }
  void Hook() override {}
  void UpdateDevices() override;
  void AnimateSprites() override;
  void ReleaseGroup(int group) override;
  bool OnWindowMessage(VnWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam) override;
  bool BeginScene() override;
  bool EndScene() override;
  bool Present() override;
  void DrawNotice() override;
  void DrawOverlayHook() override {}
  void DrawCoinDisplay() override;
  void DrawStretched(d3d9::Texture* texture) override;
  void ResetSoundAndSprites() override;
  bool RestoreDevice() override;
  bool ToggleScreenMode() override;
  bool SaveScreenShot() override;
  d3d9::Device* GetDevice() override { return graphics_ ? graphics_->GetDevice() : nullptr; }
  bool IsInput25Pressed() override { return input(25).pressed != 0; }
  bool IsInput26Repeated() override { return input(26).repeat != 0; }
  bool IsScreenShotRequested() override;
  bool IsHomeRequested() override;
  bool IsTestSwitchPressed() override { return input(23).pressed != 0; }
  bool IsWindowed() override { return graphics_ && graphics_->IsWindowed(); }

  // Resource kinds: 1 animation bank, 2 texture, 4 director data; others are accepted and ignored.
  bool LoadResource(int group, const char* name, int kind, const void* data, size_t size);
  bool LoadResourceFile(int group, const char* name, int kind, const char* dir, const char* file);

  // Held, pressed and repeat of a logical input (an id without bindings: all 0).
  const KdxICustomInfoType& input(int id) const;

  KdxGraphics* GetGraphics() const { return graphics_.get(); }
  KdxgTextureCtrl* GetTextureCtrl() const { return textures_.get(); }
  KAniCtrl* GetAniCtrl() const { return anim_.get(); }
  KDmdCtrl* GetDmdCtrl() const { return director_.get(); }
  KdxSoundMemory* GetSoundMemory() const { return memory_.get(); }
  KdxSoundStream* GetSoundStream() const { return stream_.get(); }
  KdxInput* GetInput() const { return input_.get(); }
  KdxgLSpriteCtrl* GetLSpriteCtrl() const { return lsprites_.get(); }
  KdxgTLSpriteCtrl* GetTLSpriteCtrl() const { return tlsprites_.get(); }
  KdxgCamera_Ortho* GetCamera() const { return camera_.get(); }
  KCoinCreditCtrl* GetCoinCounter() const { return coins_.get(); }
  KdxgCoinCreditCtrl* GetCoinDisplay() const { return coinDisplay_.get(); }

private:
  bool edge(bool down, bool& was);

  d3d9::VertexBuffer* stretch_ = nullptr;
  std::unique_ptr<KdxGraphics> graphics_;
  std::unique_ptr<KdxgTextureCtrl> textures_;
  std::unique_ptr<KdxgLSpriteCtrl> lsprites_;
  std::unique_ptr<KdxgTLSpriteCtrl> tlsprites_;
  std::unique_ptr<KdxgCamera_Ortho> camera_;
  std::unique_ptr<KCoinCreditCtrl> coins_;
  std::unique_ptr<KdxgCoinCreditCtrl> coinDisplay_;
  std::unique_ptr<KAniCtrl> anim_;
  std::unique_ptr<KDmdCtrl> director_;
  std::unique_ptr<KdxSoundMemory> memory_;
  std::unique_ptr<KdxSoundStream> stream_;
  std::unique_ptr<KdxInput> input_;
  const KdxICustomInfoType* inputs_[kVnInputCount];
  KdxICustomInfoType none_;
  bool shotKeyWas_ = false, homeKeyWas_ = false;
};
