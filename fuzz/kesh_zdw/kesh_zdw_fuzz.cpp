// The ZDW. picture reader.
#include "fuzz/kesh_texture_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return fuzzPictures("ZDW.", 4, data, size); }
