// The menu description: parse, build every page of it, operate and draw each
// page for a few frames, read and write a settings file over it.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/common/menu_fuzz.h"
#include "opmenu/pages.h"
#include "opmenu/settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  menufuzz::quietStderr();
  const std::string text(reinterpret_cast<const char*>(data), size);
  MenuDescription desc;
  if (!desc.LoadText(text)) return 0;
  MenuText out;
  for (MenuSection& s : desc.sections) {
    MenuBase page;
    page.Init(nullptr, &out);
    if (page.CreateMenu(desc, s.name)) menufuzz::operate(page, desc, data, size, 24);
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
