// Bank files, read back from a private temporary file.
#include "kesh/data/bank.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {
// Writes each input to one temporary file, made at start-up and unlinked at exit, then opens it
// twice through the same bank object, with load false and then true.
std::string path;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char tmpl[] = "/tmp/kesh_bank_fuzz_XXXXXX";
  int fd = mkstemp(tmpl);
  if (fd < 0) std::abort();
  close(fd);
  path = tmpl;
  std::atexit([] { unlink(path.c_str()); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  KBNCtrl bank;
  for (bool load : {false, true}) {
    if (!bank.Open(nullptr, path.c_str(), load)) continue;
    KBNEntry e;
    // The sum is taken in 64 bits, so offset 0xFFFFFFFF with size 2 cannot wrap to 1 and pass.
    for (uint32_t i = 0; i < bank.GetEntryCount(); ++i)
      if (!bank.GetEntry(e, static_cast<int>(i)) || uint64_t(e.offset) + e.size > size) std::abort();
  }
  return 0;
}
