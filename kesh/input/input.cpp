/*
 * Turns raw keys, mouse, pads and cabinet switches into held, pressed and repeat flags for
 * numbered logical inputs. Create clears the bindings, so AddCustomInput has to come after it.
 * Update then runs once a frame: it samples the pads and the mouse first, tests the bindings of
 * each input against those samples, and polls the cabinet last. Callers read the flags through
 * FindCustomInfo, and they hold until the next Update or ClearAll.
 */
#include "kesh/input/input.h"

#include "kesh/input/cabinet.h"

bool KdxICustomBind::operator==(const KdxICustomBind& o) const {
  if (kind != o.kind) return false;
  switch (kind) {
    case KdxIBindKey: return key == o.key;
    case KdxIBindMouse: return mouse == o.mouse;
    case KdxIBindCabinet: return cabinet == o.cabinet;
    // Only the fields that the kind uses are compared.
    case KdxIBindPad: return pad == o.pad && padCode == o.padCode && threshold == o.threshold;
    default: return true;
  }
}

KdxICustomBind KdxIDecodeBinding(uint32_t word) {
  KdxICustomBind b;
  const uint32_t key = word & 0xFF, mouse = (word >> 8) & 0xFF, pad = (word >> 16) & 0xFF, cab = word >> 24;
  if (key) {
    b.kind = KdxIBindKey;
    b.key = uint8_t(key);
  } else if (mouse) {
    // A mouse code above 8 has no entry in the table of active(), so the binding stays
    // KdxIBindNone and AddCustomInput refuses it.
    if (mouse > 8) return b;
    b.kind = KdxIBindMouse;
    b.mouse = uint8_t(mouse);
  } else if (pad) {
    b.pad = int((pad - 1) / 64);
    // Each pad owns 64 codes, counted from 1. Byte 65 is pad 1, code 0, so button 0 (padCode 48).
    // Byte 97 is pad 1, code 32, axis 33, so Y below -100.
    const uint32_t code = (pad - 1) % 64, axis = pad % 64;
    if (code < 32) {
      b.padCode = int(code) + 48;
    } else if (axis >= 33 && axis <= 36) {
      b.padCode = axis <= 34 ? 1 : 0;                  // Y, X
      b.threshold = (axis == 33 || axis == 35) ? -100 : 100;
    } else {
      return b;  // no such pad input
    }
    b.kind = KdxIBindPad;
  } else if (cab) {
    b.kind = KdxIBindCabinet;
    b.cabinet = uint8_t(cab);
  }
  return b;
}

void KdxiMouse::Update(int screenWidth, int screenHeight) {
  state = KdxiMButtonStateType();
  // Events gathered since the last update move into the state and are cleared at the end, so a
  // double click or wheel step shows for one update.
  static_cast<KdxiMButtonCBMsgType&>(state) = events;
  int cw = 0, ch = 0;
  if (dinput::cursor(state.clientX, state.clientY, state.screenX, state.screenY, cw, ch) && cw > 0 && ch > 0) {
    // Scales from the client area to the logical screen: at width 640 in a client area 1280 wide,
    // clientX 320 becomes 160. If the cursor can't be read, x and y stay 0.
    state.x = int(state.clientX * (double(screenWidth) / cw));
    state.y = int(state.clientY * (double(screenHeight) / ch));
  }
  state.left = dinput::keyDown(1);
  state.right = dinput::keyDown(2);
  state.middle = dinput::keyDown(4);
  events = KdxiMButtonCBMsgType();
}

int KdxiGamePad::Create() {
  Release();
  for (int i = 0; i < 8; ++i) {
    auto j = std::make_unique<dinput::Joystick>();
    // Stops at the first index that fails to open, which keeps the pads in slots 0 to count_ - 1
    // without gaps.
    if (!j->open(i)) break;
    j->acquire();
    pads_[count_++] = std::move(j);
  }
  return count_;
}

void KdxiGamePad::Release() {
  for (auto& p : pads_) p.reset();
  count_ = 0;
}

void KdxiGamePad::Acquire() {
  for (int i = 0; i < count_; ++i) pads_[i]->acquire();
}

void KdxiGamePad::Unacquire() {
  for (int i = 0; i < count_; ++i) pads_[i]->unacquire();
}

