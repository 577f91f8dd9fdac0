// The program's window as the framework sees it: one window of the device
// layer, a message queue fed from the window system's events, and a window
// procedure that receives the messages the framework handles.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "System/Base/vn_system.h"
#include "platform/d3d9/window.h"

namespace vnmsg {
enum : uint32_t {
  Destroy = 0x0002,
  Activate = 0x0006,
  Close = 0x0010,
  Quit = 0x0012,
  KeyUp = 0x0101,
  LButtonDblClk = 0x0203,
  RButtonDblClk = 0x0206,
  MButtonDblClk = 0x0209,
  MouseWheel = 0x020A,
};
}  // namespace vnmsg

struct VnMessage {
  uint32_t message = 0;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
};

class VnWindow;
typedef intptr_t (*VnWindowProcType)(VnWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam);

class VnWindow {
public:
  // A window of the class; the class's lock file is held while it exists, so
  // that FindOfClass sees it from every process.
  static std::unique_ptr<VnWindow> Create(VnWindowProcType proc, const std::string& className,
                                          const std::string& title, int clientWidth, int clientHeight);
  // True when a window of the class exists (in any process).
  static bool FindOfClass(const std::string& className);
  ~VnWindow();

  d3d9::Window& DeviceWindow() { return *window_; }
  void Show(bool show) { visible_ = show; }
  bool IsVisible() const { return visible_; }
  bool IsMinimized() const { return minimized_; }
  bool IsDestroyed() const { return destroyed_; }
  int ClientWidth() const { return width_; }
  int ClientHeight() const { return height_; }

  // Sends WM_DESTROY through the procedure (once).
  void Destroy();
  void Post(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);
  void PostQuit(int code) { Post(vnmsg::Quit, static_cast<uintptr_t>(code)); }
  intptr_t Send(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);
  // The next message (window-system events are read first); false when none.
  bool Peek(VnMessage& out);
  // Hands a message to the procedure.
  intptr_t Dispatch(const VnMessage& m) { return Send(m.message, m.wParam, m.lParam); }

private:
  VnWindow(VnWindowProcType proc, const std::string& className, const std::string& title, int w, int h);
  void PumpEvents();

  VnWindowProcType proc_;
  std::unique_ptr<d3d9::Window> window_;
  VnLockFile classLock_;
  std::deque<VnMessage> queue_;
  int width_, height_;
  bool visible_ = false;
  bool minimized_ = false;
  bool destroyed_ = false;
  uint32_t lastDown_[3] = {0, 0, 0};
  bool downSeen_[3] = {false, false, false};
};
