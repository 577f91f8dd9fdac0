// The application framework: the single instance, the window, the paced
// frame loop and the scene state machine with fades (0 run, 1 fade in,
// 2 fade out, 3 delete, 4 create, 5 closing).
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "System/Base/vn_fade.h"
#include "System/Base/vn_interface.h"
#include "System/Base/vn_system.h"
#include "System/Base/vn_window.h"

// A scene-change request: the next scene id (the no-change id unless the scene
// sets one) and the fade the change will use.
template <class SceneKindEnum = int>
class VnChangeSceneParam {
public:
  VnChangeSceneParam(SceneKindEnum next, VnFadeCtrl* fade) : nextScene(next), fade(fade) {}
  virtual ~VnChangeSceneParam() = default;
  SceneKindEnum nextScene;
  VnFadeCtrl* fade;
};

class VnSceneBase {
public:
  explicit VnSceneBase(int sceneId, VnInterfaceBaseType* itf) : sceneId_(sceneId), interface_(itf) {}
  virtual ~VnSceneBase() = default;
  virtual bool Init() = 0;
  virtual void Exit() = 0;
  virtual void Update(VnChangeSceneParam<int>& change) = 0;
  virtual void Draw() = 0;
  virtual void AfterUpdate(int) {
    if (interface_) interface_->AnimateSprites();
  }
  virtual bool HandleMessage(VnWindow*, uint32_t, uintptr_t, intptr_t) { return false; }
  int GetSceneId() const { return sceneId_; }
  VnInterfaceBaseType* Interface() const { return interface_; }

private:
  int sceneId_;
  VnInterfaceBaseType* interface_;
};

class VnFrameworkBase {
public:
  enum State { Run = 0, FadeIn = 1, FadeOut = 2, Delete = 3, Create = 4, Closing = 5 };

  explicit VnFrameworkBase(int noChangeId);
  virtual VnSceneBase* CreateScene(int sceneId) = 0;
  virtual ~VnFrameworkBase();
  virtual bool Init(const VnFrameworkParamType& param);
  virtual void Release();
  // The main loop; true when it ended on WM_QUIT.
  bool RunLoop();

  static VnFrameworkBase* Current();
  static VnInterfaceBaseType* CurrentInterface();
  static bool WindowClosed();

  int GetState() const { return state_; }
  VnSceneBase* GetScene() const { return scene_; }
  VnFadeCtrl* GetFade() const { return fade_.get(); }
  VnInterfaceBaseType* GetInterface() const { return interface_; }
  VnWindow* GetWindow() const { return window_.get(); }
  bool InScenePhase() const { return update_ == &VnFrameworkBase::UpdateScenes; }
  bool IsDeviceLost() const { return deviceLost_; }
  void SetDeviceLost() { deviceLost_ = true; }
  // Frames run by the loop so far.
  uint64_t GetFrameCount() const { return frames_; }

  static intptr_t WindowProc(VnWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam);

protected:
  // Steps of start-up that tests and programs may replace.
  virtual VnInterfaceBaseType* NewInterface();
  virtual bool OpenCabinet();
  virtual bool CloseCabinet();
  virtual void StartProgram(const std::string& path, const std::string& dir);

  bool CreateInterface(const VnFrameworkParamType& param);
  bool ReadSystemIni(VnInterfaceBaseType* itf);

private:
  void UpdateNotice();
  void DrawNotice();
  void UpdateScenes();
  void DrawScenes();
  void RenderFrame();
  bool CreateRenderTargets();
  void ReleaseRenderTargets();
  void DeleteScene();
  void LaunchCheck();

  VnLockFile mutex_{"GAME_EXE"};
  void (VnFrameworkBase::*update_)() = nullptr;
  void (VnFrameworkBase::*draw_)() = nullptr;
  std::unique_ptr<VnFadeCtrl> fade_;
  int baseResolution_ = 0;
  d3d9::Surface* backBuffer_ = nullptr;
  VnSceneBase* scene_ = nullptr;
  int state_ = Create;
  int noChangeId_;
  int nextSceneId_;
  int64_t noticeStart_ = -1;
  bool noticeDone_ = true;
  uint32_t deadline_ = 0;
  float frameTime_;
  float accumulator_;
  bool scenesEnabled_ = true;
  bool deviceLost_ = false;
  VnInterfaceBaseType* interface_ = nullptr;
  std::unique_ptr<VnWindow> window_;
  std::string windowClass_;
  uint64_t frames_ = 0;
};

// 16.666666 ms as a float (bit pattern 0x41855555).
float VnFrameTime();
