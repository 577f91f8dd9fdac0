// Encoders for the library's packed blocks and bank files.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace keshtool {

using Bytes = std::vector<uint8_t>;

// "KCNC" block of `data`.
Bytes packStored(const Bytes& data);
// "KCLZ" block with unit size 1, 2 or 4 (the data a whole number of units) and
// window `window` units (at most the data's unit count). Empty on bad arguments.
Bytes packLz(const Bytes& data, unsigned unit, unsigned window = 255);
// "KCRL" block with unit size 1, 2 or 4; the marker is the least used value
// that fits (below 256 for unit 1, below 65536 otherwise).
Bytes packRunLength(const Bytes& data, unsigned unit);
// "KCRL" block with a given marker.
Bytes packRunLength(const Bytes& data, unsigned unit, unsigned marker);

// Bank file of the given entries, laid out one after the other.
Bytes buildBank(const std::vector<Bytes>& entries);

// Whole files: read, and written atomically.
bool readFile(const std::string& path, Bytes& out);
bool writeFile(const std::string& path, const Bytes& bytes);

}  // namespace keshtool
