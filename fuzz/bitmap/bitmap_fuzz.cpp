// TGA, BMP and PNG readers on the same bytes; a picture that loads saves in
// its format and loads back with the same pixels.
#include "vek/bitmap.h"

#include "fuzz/common/fuzz_files.h"

#include <cstdlib>

namespace {

void check(const std::string& in, const char* ext, bool (vek::Bitmap::*load)(const std::string&)) {
  vek::Bitmap a;
  bool ok = (a.*load)(in);
  if (!ok) return;
  if (a.getWidth() == 0 || a.getHeight() == 0 || a.empty()) std::abort();
  if (static_cast<uint64_t>(a.getWidth()) * a.getHeight() > 65536) return;
  const std::string out = fuzzfiles::dir() + "/out." + ext;
  if (!a.save(out)) std::abort();
  vek::Bitmap b;
  if (!b.load(out) || b.getWidth() != a.getWidth() || b.getHeight() != a.getHeight()) std::abort();
  const bool alpha = ext[0] != 'b';  // BMP keeps no alpha
  for (uint32_t y = 0; y < a.getHeight(); ++y)
    for (uint32_t x = 0; x < a.getWidth(); ++x) {
      vek::Pixel p = a(x, y), q = b(x, y);
      if (!alpha) p.a = 255;
      if (p != q) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string in = fuzzfiles::dir() + "/in";
  if (!fuzzfiles::write(in, data, size)) return 0;
  check(in, "tga", &vek::Bitmap::loadTGA);
  check(in, "bmp", &vek::Bitmap::loadBMP);
  check(in, "png", &vek::Bitmap::loadPNG);
  return 0;
}
