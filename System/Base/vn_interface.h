// The framework's one door to drawing, sound and input: the interface base
// with the values the optional system ini sets, and the start-up records.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "System/Base/vn_window.h"
#include "platform/d3d9/d3d9.h"

struct VnDigitTextureParam {
  std::string path;
  int values[4] = {0, 0, 0, 0};
};

// Settings of the Kesh objects the 2D interface creates.
struct VnKesh2DParamType {
  int lspriteCapacity = 0;
  int tlspriteCapacity = 0;
  std::string coinSoundPath;
  std::vector<VnDigitTextureParam> digitTextures;
  int memoryRate = 48000;
  int memoryBits = 16;
  int streamRate = 48000;
  int streamBits = 16;
  int streamChannels = 2;
  int repeatDelay = 12;
  int repeatPeriod = 3;
  bool flag0 = false;
  bool flag1 = false;  // passed to the graphics device creation
};

// The start-up record of the framework.
struct VnFrameworkParamType {
  const void* instance = nullptr;
  const void* cursor = nullptr;  // none: the standard arrow
  int icon = 0;
  std::string windowTitle;
  std::string windowClassName;
  std::string followUpProgram;
  std::string systemIniPath;
  std::string noticeTexturePath;
  int baseResolution = 0;
  int firstSceneId = 0;
  VnKesh2DParamType* kesh = nullptr;
};

class VnInterfaceBaseType {
public:
  virtual ~VnInterfaceBaseType() { FreeTextBuffer(); }
  virtual void FreeTextBuffer() { textBuffer.clear(); }

  virtual void Release() = 0;
  virtual bool Init(int baseResolution, const char* noticePath, const VnKesh2DParamType& kesh) = 0;
  virtual bool IsReady() = 0;
  virtual void Hook() = 0;
  virtual void UpdateDevices() = 0;
  virtual void AnimateSprites() = 0;
  virtual void ReleaseGroup(int group) = 0;
  virtual bool OnWindowMessage(VnWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;
  virtual bool BeginScene() = 0;
  virtual bool EndScene() = 0;
  virtual bool Present() = 0;
  virtual void DrawNotice() = 0;
  virtual void DrawOverlayHook() = 0;
  virtual void DrawCoinDisplay() = 0;
  virtual void DrawStretched(d3d9::Texture* texture) = 0;
  virtual void ResetSoundAndSprites() = 0;
  virtual bool RestoreDevice() = 0;
  virtual bool ToggleScreenMode() = 0;
  virtual bool SaveScreenShot() = 0;
  virtual d3d9::Device* GetDevice() = 0;
  virtual bool IsInput25Pressed() = 0;
  virtual bool IsInput26Repeated() = 0;
  virtual bool IsScreenShotRequested() = 0;
  virtual bool IsHomeRequested() = 0;
  virtual bool IsTestSwitchPressed() = 0;
  virtual bool IsWindowed() = 0;

  int GetResolution() const { return resolution; }

  VnWindow* window = nullptr;
  const void* instance = nullptr;
  std::string exeDirectory;
  std::string followUpProgram;
  std::string systemIniPath;
  const int* baseSize = nullptr;  // {width, height} of the base resolution
  std::string textBuffer;
  int credit = 1;
  int coin = 1;
  int resolution = 0;
  float bgmVolume = 1.0f;
  float seVolume = 1.0f;
  bool demoPlaySound = true;
  int soundMode = 2;
  float masterVolume = 1.0f;
};
