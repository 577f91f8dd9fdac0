/*
 * Feeds tables of raw device states through the two stages of input: first from keyboard, cabinet
 * or joystick to a 16-bit word, then from queued words to held, pressed and released buttons. Pads
 * take two steps, a device function filling a PadState and padWord turning that into a word
 * through the Config. The last test posts messages to a local client and checks that words land in
 * its session's stream and that control codes reach the callbacks in controlActions(), which
 * outlive a single test.
 */
#include "game/frame/config/config.h"
#include "game/frame/input/input.h"
#include "game/frame/input/inputclient.h"
#include "game/frame/input/replay.h"

#include "testdir.h"

#include <gtest/gtest.h>

#include <SDL/SDL.h>
#include <stdexcept>
#include <vector>

using namespace strivalon;

namespace {

const uint16_t U = kInputUp, D = kInputDown, L = kInputLeft, R = kInputRight;

// The first table relies on the key codes of a default Config, so a changed default shows up here
// as a wrong word.
TEST(InputWords, KeyboardTable) {
  Config c;
  struct Case {
    std::vector<int> keys;
    uint16_t word;
  } cases[] = {
      {{}, 0},
      {{SDLK_UP}, U},
      {{SDLK_UP, SDLK_DOWN}, U},        // up wins over down
      {{SDLK_LEFT, SDLK_RIGHT}, R},     // right wins over left
      {{SDLK_DOWN, SDLK_LEFT}, static_cast<uint16_t>(D | L)},
      {{SDLK_z, SDLK_s}, static_cast<uint16_t>(inputButton(0) | inputButton(5))},
      {{SDLK_x, SDLK_v, SDLK_c, SDLK_a}, static_cast<uint16_t>(inputButton(1) | inputButton(2) | inputButton(3) | inputButton(4))},
      {{SDLK_q}, 0},
  };
  for (const Case& k : cases) {
    // Indexed by SDL key code and built anew for each row, so a key held in one row can't leak
    // into the next.
    std::vector<uint8_t> state(SDLK_LAST, 0);
    for (int key : k.keys) state[key] = 1;
    EXPECT_EQ(keyboardWord(state.data(), SDLK_LAST, c), k.word) << k.keys.size();
  }

  // Keys from the settings, including ones outside the key table.
  c.keys[6] = SDLK_w;
  // Both numbers lie outside the state table, one past its end and one before its start. A bound
  // key like that has to count as released instead of being used as an index.
  c.keys[0] = 5000;
  c.keys[1] = -3;
  // Every key is down except the up arrow, so an up bit in the word can come only from keys[6],
  // which now names w.
  std::vector<uint8_t> state(SDLK_LAST, 1);
  state[SDLK_UP] = 0;
  EXPECT_EQ(keyboardWord(state.data(), 10, c), 0);  // a short table: nothing beyond it is read
  // The mask drops the bits of other keys, which are held as well. What remains is up from w,
  // while buttons 0 and 1 stay clear because their key codes are out of range.
  EXPECT_EQ(keyboardWord(state.data(), SDLK_LAST, c) & (U | inputButton(0) | inputButton(1)), U);
}

// Opposite directions follow the keyboard's rule: 0x03 is up with down and gives up, 0x0C is left
// with right and gives right. Buttons start at bit 5, so 0x1E0 = 0x20 + 0x40 + 0x80 + 0x100 gives
// buttons 0 to 3.
TEST(InputWords, CabinetTable) {
  struct Case {
    uint32_t cabinet;
    uint16_t word;
  } cases[] = {
      {0, 0},
      {0x01, U},
      {0x03, U},
      {0x02, D},
      {0x0C, R},
      {0x04, L},
      {0x10, 0},  // start is not a pad button
      {0x20, inputButton(0)},
      {0x1E0, static_cast<uint16_t>(inputButton(0) | inputButton(1) | inputButton(2) | inputButton(3))},
  };
  Config c;
  for (const Case& k : cases) {
    PadState p;
    padStateFromCabinet(k.cabinet, p);
    EXPECT_EQ(padWord(p, c), k.word) << std::hex << k.cabinet;
  }
  // With all nine bits set, the axes still take one side each: negative y is up and positive x is
  // right. The cabinet has no bits for buttons 4 to 6, so they must be written as 0.
  PadState p;
  padStateFromCabinet(0x1FF, p);
  EXPECT_EQ(p.buttons[4] | p.buttons[5] | p.buttons[6], 0);
  EXPECT_EQ(p.y, -32767);
  EXPECT_EQ(p.x, 32767);
}

// Axes 2 to 4 also act as buttons 16 to 21, with separate buttons for the two directions of an
// axis. The comparison with the threshold is strict: 15001 counts, 15000 does not.
TEST(InputWords, JoystickTable) {
  Config c;
  JoystickSnapshot js;
  js.numButtons = 12;
  js.numAxes = 5;
  js.numHats = 1;
  PadState p;

  js.axes[3] = -20000;  // below -threshold1: button 19
  js.axes[2] = 15001;   // above threshold1: button 16
  js.axes[4] = 15000;   // at the threshold: nothing
  padStateFromJoystick(js, c, p);
  EXPECT_EQ(p.buttons[19], 1);
  EXPECT_EQ(p.buttons[16], 1);
  EXPECT_EQ(p.buttons[20] | p.buttons[21] | p.buttons[17] | p.buttons[18], 0);

  struct Case {
    int16_t x, y;
    uint8_t hat;
    bool useHat;
    uint16_t word;
  } cases[] = {
      {0, 0, 0, false, 0},
      {-15001, 0, 0, false, L},
      {15001, -15001, 0, false, static_cast<uint16_t>(R | U)},
      {0, 15001, 0, false, D},
      {0, 15000, 0, false, 0},
      {0, 0, SDL_HAT_LEFTUP, true, static_cast<uint16_t>(L | U)},
      {0, 0, SDL_HAT_RIGHTDOWN, true, static_cast<uint16_t>(R | D)},
      {0, 0, SDL_HAT_UP, false, 0},  // hat off in the settings
  };
  // One PadState serves all rows, so each conversion must overwrite what the last one left. For
  // example, y = 15000 has to give 0 directly after the row with 15001 gave down.
  for (const Case& k : cases) {
    JoystickSnapshot s;
    s.numAxes = 2;
    s.numHats = 1;
    s.axes[0] = k.x;
    s.axes[1] = k.y;
    s.hat = k.hat;
    c.hat = k.useHat;
    padStateFromJoystick(s, c, p);
    EXPECT_EQ(padWord(p, c), k.word) << k.x << "," << k.y << " hat " << int(k.hat);
  }

  // Buttons through the pad numbers; numbers outside the state are never read.
  JoystickSnapshot s;
  s.numButtons = 16;
  s.buttons[10] = 1;
  s.buttons[2] = 1;
  // Held button 10 now gives word button 0, and held button 2 gives word button 2 through the
  // default entry. The entries 99 and -1 must give nothing.
  c.pads[0] = 10;
  c.pads[1] = 99;
  c.pads[3] = -1;
  padStateFromJoystick(s, c, p);
  EXPECT_EQ(padWord(p, c), static_cast<uint16_t>(inputButton(0) | inputButton(2)));

  // Extra axes only from axis numbers 0-4.
  s.numAxes = 5;
  s.axes[4] = 123;
  c.daxis1 = 4;
  c.daxis2 = -1;
  padStateFromJoystick(s, c, p);
  EXPECT_EQ(p.extra[0], 123);
  EXPECT_EQ(p.extra[1], 0);
}

// Pressed means held now but not in the word before, and released is the reverse. The state before
// the first word counts as nothing held.
TEST(InputStream, PressedForExactlyOneStepAndRunsOutToZero) {
  InputStream s;
  const uint16_t b0 = inputButton(0);
  for (uint16_t w : {uint16_t(0), b0, b0, uint16_t(0), uint16_t(b0 | U)}) s.push(w);
  struct Step {
    bool held, pressed, released, up;
  } want[] = {
      {false, false, false, false},
      {true, true, false, false},
      {true, false, false, false},
      {false, false, true, false},
      {true, true, false, true},
      {false, false, true, false},  // ran out: a 0 word
      {false, false, false, false},
  };
  // Five words are pushed but seven steps taken, so the last two steps run past the end and let
  // button 0 be seen released once.
  for (size_t i = 0; i < sizeof want / sizeof want[0]; ++i) {
    s.next();
    EXPECT_EQ(s.isHeld(0), want[i].held) << i;
    EXPECT_EQ(s.isPressed(0), want[i].pressed) << i;
    EXPECT_EQ(s.isReleased(0), want[i].released) << i;
    EXPECT_EQ(s.isUp(), want[i].up) << i;
  }
  EXPECT_EQ(s.getWords().size(), 7u);  // grew by one word per step past the end
  EXPECT_FALSE(s.isHeld(12));
  EXPECT_FALSE(s.isHeld(-1));
}

TEST(InputClients, LocalClientTakesWordsOfItsSession) {
  InputClientLocal c("nullpo");
  EXPECT_EQ(c.getSessionCount(), 1);
  IInputClient::Session* s = c.getSession(0);
  EXPECT_EQ(s->name, "nullpo");
  EXPECT_EQ(s->index, 0);
  EXPECT_THROW(c.getSession(1), std::runtime_error);

  ControlMessage m;
  m.code = ControlMessage::InputWord;
  m.value = 0x12345;  // low 16 bits
  c.postMessage(m);
  // A message for an unknown session is dropped without an error, so the stream still has one word
  // afterwards.
  m.session = 3;  // no such session
  c.postMessage(m);
  ASSERT_EQ(s->stream->getWords().size(), 1u);
  EXPECT_EQ(s->stream->getWords()[0], 0x2345);

  int toTitle = 0, pauses = 0, resets = 0;
  controlActions().returnToTitle = [&] { ++toTitle; };
  controlActions().pause = [&] { ++pauses; };
  controlActions().resetPanelTimers = [&] { ++resets; };
  // The handlers count their calls: five messages go out and four calls are expected, two of them
  // timer resets.
  for (int code : {8, 9, 10, 13, 10}) {
    ControlMessage k;
    k.code = code;
    c.postMessage(k);
  }
  EXPECT_EQ(toTitle, 1);
  EXPECT_EQ(pauses, 1);
  EXPECT_EQ(resets, 2);
  // The handlers hold references to this test's local counters, so they must be cleared before the
  // function returns.
  controlActions() = ControlActions();

  try {
    c.getSession(5);
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "InputClientIP::getSession()");
  }
}

}  // namespace
