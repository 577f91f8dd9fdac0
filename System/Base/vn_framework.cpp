/*
 * Starts the program, runs its frame loop and moves it from scene to scene. Init takes the lock,
 * then builds the interface, window, fade and back buffer reference, and Release undoes them.
 * RunLoop calls through update_ and draw_, which begin with the notice pair and switch to the
 * scene pair once the notice is done. A scene asks for a change in its Update; the state then
 * passes through fade out, delete, create and fade in, one state per frame at the quickest.
 * File-level pointers let the static window procedure reach the running framework.
 */
#include "System/Base/vn_framework.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <spawn.h>

#include "System/Base/vn_interface_kesh2d.h"
#include "kesh/data/ini.h"
#include "kesh/input/cabinet.h"

extern char** environ;

namespace {
VnFrameworkBase* g_framework = nullptr;
VnInterfaceBaseType* g_interface = nullptr;
// Set on Close; RunLoop then stops updating and drawing but goes on pumping messages until Quit
// arrives.
bool g_windowClosed = false;
bool g_waitReported = false;
}  // namespace

float VnFrameTime() {
  const uint32_t bits = 0x41855555;
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

VnFrameworkBase::VnFrameworkBase(int noChangeId)
    : noChangeId_(noChangeId), nextSceneId_(noChangeId), frameTime_(VnFrameTime()), accumulator_(VnFrameTime()) {}

// Virtual dispatch no longer reaches a derived class here, so an override of Release does not run;
// this class's own version does.
VnFrameworkBase::~VnFrameworkBase() { Release(); }

VnFrameworkBase* VnFrameworkBase::Current() { return g_framework; }
VnInterfaceBaseType* VnFrameworkBase::CurrentInterface() { return g_interface; }
bool VnFrameworkBase::WindowClosed() { return g_windowClosed; }

intptr_t VnFrameworkBase::WindowProc(VnWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  switch (message) {
    case vnmsg::Destroy:
      window->Show(false);
      window->PostQuit(0);
      return 0;
    case vnmsg::Close:
      window->Destroy();
      g_windowClosed = true;
      return 0;
    case vnmsg::KeyUp:
      return 0;
    default:
      break;
  }
  // The interface sees a message first; one it takes does not reach the scene.
  if (VnFrameworkBase* f = g_framework) {
    if (f->interface_ && f->interface_->OnWindowMessage(window, message, wParam, lParam)) return 0;
    if (f->scene_) f->scene_->HandleMessage(window, message, wParam, lParam);
  }
  return 0;
}

VnInterfaceBaseType* VnFrameworkBase::NewInterface() { return new (std::nothrow) VnInterfaceKesh2DType; }

bool VnFrameworkBase::OpenCabinet() { return OpenCabinetIO(); }

bool VnFrameworkBase::CloseCabinet() { return CloseCabinetIO(); }

void VnFrameworkBase::StartProgram(const std::string& path, const std::string& dir) {
  // Started in the program's directory, without arguments; a failure is ignored
  // (the window is already closing).
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
  char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
  pid_t pid;
  if (posix_spawn(&pid, path.c_str(), &fa, nullptr, argv, environ) != 0)
    std::fprintf(stderr, "VnQTestMode: cannot start %s\n", path.c_str());
  posix_spawn_file_actions_destroy(&fa);
}

bool VnFrameworkBase::Init(const VnFrameworkParamType& param) {
  if (!param.instance || param.windowClassName.empty() || param.windowTitle.empty()) return false;
  Release();

  // One copy at a time: wait while another holds the lock.
  VnClock& clock = VnGetClock();
  bool told = false;
  for (;;) {
    int error = 0;
    // A failed try with error 0 means another copy holds the lock, so the loop waits; any other
    // error ends Init.
    if (mutex_.TryLock(&error)) break;
    if (error != 0) {
      std::fprintf(stderr, "VnQTestMode: cannot take the lock %s: %s\n", VnLockFile::PathOf("GAME_EXE").c_str(),
                   std::strerror(error));
      return false;
    }
    if (!told) std::fprintf(stderr, "VnQTestMode: another copy is running; waiting for it to end\n");
    told = true;
    clock.Sleep(100);
  }
  if (VnWindow::FindOfClass(param.windowClassName)) {
    std::fprintf(stderr, "VnQTestMode: a window of class %s exists already\n", param.windowClassName.c_str());
    Release();
    return false;
  }

  std::srand(clock.Now());
  // Set before the window exists, so that messages sent during its creation can already find this
  // framework through WindowProc.
  g_framework = this;
  baseResolution_ = param.baseResolution;
  state_ = Create;
  frameTime_ = accumulator_ = VnFrameTime();
  nextSceneId_ = param.firstSceneId;
  deadline_ = 0;
  deviceLost_ = false;
  scenesEnabled_ = true;
  g_windowClosed = false;
  noticeDone_ = param.noticeTexturePath.empty();
  noticeStart_ = -1;
  windowClass_ = param.windowClassName;

  if (!CreateInterface(param)) {
    Release();
    return false;
  }
  g_interface = interface_;
  fade_.reset(new (std::nothrow) VnFadeCtrl);
  if (!fade_ || !fade_->Create(interface_->GetDevice(), interface_->GetResolution(), baseResolution_)) {
    std::fprintf(stderr, "VnQTestMode: cannot create the fade\n");
    Release();
    return false;
  }
  fade_->Setup(0, 0, 0, 30, 30);
  if (!CreateRenderTargets()) {
    std::fprintf(stderr, "VnQTestMode: cannot create the render targets\n");
    Release();
    return false;
  }
  return true;
}

bool VnFrameworkBase::CreateInterface(const VnFrameworkParamType& param) {
  VnInterfaceBaseType* itf = NewInterface();
  if (!itf) return false;
  // Stored before anything else can fail, so that the Release in Init deletes it on each error
  // path.
  interface_ = itf;
  itf->FreeTextBuffer();

  // No window and no devices until the cabinet I/O opens.
  VnClock& clock = VnGetClock();
  while (!OpenCabinet()) {
    if (!g_waitReported) std::fprintf(stderr, "VnQTestMode: waiting for the cabinet I/O (trying every 100 ms)\n");
    g_waitReported = true;
    clock.Sleep(100);
  }

  itf->instance = param.instance;
  std::string exe = VnExeDirectory();
  if (exe.empty()) return false;
  itf->exeDirectory = VnReplaceAll(exe, "\\", "/");

  itf->systemIniPath = param.systemIniPath;
  itf->bgmVolume = itf->seVolume = 1.0f;
  itf->credit = itf->coin = 1;
  itf->resolution = 0;
  itf->demoPlaySound = true;
  itf->soundMode = 2;
  // The ini is read before the window is made because its VideoSetting decides the window's size.
  // An empty path keeps the defaults above; a path whose settings can't be read stops the start.
  if (!param.systemIniPath.empty() && !ReadSystemIni(itf)) {
    std::fprintf(stderr, "VnQTestMode: the system ini %s lacks a setting\n", param.systemIniPath.c_str());
    return false;
  }

  int w, h;
  VnGetResolutionSize(itf->resolution, w, h);
  window_ = VnWindow::Create(&VnFrameworkBase::WindowProc, param.windowClassName, param.windowTitle, w, h);
  if (!window_) return false;
  window_->Show(true);
  itf->window = window_.get();

  itf->followUpProgram = param.followUpProgram;
  static int baseSizes[3][2] = {{640, 480}, {800, 600}, {1024, 768}};
  int b = baseResolution_ >= 0 && baseResolution_ <= 2 ? baseResolution_ : 0;
  itf->baseSize = baseSizes[b];

  static const VnKesh2DParamType kNone;
  return itf->Init(baseResolution_, param.noticeTexturePath.empty() ? nullptr : param.noticeTexturePath.c_str(),
                   param.kesh ? *param.kesh : kNone);
}

bool VnFrameworkBase::ReadSystemIni(VnInterfaceBaseType* itf) {
  KIniCtrl ini;
  bool ok = ini.Open(nullptr, itf->systemIniPath.c_str());
  struct Key {
    const char* section;
    const char* key;
  } keys[7] = {{"CONFIGURATION", "CREDIT"},     {"CONFIGURATION", "COIN"},   {"CONFIGURATION", "VideoSetting"},
               {"SOUND SETTING", "BGMVolume"},  {"SOUND SETTING", "SEVolume"}, {"SOUND SETTING", "DemoPlaySound"},
               {"SOUND SETTING", "SoundMode"}};
  int v[7];
  // Stops at the first key that fails or is negative. Nothing is copied to itf until all seven
  // have passed, so a bad ini leaves the defaults whole.
  for (int i = 0; ok && i < 7; ++i) {
    ok = ini.LoadInt(keys[i].section, keys[i].key, -1) && ini.GetInt(v[i], keys[i].section, keys[i].key) && v[i] >= 0;
  }
  ini.Clear();
  if (!ok) return false;
  itf->credit = v[0];
  itf->coin = v[1];
  itf->resolution = v[2];
  itf->bgmVolume = v[3] / 100.0f;
  itf->seVolume = v[4] / 100.0f;
  itf->demoPlaySound = v[5] >= 1;
  itf->soundMode = v[6] == 0 ? 2 : 1;
  return true;
}

// The order runs from user to used: the scene needs the interface to free its group, the back
// buffer and fade hold device objects, and the interface's devices use the window. The lock goes
// last, so a waiting copy starts after this window is gone. Each step copes with what is already
// released, which lets Init call this at any point.
void VnFrameworkBase::Release() {
  if (scene_) DeleteScene();
  ReleaseRenderTargets();
  fade_.reset();
  if (interface_) {
    interface_->Release();
    delete interface_;
    interface_ = nullptr;
  }
  if (g_interface && g_framework == this) g_interface = nullptr;
  window_.reset();
  if (g_framework == this) g_framework = nullptr;
  mutex_.Unlock();
}

bool VnFrameworkBase::RunLoop() {
  update_ = &VnFrameworkBase::UpdateNotice;
  draw_ = &VnFrameworkBase::DrawNotice;
  VnClock& clock = VnGetClock();
  for (;;) {
    std::rand();
    VnMessage m;
    bool quit = false;
    while (window_ && window_->Peek(m)) {
      if (m.message == vnmsg::Quit) {
        quit = true;
        break;
      }
      window_->Dispatch(m);
    }
    if (quit || !window_) break;
    if (!g_windowClosed) {
      (this->*update_)();
      RenderFrame();
    }
    ++frames_;
    // The loop paces itself in both screen modes (no vertical sync to rely on).
    clock.WaitUntil(deadline_);
    // Deadlines are whole milliseconds, so the fraction is carried on: 16.67 leaves 0.67, the next
    // sum is 17.33 and the step 17 ms. Over time the steps average 16.67 ms.
    accumulator_ = frameTime_ + (accumulator_ - std::trunc(accumulator_));
    // The next deadline follows the last one, so a frame that ran late is made
    // up by the next; more than a frame behind, timing starts afresh.
    const uint32_t step = static_cast<uint32_t>(std::trunc(accumulator_));
    const uint32_t now = clock.Now();
    // Unsigned subtraction read as signed stays right when the clock wraps. With a step of 17, a
    // frame 5 ms late keeps deadline_ as the base, and one 40 ms late takes now.
    const uint32_t base = static_cast<int32_t>(now - deadline_) > static_cast<int32_t>(step) ? now : deadline_;
    deadline_ = base + step;
    clock.Sleep(1);
  }
  return true;
}

void VnFrameworkBase::UpdateNotice() {
  const uint32_t now = VnGetClock().Now();
  // noticeStart_ is 64 bits wide so that -1 can't collide with a clock value.
  if (noticeStart_ < 0) noticeStart_ = now;
  if (now - static_cast<uint32_t>(noticeStart_) > 3000) noticeDone_ = true;
}

void VnFrameworkBase::DrawNotice() {
  interface_->DrawNotice();
  // Both pointers change together, and from the draw side, so the notice is drawn at least once.
  // While the window is minimized or the device is lost this isn't reached and the notice phase
  // goes on.
  if (noticeDone_) {
    update_ = &VnFrameworkBase::UpdateScenes;
    draw_ = &VnFrameworkBase::DrawScenes;
  }
}

void VnFrameworkBase::RenderFrame() {
  if (!window_ || window_->IsMinimized()) return;
  if (deviceLost_) {
    // Direct3D 9 can't reset a device while a back buffer reference is held. The frame that
    // restores the device draws nothing; drawing resumes with the next.
    ReleaseRenderTargets();
    if (interface_->RestoreDevice() && CreateRenderTargets()) deviceLost_ = false;
    return;
  }
  if (!interface_->BeginScene()) {
    deviceLost_ = true;
  } else {
    (this->*draw_)();
    interface_->EndScene();
  }
  if (!deviceLost_ && !interface_->Present()) deviceLost_ = true;
}

bool VnFrameworkBase::CreateRenderTargets() {
  d3d9::Device* dev = interface_ ? interface_->GetDevice() : nullptr;
  if (!dev || d3d9::failed(dev->GetBackBuffer(&backBuffer_))) {
    backBuffer_ = nullptr;
    return false;
  }
  // Scenes draw straight into the back buffer: the device layer has no
  // separate render target, so a window resolution other than the base one
  // shows the scenes unscaled.
  if (interface_->GetResolution() != baseResolution_) {
    static bool told = false;
    if (!told) std::fprintf(stderr, "VnQTestMode: scenes are drawn unscaled at the window's size\n");
    told = true;
  }
  if (!interface_->IsReady()) {
    ReleaseRenderTargets();
    return false;
  }
  return true;
}

void VnFrameworkBase::ReleaseRenderTargets() { KdxSafeRelease(backBuffer_); }

// Runs one frame of the state machine. Devices are updated first so that the scene reads this
// frame's input.
void VnFrameworkBase::UpdateScenes() {
  interface_->UpdateDevices();
  if (scenesEnabled_) {
    switch (state_) {
      case Run: {
        VnChangeSceneParam<int> change(noChangeId_, fade_.get());
        if (scene_) scene_->Update(change);
        if (change.nextScene != noChangeId_) {
          nextSceneId_ = change.nextScene;
          fade_->StartFadeOut();
          state_ = FadeOut;
        }
        break;
      }
      case FadeIn:
        if (!fade_->Step()) state_ = Run;
        break;
      case FadeOut:
        if (!fade_->Step()) {
          // A negative id ends the program: Close sets g_windowClosed, and Closing has no case of
          // its own, so the switch does nothing more.
          if (nextSceneId_ < 0) {
            if (window_) window_->Send(vnmsg::Close);
            state_ = Closing;
          } else {
            state_ = Delete;
          }
        }
        break;
      case Delete:
        DeleteScene();
        state_ = Create;
        break;
      case Create:
        scene_ = CreateScene(nextSceneId_);
        if (scene_) scene_->Init();
        fade_->StartFadeIn();
        state_ = FadeIn;
        break;
      default:
        break;
    }
  }
  // Gets the state as this frame's step left it, and runs during fades too, so sprites can go on
  // moving then.
  if (scene_) scene_->AfterUpdate(state_);
  LaunchCheck();
}

void VnFrameworkBase::LaunchCheck() {
  if (interface_->followUpProgram.empty() || !interface_->IsTestSwitchPressed()) return;
  const std::string dir = interface_->exeDirectory;
  const std::string path = dir + interface_->followUpProgram;
  // The cabinet I/O and the window are closed before the other program starts. Close also stops
  // further updates, so the program is started once.
  CloseCabinet();
  if (window_) window_->Send(vnmsg::Close);
  StartProgram(path, dir);
}

void VnFrameworkBase::DeleteScene() {
  if (!scene_) return;
  // Read before the delete. The group is freed after the scene, whose Exit may still use its
  // resources. What the interface loads for itself sits in group -1 and stays.
  int group = scene_->GetSceneId();
  scene_->Exit();
  delete scene_;
  scene_ = nullptr;
  if (interface_) interface_->ReleaseGroup(group);
}

// The fade covers the scene, while the coin display is drawn after it and stays visible at full
// black.
void VnFrameworkBase::DrawScenes() {
  d3d9::Device* dev = interface_->GetDevice();
  if (dev) dev->Clear(d3d9::ClearTarget | d3d9::ClearZBuffer, 0xFF000000, 1.0f, 0);
  if (scene_) scene_->Draw();
  fade_->Draw();
  interface_->DrawOverlayHook();
  interface_->DrawCoinDisplay();
}
