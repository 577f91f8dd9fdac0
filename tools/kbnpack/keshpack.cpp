// keshpack {stored|lz|rle} UNIT IN OUT: IN as a packed block.
#include "tools/kbnpack/encode.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: keshpack stored|lz|rle UNIT(1|2|4) IN OUT\n");
    return 2;
  }
  keshtool::Bytes data;
  if (!keshtool::readFile(argv[3], data)) {
    std::fprintf(stderr, "keshpack: cannot read %s\n", argv[3]);
    return 1;
  }
  unsigned unit = static_cast<unsigned>(std::atoi(argv[2]));
  keshtool::Bytes out;
  if (!std::strcmp(argv[1], "stored")) {
    out = keshtool::packStored(data);
  } else if (!std::strcmp(argv[1], "lz")) {
    // atoi gives 0 for text that is not a number, so the test keeps that from dividing by zero.
    // The last argument is the count of whole units capped at 255: 1000 bytes in units of 4 give
    // 250, 2000 bytes give 500 and so 255.
    size_t units = unit ? data.size() / unit : 0;
    out = keshtool::packLz(data, unit, units < 255 ? static_cast<unsigned>(units) : 255);
  } else if (!std::strcmp(argv[1], "rle")) {
    out = keshtool::packRunLength(data, unit);
  } else {
    std::fprintf(stderr, "keshpack: unknown form %s\n", argv[1]);
    return 2;
  }
  // An empty result counts as failure for whichever form was chosen, and OUT is not written.
  if (out.empty()) {
    std::fprintf(stderr, "keshpack: unit %s does not fit %s\n", argv[2], argv[3]);
    return 1;
  }
  if (!keshtool::writeFile(argv[4], out)) {
    std::fprintf(stderr, "keshpack: cannot write %s\n", argv[4]);
    return 1;
  }
  return 0;
}
