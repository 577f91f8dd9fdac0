// Keyboard, mouse and game pads of the operator menu over SDL 1.2: the
// asynchronous key state by virtual-key code, the cursor, and joysticks with
// axes in -1000..1000 and buttons as 0x80 bytes.
#pragma once
#include <cstdint>
#include <string>

namespace dinput {

// True while the key (a virtual-key code; 1, 2, 4 are the mouse buttons) is down.
bool keyDown(int vk);
// True while the program's window has the input focus.
bool windowActive();
// The cursor in the window (client) and on the screen; false without a window.
bool cursor(int& clientX, int& clientY, int& screenX, int& screenY, int& clientWidth, int& clientHeight);

// The joystick state record: six axes, two sliders, four hats, 32 buttons (80 bytes).
struct JoyState {
  int32_t lX, lY, lZ, lRx, lRy, lRz;
  int32_t rglSlider[2];
  uint32_t rgdwPOV[4];
  uint8_t rgbButtons[32];
};
static_assert(sizeof(JoyState) == 80, "joystick record of 80 bytes");

enum class PollResult { Ok, NoEffect, InputLost, Fail };

// Attached joysticks, opened one by one; every SDL joystick is accepted.
int joystickCount();
class Joystick {
public:
  ~Joystick();
  bool open(int index);
  const std::string& name() const { return name_; }
  void acquire() { acquired_ = true; }
  void unacquire() { acquired_ = false; }
  PollResult poll(JoyState& out);

private:
  void* joy_ = nullptr;
  std::string name_;
  bool acquired_ = false;
};

}  // namespace dinput
