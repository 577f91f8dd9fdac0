// Logical inputs of the operator menu, each bound to keys, mouse buttons and
// events, game-pad buttons and axes, or cabinet switches; held, pressed and
// repeat flags per frame.
#pragma once
#include <map>
#include <memory>
#include <vector>

#include "kesh/error.h"
#include "platform/dinput/dinput.h"

using DIJOYSTATE = dinput::JoyState;

enum KdxIBindKind { KdxIBindKey = 0, KdxIBindMouse = 1, KdxIBindCabinet = 2, KdxIBindPad = 3, KdxIBindNone = -1 };

struct KdxICustomBind {
  int kind = KdxIBindNone;
  int pad = 0;
  int padCode = 0;    // a button number + 48, or axis 0 (X) / 1 (Y)
  int threshold = 0;  // -100, 100, or 0 for a button
  uint8_t key = 0, mouse = 0, cabinet = 0;
  bool operator==(const KdxICustomBind& o) const;
};

// The binding of a 32-bit binding word: the lowest non-zero byte decides.
KdxICustomBind KdxIDecodeBinding(uint32_t word);

struct KdxICustomInfoType {
  uint8_t held = 0, pressed = 0, repeat = 0, latch = 0;
  std::vector<KdxICustomBind> binds;
  int counter = 0;
  void clear() { held = pressed = repeat = latch = 0, counter = 0; }
};

struct KdxiMButtonCBMsgType {
  uint8_t leftDouble = 0, rightDouble = 0, middleDouble = 0, wheelUp = 0, wheelDown = 0;
};
struct KdxiMButtonStateType : KdxiMButtonCBMsgType {
  int screenX = 0, screenY = 0, clientX = 0, clientY = 0, x = 0, y = 0;
  uint8_t left = 0, right = 0, middle = 0;
};

class KdxiMouse : public KdxIDevBase {
public:
  void Release() override {}
  void Update(int screenWidth, int screenHeight);
  KdxiMButtonCBMsgType events;  // set by the window's message handler
  KdxiMButtonStateType state;
};

class KdxiGamePad : public KdxIDevBase {
public:
  ~KdxiGamePad() override { Release(); }
  int Create();  // the number of pads made (up to 8)
  void Release() override;
  void Acquire();
  void Unacquire();
  void Poll();
  int GetCount() const { return count_; }
  const DIJOYSTATE* State(int i) const { return i >= 0 && i < count_ ? &states_[i] : nullptr; }

private:
  std::unique_ptr<dinput::Joystick> pads_[8];
  DIJOYSTATE states_[8] = {};
  int count_ = 0;
};

class KdxInput : public KdxIDevBase {
public:
  KdxInput(int repeatDelay = 12, int repeatInterval = 3) : delay_(repeatDelay), interval_(repeatInterval) {}
  ~KdxInput() override { Release(); }
  bool Create(void* window);
  void Release() override;
  bool AddCustomInput(int id, uint32_t word);
  KdxICustomInfoType* FindCustomInfo(int id);
  void SetScreenSize(int width, int height) { width_ = width, height_ = height; }
  int GetPadCount() const { return pad_ ? pad_->GetCount() : -1; }
  bool GetPadState(DIJOYSTATE& out, int index) const;
  void Update();
  // Held, pressed, repeat, latch and counter of every logical input to 0.
  void ClearAll();
  KdxiGamePad* GetGamePad() const { return pad_.get(); }
  KdxiMouse* GetMouse() const { return mouse_.get(); }

private:
  bool active(const KdxICustomBind& b) const;

  int delay_, interval_;
  void* window_ = nullptr;
  std::unique_ptr<KdxiMouse> mouse_;
  std::unique_ptr<KdxiGamePad> pad_;
  std::map<int, KdxICustomInfoType> inputs_;
  int width_ = 640, height_ = 480;
};
