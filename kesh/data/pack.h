// Packed data blocks: "KCNC" (stored), "KCLZ" (LZ) and "KCRL" (run length).
#pragma once
#include <cstddef>
#include <cstdint>

// Unpacks `block` (`blockSize` bytes) into a new buffer of the unpacked size,
// which the caller frees with KeshFreeBuffer. False, with no buffer, for an
// unknown tag, a version other than 1, a unit size other than 1, 2 or 4, or
// packed data that does not give exactly the unpacked size within its length.
bool KeshUnpackData(unsigned char*& out, unsigned int& outSize, const void* block, size_t blockSize);

// Frees a buffer of KeshUnpackData and clears the variable.
void KeshFreeBuffer(unsigned char*& buffer);

// True when the block starts with one of the three tags.
bool KeshIsPackedData(const void* block, size_t blockSize);
