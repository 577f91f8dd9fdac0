// kbnpack OUT FILE...: a bank file with one entry per input file, in order.
#include "platform/datadir/atomic_file.h"
#include "tools/kbnpack/encode.h"

#include <cstdio>
#include <fstream>
#include <iterator>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: kbnpack OUT.kbn FILE...\n");
    return 2;
  }
  std::vector<keshtool::Bytes> entries;
  for (int i = 2; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "kbnpack: cannot read %s\n", argv[i]);
      return 1;
    }
    entries.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  keshtool::Bytes bank = keshtool::buildBank(entries);
  if (bank.size() > 0xFFFFFFFFu) {
    std::fprintf(stderr, "kbnpack: bank larger than 4 GiB\n");
    return 1;
  }
  if (!platform::writeFileAtomic(argv[1], [&](FILE* f) {
        return std::fwrite(bank.data(), 1, bank.size(), f) == bank.size();
      })) {
    std::fprintf(stderr, "kbnpack: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
