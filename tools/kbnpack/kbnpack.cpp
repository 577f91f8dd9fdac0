// kbnpack OUT FILE...: a bank file with one entry per input file, in order.
#include "tools/kbnpack/encode.h"

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: kbnpack OUT.kbn FILE...\n");
    return 2;
  }
  std::vector<keshtool::Bytes> entries;
  for (int i = 2; i < argc; ++i) {
    // The empty element goes in before the read so that readFile fills it in place; entry order is
    // therefore argument order.
    entries.emplace_back();
    if (!keshtool::readFile(argv[i], entries.back())) {
      std::fprintf(stderr, "kbnpack: cannot read %s\n", argv[i]);
      return 1;
    }
  }
  keshtool::Bytes bank = keshtool::buildBank(entries);
  // The test comes before writeFile, so a bank longer than 0xFFFFFFFF bytes ends with code 1 and
  // OUT is not touched.
  if (bank.size() > 0xFFFFFFFFu) {
    std::fprintf(stderr, "kbnpack: bank larger than 4 GiB\n");
    return 1;
  }
  if (!keshtool::writeFile(argv[1], bank)) {
    std::fprintf(stderr, "kbnpack: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