// A pad that stays lost keeps its last state.
void KdxiGamePad::Poll() {
  for (int i = 0; i < count_; ++i) {
    pads_[i]->acquire();
    // A lost pad is acquired again and polled a second time; other errors end the attempts at
    // once.
    for (int attempt = 0; attempt < 2; ++attempt) {
      DIJOYSTATE s;
      dinput::PollResult r = pads_[i]->poll(s);
      if (r == dinput::PollResult::Ok || r == dinput::PollResult::NoEffect) {
        states_[i] = s;
        break;
      }
      if (r != dinput::PollResult::InputLost) break;
      pads_[i]->acquire();
    }
  }
}

bool KdxInput::Create(void* window) {
  Release();
  window_ = window;
  mouse_ = std::make_unique<KdxiMouse>();
  pad_ = std::make_unique<KdxiGamePad>();
  // Having no pad is not a failure. The object is dropped, so GetPadCount gives -1 and Update
  // skips polling.
  if (pad_->Create() == 0) pad_.reset();
  return true;
}

void KdxInput::Release() {
  inputs_.clear();
  if (mouse_) mouse_->Release();
  mouse_.reset();
  pad_.reset();
  window_ = nullptr;
}

bool KdxInput::AddCustomInput(int id, uint32_t word) {
  KdxICustomBind b = KdxIDecodeBinding(word);
  if (b.kind == KdxIBindNone) return false;
  auto it = inputs_.find(id);
  if (it == inputs_.end()) {
    inputs_[id].binds.push_back(b);
    return true;
  }
  // Refusing a binding the input already has keeps the list free of duplicates.
  for (const auto& have : it->second.binds)
    if (have == b) return false;
  it->second.binds.push_back(b);
  return true;
}

KdxICustomInfoType* KdxInput::FindCustomInfo(int id) {
  auto it = inputs_.find(id);
  return it == inputs_.end() ? nullptr : &it->second;
}

bool KdxInput::GetPadState(DIJOYSTATE& out, int index) const {
  const DIJOYSTATE* s = pad_ ? pad_->State(index) : nullptr;
  if (!s) return false;
  out = *s;
  return true;
}

void KdxInput::ClearAll() {
  for (auto& kv : inputs_) kv.second.clear();
}

bool KdxInput::active(const KdxICustomBind& b) const {
  switch (b.kind) {
    case KdxIBindKey:
      // Only keys depend on the window being active; the other kinds are tested regardless.
      return dinput::windowActive() && dinput::keyDown(b.key);
    case KdxIBindMouse: {
      if (!mouse_) return false;
      const KdxiMButtonStateType& m = mouse_->state;
      const uint8_t v[9] = {0, m.left, m.leftDouble, m.right, m.rightDouble, m.middle, m.middleDouble, m.wheelUp, m.wheelDown};
      return b.mouse <= 8 && v[b.mouse];
    }
    case KdxIBindCabinet:
      return KeshTestCabinetSwitch(b.cabinet);
    case KdxIBindPad: {
      // Also covers a missing pad_, since the count is then -1, and it ensures that State below
      // returns a pointer.
      if (b.pad >= GetPadCount()) return false;
      const DIJOYSTATE* s = pad_->State(b.pad);
      if (b.threshold == 0) return b.padCode >= 48 && b.padCode < 80 && s->rgbButtons[b.padCode - 48];
      const int32_t v = b.padCode == 0 ? s->lX : s->lY;
      return b.threshold < 0 ? v < -100 : v > 100;
    }
    default:
      return false;
  }
}

void KdxInput::Update() {
  if (pad_) pad_->Poll();
  if (mouse_) mouse_->Update(width_, height_);
  for (auto& kv : inputs_) {
    KdxICustomInfoType& in = kv.second;
    in.held = in.pressed = in.repeat = 0;
    bool on = false;
    // One active binding is enough, so several bindings of an input act as a single one: moving
    // from one to another without a gap gives no new press.
    for (const auto& b : in.binds)
      if ((on = active(b))) break;
    if (!on) {
      in.latch = 0;
      in.counter = 0;
      continue;
    }
    in.held = 1;
    // The latch stays set until a frame finds no binding active, which limits pressed to the first
    // held frame.
    if (!in.latch) {
      in.latch = 1;
      in.pressed = 1;
    }
    // With the defaults 12 and 3, the counter runs from 0 to 15 and then returns to 12, so repeat
    // is set on held frames 1, 13, 17, 21 and so on.
    in.repeat = in.counter == 0 || in.counter == delay_;
    if (++in.counter > delay_ + interval_) in.counter = delay_;
  }
  // cabinet bindings therefore see the previous frame's switch words
  PollCabinetIO();
}
