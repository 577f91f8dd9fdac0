// RIFF WAVE data of the sound players.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/dsound/dsound.h"

enum class KdxsDataKind { Unknown = 0, Ogg = 1, Wave = 2 };

// The kind of data from its first 16 bytes: "OggS" at 0, "WAVEfmt" at 8.
KdxsDataKind KdxsCheckData(const uint8_t* head, size_t size);

struct KdxsWaveInfo {
  dsound::WaveFormat format;
  uint64_t dataOffset = 0;  // from the start of the RIFF data
  uint64_t dataSize = 0;
  bool hasFormat = false, hasData = false;
};

// Walks the chunks of RIFF WAVE data of `size` bytes, reading with `read`
// (offset, bytes, buffer -> bytes read). "fmt " gives the format, "data" the
// PCM range; "LIST", "Appl", "fact" and "inst" are skipped; any other chunk
// fails. In memory (`inMemory`) "fmt " must come first and the data must lie
// inside; a stream whose data chunk passes the end is cut to it, and data
// that ends before its "data" chunk has an empty range.
bool KdxsWalkWave(const std::function<size_t(uint64_t, size_t, uint8_t*)>& read, uint64_t size, bool inMemory,
                  KdxsWaveInfo& out);

// KdxsWalkWave over data in memory.
bool KdxsParseWave(const uint8_t* data, size_t size, KdxsWaveInfo& out);
