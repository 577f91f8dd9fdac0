// Menu texts into a small picture: decoding never reads past the text, every
// code point is valid, and drawing stays inside the picture.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/gdi/text.h"

namespace {
// Made once, before the inputs: fontconfig keeps its configuration for the process.
gdi::Font* font() {
  static std::unique_ptr<gdi::Font> f = [] {
    gdi::LogFont lf;
    lf.height = 13;
    lf.faceName = "Courier";
    return gdi::Font::create(lf);
  }();
  return f.get();
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  font();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string copy(reinterpret_cast<const char*>(data), size);
  const char* text = copy.c_str();
  for (uint32_t cp : gdi::decodeUtf8(text, size))
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) std::abort();
  if (!font() || size > 256) return 0;
  gdi::Bitmap bmp(64, 16);
  gdi::DC dc;
  dc.selectBitmap(&bmp);
  dc.selectFont(font());
  dc.setTextCharacterExtra(2);
  dc.setBkMode(size & 1 ? gdi::BkOpaque : gdi::BkTransparent);
  const int x = size ? int(int8_t(data[0])) : 0;
  dc.textOut(x, -3, text, size);
  gdi::Size s;
  dc.textExtent(text, size, s);
  if (s.cy != 13) std::abort();
  return 0;
}
