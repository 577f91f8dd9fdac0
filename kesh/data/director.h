// Director data ("KDMD"): two record tables and a string table, kept by name
// and group without interpreting the records.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>

#include "kesh/named.h"
#include <string>
#include <vector>

namespace nsKDMD {

class KDmdType {
public:
  virtual ~KDmdType() = default;
  int group = -1;
  uint32_t header[5] = {};  // magic, two values, string and record counts, as read
  uint16_t stringCount() const { return static_cast<uint16_t>(header[3]); }
  uint16_t countA() const { return static_cast<uint16_t>(header[3] >> 16); }
  uint32_t countB() const { return header[4]; }
  std::vector<uint8_t> tableA;  // countA x 24 bytes
  std::vector<uint8_t> tableB;  // countB x 44 bytes
  std::vector<std::string> strings;
};

}  // namespace nsKDMD

class KDmdCtrl : public kesh::NamedCtrl<nsKDMD::KDmdType> {
public:
  // Builds the object from the data and files it under the name. False when
  // closed, for null or empty input, a foreign or truncated block, or a name
  // already filed.
  bool LoadData(int group, const char* name, const void* data, size_t size);
  bool ReleaseData(const char* name) { return releaseOne(name); }

  // The parser alone (also used by the fuzz target): null when malformed.
  static nsKDMD::KDmdType* Parse(const void* data, size_t size);
};
