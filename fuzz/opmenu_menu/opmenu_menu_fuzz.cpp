// The menu description: parse, build every page of it, operate and draw each
// page for a few frames, read and write a settings file over it.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "opmenu/pages.h"
#include "opmenu/settings_file.h"

namespace {

struct Frame {
  KdxICustomInfoType states[kVnInputCount];
  MenuInputs in;
  explicit Frame(uint8_t bits) {
    for (int i = 0; i < kVnInputCount; ++i) in.state[i] = &states[i];
    const int ids[6] = {0, 1, 2, 3, 4, 5};
    for (int b = 0; b < 6; ++b)
      if (bits & (1 << b)) states[ids[b]].held = states[ids[b]].pressed = states[ids[b]].repeat = 1;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The converters' message boxes are printed to stderr: not thousands a
  // second (the sanitizers keep writing to descriptor 2).
  static FILE* const quiet = [] {
    FILE* f = std::fopen("/dev/null", "w");
    if (f) stderr = f;
    return f;
  }();
  (void)quiet;
  const std::string text(reinterpret_cast<const char*>(data), size);
  MenuDescription desc;
  if (!desc.LoadText(text)) return 0;
  MenuText out;
  for (MenuSection& s : desc.sections) {
    MenuBase page;
    page.Init(nullptr, &out);
    if (!page.CreateMenu(desc, s.name)) continue;
    for (size_t i = 0; i < 24; ++i) {
      Frame f(size ? data[(i * 7) % size] : 0);
      // Questions are answered no: the fuzzer never clears files.
      if (page.action == PageBase::AskMessage) page.answerReady = true, page.answer = false;
      page.action = 0;
      page.UpdateWith(f.in, desc);
      page.Draw();
    }
  }
  char tmpl[] = "/tmp/opmenu-fuzz-XXXXXX";
  int fd = mkstemp(tmpl);
  if (fd >= 0) {
    close(fd);
    WriteSettingsFile(desc, tmpl);
    ReadSettingsFile(desc, tmpl);
    unlink(tmpl);
  }
  return 0;
}
