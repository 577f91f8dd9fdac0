// The TGA reader (an ID length of 0 makes any other input a TGA).
#include "fuzz/kesh_texture_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const char zero[1] = {0};
  return fuzzPictures(zero, 1, data, size);
}
