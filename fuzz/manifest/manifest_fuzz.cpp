// Sound manifest: parses or says why not; what parses refers only to what it declares.
#include "platform/audio/manifest.h"

#include <cstdlib>

// Parses the input as text and aborts when a rejection carries no message or an accepted manifest
// breaks an index, path or voice rule.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace platform::audio;
  Manifest m;
  std::string error;
  if (!parseManifest(std::string(reinterpret_cast<const char*>(data), size), m, error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  const int cats = static_cast<int>(m.categories.size());
  // A parent is -1 or an earlier index, so parent chains cannot loop: category 2 may name 0 or 1,
  // not itself.
  for (int i = 0; i < cats; ++i)
    if (m.categories[i].parent >= i || m.categories[i].parent < -1) std::abort();
  for (const auto* list : {&m.music, &m.effects})
    for (const CueDecl& c : *list) {
      if (c.category < 0 || c.category >= cats || !isSafeRelativePath(c.file)) std::abort();
      if (c.voices < 1 || c.voices > kMaxVoicesPerCue) std::abort();
      (void)c.pitch.rate(1.5f);
    }
  return 0;
}
