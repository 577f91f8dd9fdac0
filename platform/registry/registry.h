// A small typed key/value store standing in for the platform registry. Each key
// ("SOFTWARE\\vemka\\Orbitanet") is one text file under <data dir>/registry/, named
// after the key path in lower case with '\' as '/'. Key and value names match
// without regard to ASCII case. One value a line, editable by hand:
//   Name=dword:1          (decimal, or 0x... hex)
//   Name=sz:some text     (the rest of the line)
//   Name=hex:01,ff,20     (raw bytes)
//   Name=hex(1):41,0d,00  (the bytes of a value of type 1 that has no plain form:
//                          a string with CR, LF or NULs, a DWORD not 4 bytes long)
// Lines starting with '#' or ';' and blank lines are ignored, so value names may
// not start with those (nor hold '=', CR or LF). Every value reads back exactly
// as it was set. Writes replace the file atomically; a read-modify-write holds
// the file's lock, so writers in other processes do not lose each other's values.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace platform {
namespace registry {

enum Type : uint32_t { None = 0, String = 1, Binary = 3, Dword = 4 };

struct Value {
  Type type = None;
  std::vector<uint8_t> data;  // strings carry their terminating NUL; DWORDs 4 bytes little-endian
};

enum Result { Ok = 0, NoKey = -1, NoValue = -2 };

// File that holds the key.
std::string keyFile(const std::string& key);

bool keyExists(const std::string& key);
// Creates the key (an empty file) when it does not exist.
bool createKey(const std::string& key);

Result queryValue(const std::string& key, const std::string& name, Value& out);
bool setValue(const std::string& key, const std::string& name, const Value& value);
bool setDword(const std::string& key, const std::string& name, uint32_t value);
bool setString(const std::string& key, const std::string& name, const std::string& value);
bool deleteValue(const std::string& key, const std::string& name);

}  // namespace registry
}  // namespace platform
