// The menu's reading of the settings file "game0000.ini": the input is the
// settings file, then (after a "@@@@" line) a menu description. The pages
// are built, the file's values read into them, and each page operated and
// drawn with whatever values came; reading the same file again gives the
// same values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/common/fuzz_files.h"
#include "fuzz/common/menu_fuzz.h"
#include "opmenu/pages.h"
#include "opmenu/settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  menufuzz::quietStderr();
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
  for (size_t n = 0; n < pages.size() && n < 16; ++n) menufuzz::operate(*pages[n], desc, data, size, 8, n);
  return 0;
}
