// The menu's reading of the settings file "game0000.ini": the input is the
// settings file, then (after a "@@@@" line) a menu description. The pages are built, the file's values read into them,
// and each page operated and drawn with whatever values came; reading the
// same file again gives the same values.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/common/fuzz_files.h"
#include "opmenu/pages.h"
#include "opmenu/settings_file.h"

namespace {

struct Frame {
  KdxICustomInfoType states[kVnInputCount];
  MenuInputs in;
  explicit Frame(uint8_t bits) {
    for (int i = 0; i < kVnInputCount; ++i) in.state[i] = &states[i];
    for (int b = 0; b < 6; ++b)
      if (bits & (1 << b)) states[b].held = states[b].pressed = states[b].repeat = 1;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // the converters' message boxes go to stderr: not thousands a second
  static FILE* const quiet = [] {
    FILE* f = std::fopen("/dev/null", "w");
    if (f) stderr = f;
    return f;
  }();
  (void)quiet;
  std::vector<std::string> p = fuzzfiles::parts(data, size, 2);
  const std::string file = fuzzfiles::dir() + "/game0000.ini";
  if (!fuzzfiles::write(file, p[0])) return 0;
  MenuDescription desc;
  if (!desc.LoadText(p[1])) return 0;
  MenuText out;
  std::vector<std::unique_ptr<MenuBase>> pages;
  for (MenuSection& s : desc.sections) {
    auto page = std::make_unique<MenuBase>();
    page->Init(nullptr, &out);
    if (page->CreateMenu(desc, s.name)) pages.push_back(std::move(page));
  }
  if (!ReadSettingsFile(desc, file)) std::abort();
  MenuDescription again = desc;
  ReadSettingsFile(again, file);
  if (DescriptionsDiffer(desc, again)) std::abort();
  for (size_t n = 0; n < pages.size() && n < 16; ++n) {
    MenuBase& page = *pages[n];
    for (size_t i = 0; i < 8; ++i) {
      Frame f(size ? data[(i * 5 + n) % size] : 0);
      // questions are answered no: the fuzzer never clears files
      if (page.action == PageBase::AskMessage) page.answerReady = true, page.answer = false;
      page.action = 0;
      page.UpdateWith(f.in, desc);
      page.Draw();
    }
  }
  return 0;
}
