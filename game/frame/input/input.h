// Input words: one 16-bit word per player and update step (bit 0 up, 1 down,
// 2 left, 3 right, 4 + n button n), kept in an InputStream; and the live words of
// the keyboard, the joystick and the cabinet.
#pragma once
#include <cstdint>
#include <vector>
#include <zlib.h>

#include "game/objects/refcounter.h"

struct _SDL_Joystick;

namespace strivalon {

class IConfig;

enum : uint16_t {
  kInputUp = 0x01,
  kInputDown = 0x02,
  kInputLeft = 0x04,
  kInputRight = 0x08,
};
// Bit of button n (0-11).
inline uint16_t inputButton(int n) { return static_cast<uint16_t>(1u << (4 + n)); }

class BaseInput {};

class IInput {
public:
  virtual ~IInput() = default;
  virtual void next() = 0;
  virtual bool isUp() const = 0;
  virtual bool isDown() const = 0;
  virtual bool isLeft() const = 0;
  virtual bool isRight() const = 0;
  virtual bool isHeld(int button) const = 0;
  virtual bool isPressed(int button) const = 0;
  virtual bool isReleased(int button) const = 0;
  virtual bool load(gzFile in) = 0;
  virtual bool save(gzFile out) const = 0;
};

class InputStream : public BaseInput, public IInput, public RefCounter {
public:
  ~InputStream() override = default;
  // One step: a stream that has run out first gets a 0 word.
  void next() override;
  bool isUp() const override { return current & kInputUp; }
  bool isDown() const override { return current & kInputDown; }
  bool isLeft() const override { return current & kInputLeft; }
  bool isRight() const override { return current & kInputRight; }
  bool isHeld(int button) const override;
  bool isPressed(int button) const override;
  bool isReleased(int button) const override;
  // 32-bit little-endian count, then that many 16-bit little-endian words. A count
  // the stream cannot supply fails and leaves the stream empty.
  bool load(gzFile in) override;
  bool save(gzFile out) const override;

  void push(uint16_t word) { words.push_back(word); }
  uint16_t getCurrent() const { return current; }
  uint16_t getPrevious() const { return previous; }
  const std::vector<uint16_t>& getWords() const { return words; }
  int32_t getPosition() const { return position; }

private:
  uint16_t current = 0;
  uint16_t previous = 0;
  std::vector<uint16_t> words;
  int32_t position = 0;
};

// Raw controller state of one frame.
struct PadState {
  uint8_t buttons[23];
  int32_t x, y;       // stick, -32767..32767
  int32_t extra[2];   // axes daxis1, daxis2
};

// One reading of an open joystick.
struct JoystickSnapshot {
  int numButtons = 0;
  uint8_t buttons[32] = {};
  int numAxes = 0;
  int16_t axes[8] = {};
  int numHats = 0;
  uint8_t hat = 0;  // SDL_HAT_* bits of hat 0
};

// Where the live words come from; the App sets these at start-up. Without a
// config the default settings apply.
struct InputSources {
  const IConfig* config = nullptr;
  _SDL_Joystick* joystick = nullptr;
  uint32_t (*cabinetWord)() = nullptr;  // the cabinet input word of the I/O poll
};
InputSources& inputSources();

// The pure mappings.
uint16_t keyboardWord(const uint8_t* keyState, int numKeys, const IConfig& config);
void padStateFromCabinet(uint32_t cabinetWord, PadState& out);
void padStateFromJoystick(const JoystickSnapshot& js, const IConfig& config, PadState& out);
uint16_t padWord(const PadState& pad, const IConfig& config);

// The live readings (SDL key state, the open joystick or the cabinet word).
void readPadState(PadState& out);
uint16_t getPadInput();
uint16_t getKeyboardInput();

}  // namespace strivalon
