// Helpers of the operator menu's fuzz targets.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "opmenu/pages.h"

namespace menufuzz {

// What the menu prints on stderr (its message boxes) goes to /dev/null: not
// thousands of lines a second (the sanitizers keep writing to descriptor 2).
inline void quietStderr() {
  static FILE* const quiet = [] {
    FILE* f = std::fopen("/dev/null", "w");
    if (f) stderr = f;
    return f;
  }();
  (void)quiet;
}

// The inputs of one frame: bits 0 to 5 press left, right, up, down, button 1 and button 2.
struct Frame {
  KdxICustomInfoType states[kVnInputCount];
  MenuInputs in;
  explicit Frame(uint8_t bits) {
    for (int i = 0; i < kVnInputCount; ++i) in.state[i] = &states[i];
    for (int b = 0; b < 6; ++b)
      if (bits & (1 << b)) states[b].held = states[b].pressed = states[b].repeat = 1;
  }
};

// Operates and draws the page for `frames` frames, the inputs taken from the
// data from byte `first` on in steps of 7. Questions are answered no: the
// fuzzer never clears files.
inline void operate(MenuBase& page, MenuDescription& desc, const uint8_t* data, size_t size, size_t frames,
                    size_t first = 0) {
  for (size_t i = 0; i < frames; ++i) {
    Frame f(size ? data[(first + i * 7) % size] : 0);
    if (page.action == PageBase::AskMessage) page.answerReady = true, page.answer = false;
    page.action = 0;
    page.UpdateWith(f.in, desc);
    page.Draw();
  }
}

}  // namespace menufuzz
