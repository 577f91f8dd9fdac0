/*
 * Turns keyboard, joystick and cabinet state into 16-bit button words, and steps through, loads
 * and saves recorded words. Devices are first brought into a common PadState, which padWord then
 * reduces to a word, so the thresholds and button assignments apply in one place. The devices and
 * settings come from the shared inputSources record. An InputStream advances one word per next,
 * and its held, pressed and released queries compare that word with the one before.
 */
#include "game/frame/input/input.h"

#include "game/frame/config/config.h"
#include "game/frame/input/inputio.h"

#include <SDL/SDL.h>
#include <cstring>

namespace strivalon {

namespace {

// Numbers outside 0 to 11 count as not held, so they never reach inputButton.
bool bit(uint16_t word, int button) { return button >= 0 && button < 12 && (word & inputButton(button)); }

const IConfig& config() {
  static const Config defaults;
  const IConfig* c = inputSources().config;
  return c ? *c : defaults;
}

bool keyDown(const uint8_t* keys, int numKeys, int32_t key) {
  // The key code comes from the settings, so a value outside SDL's array reads as not pressed.
  return key >= 0 && key < numKeys && keys[key];
}

bool padButton(const PadState& pad, int32_t n) {
  return n >= 0 && n < static_cast<int32_t>(sizeof pad.buttons) && pad.buttons[n];
}

}  // namespace

void InputStream::next() {
  // Past the end, a zero word is appended and read, so the stream grows by one word per call. In
  // an empty stream the first call adds word 0, reads it and leaves position at 1.
  if (position < 0 || static_cast<size_t>(position) >= words.size()) {
    words.push_back(0);
    position = static_cast<int32_t>(words.size() - 1);
  }
  // The old word must be saved before current is replaced, or presses and releases could not be
  // told apart from holding.
  previous = current;
  current = words[static_cast<size_t>(position)];
  ++position;
}

bool InputStream::isHeld(int button) const { return bit(current, button); }
bool InputStream::isPressed(int button) const { return bit(current, button) && !bit(previous, button); }
bool InputStream::isReleased(int button) const { return !bit(current, button) && bit(previous, button); }

// Replaces the words only: position, current and previous keep their values. On failure the stream
// is left empty, not partly filled.
bool InputStream::load(gzFile in) {
  words.clear();
  int32_t count = 0;
  if (!readInt32(in, count) || count < 0) return false;
  // Grow with what actually arrives, so a count beyond the data fails without a
  // large allocation.
  const size_t chunk = 4096;
  unsigned char buf[chunk * 2];
  size_t left = static_cast<size_t>(count);
  while (left > 0) {
    size_t n = left < chunk ? left : chunk;
    if (gzread(in, buf, static_cast<unsigned>(n * 2)) != static_cast<int>(n * 2)) {
      words.clear();
      return false;
    }
    // The low byte comes first whatever the machine's byte order: bytes 0x34, 0x12 give 0x1234.
    // save writes them the same way.
    for (size_t i = 0; i < n; ++i) words.push_back(static_cast<uint16_t>(buf[2 * i] | (buf[2 * i + 1] << 8)));
    left -= n;
  }
  return true;
}

bool InputStream::save(gzFile out) const {
  if (!writeInt32(out, static_cast<int32_t>(words.size()))) return false;
  std::vector<unsigned char> bytes(words.size() * 2);
  for (size_t i = 0; i < words.size(); ++i) {
    bytes[2 * i] = static_cast<unsigned char>(words[i]);
    bytes[2 * i + 1] = static_cast<unsigned char>(words[i] >> 8);
  }
  // An empty stream is complete with its count of 0, so no data write is tried.
  return bytes.empty() || gzwrite(out, bytes.data(), static_cast<unsigned>(bytes.size())) == static_cast<int>(bytes.size());
}

InputSources& inputSources() {
  static InputSources s;
  return s;
}

// Up wins over down and right over left, so a word never holds opposite directions. The arrow keys
// work even when the settings assign other keys.
uint16_t keyboardWord(const uint8_t* keys, int numKeys, const IConfig& c) {
  uint16_t w = 0;
  if (keyDown(keys, numKeys, c.keys[6]) || keyDown(keys, numKeys, SDLK_UP))
    w |= kInputUp;
  else if (keyDown(keys, numKeys, c.keys[7]) || keyDown(keys, numKeys, SDLK_DOWN))
    w |= kInputDown;
  if (keyDown(keys, numKeys, c.keys[8]) || keyDown(keys, numKeys, SDLK_RIGHT))
    w |= kInputRight;
  else if (keyDown(keys, numKeys, c.keys[9]) || keyDown(keys, numKeys, SDLK_LEFT))
    w |= kInputLeft;
  for (int i = 0; i < 6; ++i)
    if (keyDown(keys, numKeys, c.keys[i])) w |= inputButton(i);
  return w;
}

void padStateFromCabinet(uint32_t word, PadState& out) {
  std::memset(&out, 0, sizeof out);
  // Bits 5 to 8 are buttons 0 to 3, and bits 0 to 3 are up, down, left and right. The word 0x29
  // therefore gives up, right and button 0.
  for (int i = 0; i < 4; ++i) out.buttons[i] = (word >> (5 + i)) & 1;
  if (word & 0x01)
    out.y = -32767;
  else if (word & 0x02)
    out.y = 32767;
  if (word & 0x08)
    out.x = 32767;
  else if (word & 0x04)
    out.x = -32767;
}

void padStateFromJoystick(const JoystickSnapshot& js, const IConfig& c, PadState& out) {
  std::memset(&out, 0, sizeof out);
  // An axis the joystick lacks reads as centred.
  auto axis = [&](int32_t i) -> int32_t {
    return (i >= 0 && i < js.numAxes && i < 8) ? js.axes[i] : 0;
  };
  for (int i = 0; i < 16 && i < js.numButtons; ++i) out.buttons[i] = js.buttons[i] ? 1 : 0;
  // Axes 2 to 4 also act as buttons 16 to 21, two per axis, so the settings can assign them like
  // real ones. With the threshold at 15000, axis 3 at 20000 presses button 18 and at -20000 button
  // 19.
  for (int k = 0; k < 3; ++k) {
    int32_t v = axis(2 + k);
    if (v > c.threshold1) out.buttons[16 + 2 * k] = 1;
    if (v < -c.threshold1) out.buttons[17 + 2 * k] = 1;
  }
  out.x = axis(0);
  out.y = axis(1);
  if (c.daxis1 >= 0 && c.daxis1 < 5) out.extra[0] = axis(c.daxis1);
  if (c.daxis2 >= 0 && c.daxis2 < 5) out.extra[1] = axis(c.daxis2);
  // Comes after the stick so that a pressed hat direction overrides it; a centred hat leaves the
  // stick's values.
  if (c.hat && js.numHats > 0) {
    if (js.hat & SDL_HAT_UP) out.y = -32767;
    if (js.hat & SDL_HAT_DOWN) out.y = 32767;
    if (js.hat & SDL_HAT_LEFT) out.x = -32767;
    if (js.hat & SDL_HAT_RIGHT) out.x = 32767;
  }
}

uint16_t padWord(const PadState& pad, const IConfig& c) {
  uint16_t w = 0;
  // Negative y is up. A value equal to the threshold still counts as centred, and threshold1
  // serves both axes.
  if (pad.y < -c.threshold1)
    w |= kInputUp;
  else if (pad.y > c.threshold1)
    w |= kInputDown;
  if (pad.x > c.threshold1)
    w |= kInputRight;
  else if (pad.x < -c.threshold1)
    w |= kInputLeft;
  for (int i = 0; i < 6; ++i)
    if (padButton(pad, c.pads[i])) w |= inputButton(i);
  return w;
}

void readPadState(PadState& out) {
  std::memset(&out, 0, sizeof out);
  const InputSources& src = inputSources();
  // On the cabinet the joystick is not looked at; a missing reader counts as nothing pressed.
  if (isArcadeTarget()) {
    padStateFromCabinet(src.cabinetWord ? src.cabinetWord() : 0, out);
    return;
  }
  SDL_Joystick* joy = src.joystick;
  // Without a joystick the cleared state stands, which padWord reads as no input.
  if (!joy) return;
  JoystickSnapshot js;
  js.numButtons = SDL_JoystickNumButtons(joy);
  // The loops stop at the snapshot's array sizes although numButtons and numAxes keep the device's
  // full counts, so readers of the snapshot need their own limits.
  for (int i = 0; i < js.numButtons && i < 32; ++i) js.buttons[i] = SDL_JoystickGetButton(joy, i);
  js.numAxes = SDL_JoystickNumAxes(joy);
  for (int i = 0; i < js.numAxes && i < 8; ++i) js.axes[i] = SDL_JoystickGetAxis(joy, i);
  js.numHats = SDL_JoystickNumHats(joy);
  if (js.numHats > 0) js.hat = SDL_JoystickGetHat(joy, 0);
  padStateFromJoystick(js, config(), out);
}

uint16_t getPadInput() {
  PadState pad;
  readPadState(pad);
  return padWord(pad, config());
}

uint16_t getKeyboardInput() {
  int n = 0;
  // The array belongs to SDL and must not be freed. It changes only when SDL's events are pumped,
  // so that has to happen before each reading.
  const Uint8* keys = SDL_GetKeyState(&n);
  if (!keys) return 0;
  return keyboardWord(keys, n, config());
}

}  // namespace strivalon
