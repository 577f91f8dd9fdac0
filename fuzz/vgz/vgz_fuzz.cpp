// VGZ archives, through both kinds of stream: a byte buffer and a standard
// stream must index the same entries and extract the same bytes.
#include "vek/stream.h"
#include "vek/vgz.h"

#include <cstdlib>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vek::bbuffer buf;
  buf.write(data, static_cast<int>(size));
  std::istringstream text(std::string(reinterpret_cast<const char*>(data), size));
  vek::biostream file(&text);
  vek::VGZExtracter a(&buf), b(&file);
  if (a.getFileCount() != b.getFileCount()) std::abort();
  for (int i = 0; i < a.getFileCount() && i < 64; ++i) {
    const std::string& name = a.getFileName(i);
    if (name != b.getFileName(i) || !a.exists(name)) std::abort();
    vek::bbuffer x, y;
    const bool okA = a.extract(name, x), okB = b.extract(name, y);
    if (okA != okB || (okA && static_cast<std::vector<unsigned char>&>(x) != static_cast<std::vector<unsigned char>&>(y)))
      std::abort();
  }
  (void)a.getFileName(-1);
  (void)a.getFileName(a.getFileCount());
  return 0;
}
