// kbninfo FILE: the entry table of a bank file.
#include "kesh/data/bank.h"

#include <cstdio>
#include <cstring>
#include <fstream>

namespace {

// What the first bytes of an entry say it is.
std::string kindOf(const char* path, const KBNEntry& e) {
  char tag[5] = {};
  std::ifstream in(path, std::ios::binary);
  in.seekg(e.offset);
  if (e.size < 4 || !in.read(tag, 4)) return "-";
  for (int i = 0; i < 4; ++i)
    if (tag[i] < 0x20 || tag[i] > 0x7E) return "-";
  return tag;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kbninfo FILE.kbn\n");
    return 2;
  }
  KBNCtrl bank;
  if (!bank.Open(nullptr, argv[1], false)) {
    std::fprintf(stderr, "kbninfo: %s is not a readable bank file\n", argv[1]);
    return 1;
  }
  std::printf("entries %u\n", bank.GetEntryCount());
  for (uint32_t i = 0; i < bank.GetEntryCount(); ++i) {
    KBNEntry e;
    bank.GetEntry(e, static_cast<int>(i));
    std::printf("%u offset %u size %u %s\n", i, e.offset, e.size, kindOf(argv[1], e).c_str());
  }
  return 0;
}
