/*
 * Turns SDL events into a queue of window messages and passes messages to the window procedure.
 * Peek takes from the queue and pumps SDL only when it is empty, while Send and Dispatch call the
 * procedure directly. The class lock is taken in Create and given up in Destroy, and FindOfClass
 * looks for that lock.
 */
#include "System/Base/vn_window.h"

#include <SDL/SDL.h>

#include "arcade/io/desktop_cabinet.h"

namespace {
const uint32_t kDoubleClickMs = 500;
std::string classLockName(const std::string& className) { return className + ".window"; }
}  // namespace

VnWindow::VnWindow(VnWindowProcType proc, const std::string& className, const std::string& title, int w, int h)
    : proc_(proc), window_(new d3d9::Window(title, w, h)), classLock_(classLockName(className)), width_(w), height_(h) {}

VnWindow::~VnWindow() = default;

std::unique_ptr<VnWindow> VnWindow::Create(VnWindowProcType proc, const std::string& className,
                                           const std::string& title, int clientWidth, int clientHeight) {
  if (!proc || className.empty() || clientWidth <= 0 || clientHeight <= 0) return nullptr;
  std::unique_ptr<VnWindow> w(new VnWindow(proc, className, title, clientWidth, clientHeight));
  // When the lock can't be had, the window just built is freed by its unique_ptr.
  if (!w->classLock_.TryLock()) return nullptr;
  return w;
}

bool VnWindow::FindOfClass(const std::string& className) { return VnLockFile::HeldElsewhere(classLockName(className)); }

void VnWindow::Destroy() {
  if (destroyed_) return;
  // Set before the send, so a procedure that calls Destroy again returns at once instead of
  // recursing.
  destroyed_ = true;
  Send(vnmsg::Destroy);
  classLock_.Unlock();
}

void VnWindow::Post(uint32_t message, uintptr_t wParam, intptr_t lParam) { queue_.push_back({message, wParam, lParam}); }

intptr_t VnWindow::Send(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  return proc_ ? proc_(this, message, wParam, lParam) : 0;
}

bool VnWindow::Peek(VnMessage& out) {
  if (queue_.empty()) PumpEvents();
  if (queue_.empty()) return false;
  out = queue_.front();
  queue_.pop_front();
  return true;
}

void VnWindow::PumpEvents() {
  // After Destroy no more events are read, but messages already queued can still be peeked.
  if (!SDL_WasInit(SDL_INIT_VIDEO) || destroyed_) return;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        Post(vnmsg::Close);
        break;
      case SDL_ACTIVEEVENT:
        if (e.active.state & SDL_APPINPUTFOCUS) Post(vnmsg::Activate, e.active.gain ? 1 : 0);
        if (e.active.state & SDL_APPACTIVE) minimized_ = !e.active.gain;
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        // On the desk the cabinet's switches are keys.
        if (DesktopCabinet* desk = DesktopCabinet::Instance()) desk->FeedKey(e.key.keysym.sym, e.type == SDL_KEYDOWN);
        if (e.type == SDL_KEYUP) Post(vnmsg::KeyUp, static_cast<uintptr_t>(e.key.keysym.sym));
        break;
      case SDL_MOUSEBUTTONDOWN: {
        int b = e.button.button;
        if (b == SDL_BUTTON_WHEELUP || b == SDL_BUTTON_WHEELDOWN) {
          // Wheel distance in the high word: positive away from the user.
          int16_t delta = b == SDL_BUTTON_WHEELUP ? 120 : -120;
          // Going through uint16_t keeps the sign out of the bits above the high word: -120
          // becomes 0xFF88, giving 0xFF880000.
          Post(vnmsg::MouseWheel, static_cast<uintptr_t>(static_cast<uint16_t>(delta)) << 16);
          break;
        }
        int i = b == SDL_BUTTON_LEFT ? 0 : b == SDL_BUTTON_RIGHT ? 1 : b == SDL_BUTTON_MIDDLE ? 2 : -1;
        if (i < 0) break;
        uint32_t now = SDL_GetTicks();
        // Unsigned subtraction stays right when the tick count wraps; exactly 500 ms still counts
        // as a double click.
        if (downSeen_[i] && now - lastDown_[i] <= kDoubleClickMs) {
          static const uint32_t kinds[3] = {vnmsg::LButtonDblClk, vnmsg::RButtonDblClk, vnmsg::MButtonDblClk};
          Post(kinds[i]);
          // Forgetting the first press makes a third quick click start a new pair instead of a
          // second double click.
          downSeen_[i] = false;
        } else {
          downSeen_[i] = true;
          lastDown_[i] = now;
        }
        break;
      }
      default:
        break;
    }
  }
}
