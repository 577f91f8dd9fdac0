/*
 * Answers polled questions about keys, mouse, window focus and pads from SDL's current state.
 * Keyboard, mouse and focus queries need a video surface and give false without one. A pad fills a
 * record only when it is both open and acquired.
 */
#include "platform/dinput/dinput.h"

#include <SDL/SDL.h>

#include <cstring>

namespace dinput {

namespace {

// SDL numbers letters, digits, function keys and keypad digits in unbroken runs, so an offset is
// enough: 0x74 is four past 0x70 and gives F5.
SDLKey toSdl(int vk) {
  if (vk >= 'A' && vk <= 'Z') return SDLKey(SDLK_a + (vk - 'A'));
  if (vk >= '0' && vk <= '9') return SDLKey(SDLK_0 + (vk - '0'));
  if (vk >= 0x70 && vk <= 0x7B) return SDLKey(SDLK_F1 + (vk - 0x70));
  if (vk >= 0x60 && vk <= 0x69) return SDLKey(SDLK_KP0 + (vk - 0x60));
  switch (vk) {
    case 0x08: return SDLK_BACKSPACE;
    case 0x09: return SDLK_TAB;
    case 0x0D: return SDLK_RETURN;
    case 0x10: return SDLK_LSHIFT;
    case 0x11: return SDLK_LCTRL;
    case 0x12: return SDLK_LALT;
    case 0x1B: return SDLK_ESCAPE;
    case 0x20: return SDLK_SPACE;
    case 0x21: return SDLK_PAGEUP;
    case 0x22: return SDLK_PAGEDOWN;
    case 0x23: return SDLK_END;
    case 0x24: return SDLK_HOME;
    case 0x25: return SDLK_LEFT;
    case 0x26: return SDLK_UP;
    case 0x27: return SDLK_RIGHT;
    case 0x28: return SDLK_DOWN;
    case 0x2C: return SDLK_PRINT;
    case 0x2D: return SDLK_INSERT;
    case 0x2E: return SDLK_DELETE;
    default: return SDLK_UNKNOWN;
  }
}

bool videoUp() { return SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetVideoSurface(); }

// Each half has its own divisor because the 16-bit range is uneven: -32768 gives -1000 and 32767
// gives 1000. The product fits in 32 bits.
int32_t scaleAxis(Sint16 v) { return int32_t(v) * 1000 / (v < 0 ? 32768 : 32767); }

}  // namespace

bool keyDown(int vk) {
  if (!videoUp()) return false;
  // SDL's key and mouse state moves only when events are pumped; without this a caller polling in
  // a loop could see the same state forever.
  SDL_PumpEvents();
  if (vk == 1 || vk == 2 || vk == 4) {
    Uint8 b = SDL_GetMouseState(nullptr, nullptr);
    return b & SDL_BUTTON(vk == 1 ? SDL_BUTTON_LEFT : vk == 2 ? SDL_BUTTON_RIGHT : SDL_BUTTON_MIDDLE);
  }
  SDLKey k = toSdl(vk);
  if (k == SDLK_UNKNOWN) return false;
  int n = 0;
  Uint8* keys = SDL_GetKeyState(&n);
  return keys && int(k) < n && keys[k];
}

bool windowActive() { return videoUp() && (SDL_GetAppState() & SDL_APPINPUTFOCUS); }

bool cursor(int& cx, int& cy, int& sx, int& sy, int& cw, int& ch) {
  if (!videoUp()) return false;
  SDL_GetMouseState(&cx, &cy);
  sx = cx;  // no window position in SDL 1.2: screen and client coincide
  sy = cy;
  cw = SDL_GetVideoSurface()->w;
  ch = SDL_GetVideoSurface()->h;
  return true;
}

int joystickCount() {
  // The joystick subsystem is started on first use; if that fails, the count is zero.
  if (!SDL_WasInit(SDL_INIT_JOYSTICK) && SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return 0;
  return SDL_NumJoysticks();
}

Joystick::~Joystick() {
  if (joy_) SDL_JoystickClose(static_cast<SDL_Joystick*>(joy_));
}

bool Joystick::open(int index) {
  if (index >= joystickCount()) return false;
  joy_ = SDL_JoystickOpen(index);
  if (!joy_) return false;
  const char* n = SDL_JoystickName(index);
  name_ = n ? n : "";
  return true;
}

PollResult Joystick::poll(JoyState& out) {
  if (!joy_) return PollResult::Fail;
  // Both early returns leave the caller's record untouched.
  if (!acquired_) return PollResult::InputLost;
  SDL_JoystickUpdate();
  SDL_Joystick* j = static_cast<SDL_Joystick*>(joy_);
  // Axes and buttons the pad lacks, and the sliders, keep this zero.
  std::memset(&out, 0, sizeof out);
  int32_t* axes[6] = {&out.lX, &out.lY, &out.lZ, &out.lRx, &out.lRy, &out.lRz};
  for (int a = 0; a < 6 && a < SDL_JoystickNumAxes(j); ++a) *axes[a] = scaleAxis(SDL_JoystickGetAxis(j, a));
  // All bits set means a centred hat; zero would mean pushed forward.
  for (int h = 0; h < 4; ++h) out.rgdwPOV[h] = 0xFFFFFFFF;
  for (int b = 0; b < 32 && b < SDL_JoystickNumButtons(j); ++b) out.rgbButtons[b] = SDL_JoystickGetButton(j, b) ? 0x80 : 0;
  return PollResult::Ok;
}

}  // namespace dinput
