/*
 * Stores each registry key as a text file of name=type:value lines below the data directory. A
 * change of a value takes an AtomicUpdate on the key's file, loads the entries, edits the list in
 * memory and has save write the whole list back; a query only loads. Because the update is taken
 * before the load, two processes changing one key do not lose each other's values. load and save
 * go through parseLine and formatEntry, so a change to one form needs the matching change in the
 * other. Value names compare without regard to ASCII case, and the first match counts.
 */
#include "platform/registry/registry.h"

#include "platform/datadir/atomic_file.h"
#include "platform/datadir/datadir.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace registry {

namespace {

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

struct Entry {
  std::string name;
  Value value;
};

// Takes hex bytes separated by commas or blanks: "01,ff" gives 1 and 255, while "1ff" fails
// because one number may use two characters at most. On failure, out may hold the bytes before it.
bool parseHexBytes(const std::string& s, std::vector<uint8_t>& out) {
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ',' || s[i] == ' ')) ++i;
    if (i >= s.size()) break;
    char* end = nullptr;
    unsigned long b = std::strtoul(s.c_str() + i, &end, 16);
    size_t used = static_cast<size_t>(end - (s.c_str() + i));
    if (used == 0 || used > 2 || b > 255) return false;
    out.push_back(static_cast<uint8_t>(b));
    i += used;
  }
  return true;
}

bool parseLine(const std::string& line, Entry& e) {
  // The first '=' ends the name, so values may contain that sign.
  size_t eq = line.find('=');
  if (eq == std::string::npos || eq == 0) return false;
  e.name = line.substr(0, eq);
  std::string rest = line.substr(eq + 1);
  if (rest.compare(0, 6, "dword:") == 0) {
    char* end = nullptr;
    // Base 0 accepts decimal and 0x forms, so 0x10 and 16 are equal here. Only the low 32 bits are
    // kept, stored lowest byte first.
    unsigned long long v = std::strtoull(rest.c_str() + 6, &end, 0);
    if (end == rest.c_str() + 6) return false;
    uint32_t d = static_cast<uint32_t>(v);
    e.value.type = Dword;
    e.value.data = {static_cast<uint8_t>(d), static_cast<uint8_t>(d >> 8), static_cast<uint8_t>(d >> 16),
                    static_cast<uint8_t>(d >> 24)};
    return true;
  }
  if (rest.compare(0, 3, "sz:") == 0) {
    e.value.type = String;
    e.value.data.assign(rest.begin() + 3, rest.end());
    e.value.data.push_back(0);
    return true;
  }
  if (rest.compare(0, 4, "hex:") == 0) {
    e.value.type = Binary;
    return parseHexBytes(rest.substr(4), e.value.data);
  }
  // "hex(N):" keeps the type N of a value that has no plain form.
  if (rest.compare(0, 4, "hex(") == 0) {
    size_t close = rest.find("):", 4);
    // close is 12 at most, which leaves 1 to 8 hex digits and keeps t within 32 bits.
    if (close == std::string::npos || close == 4 || close > 12) return false;
    uint32_t t = 0;
    for (size_t i = 4; i < close; ++i) {
      char c = rest[i];
      if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
      t = t * 16 + static_cast<uint32_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    e.value.type = static_cast<Type>(t);
    return parseHexBytes(rest.substr(close + 2), e.value.data);
  }
  return false;
}

// A string that reads back as it was from "sz:": one NUL at the end and no
// NUL, CR or LF before it.
bool isPlainString(const std::vector<uint8_t>& d) {
  if (d.empty() || d.back() != 0) return false;
  for (size_t i = 0; i + 1 < d.size(); ++i)
    if (d[i] == 0 || d[i] == '\r' || d[i] == '\n') return false;
  return true;
}

std::string formatEntry(const Entry& e) {
  const std::vector<uint8_t>& d = e.value.data;
  // A Dword of another length cannot go out as a number and falls through to the hex(N) form,
  // which keeps its bytes as they are.
  if (e.value.type == Dword && d.size() == 4) {
    uint32_t v = d[0] | (d[1] << 8) | (d[2] << 16) | (static_cast<uint32_t>(d[3]) << 24);
    return e.name + "=dword:" + std::to_string(v);
  }
  if (e.value.type == String && isPlainString(d)) return e.name + "=sz:" + std::string(d.begin(), d.end() - 1);
  char b[16];
  std::string out = e.name + "=hex:";
  if (e.value.type != Binary) {
    std::snprintf(b, sizeof b, "%x", static_cast<unsigned>(e.value.type));
    out = e.name + "=hex(" + b + "):";
  }
  for (size_t i = 0; i < d.size(); ++i) {
    std::snprintf(b, sizeof b, "%02x", d[i]);
    if (i) out += ',';
    out += b;
  }
  return out;
}

// False means that the file cannot be opened, which queryValue reports as NoKey. Comments and
// lines that do not parse are not put in out, so a later save leaves them out of the file.
bool load(const std::string& key, std::vector<Entry>& out) {
  std::ifstream in(keyFile(key), std::ios::binary);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    Entry e;
    if (parseLine(line, e)) out.push_back(e);
  }
  return true;
}

bool makeParents(const std::string& path) {
  // Makes each prefix before a slash and skips a leading one: /d/registry/a gives /d and
  // /d/registry, but not the last component.
  for (size_t i = 1; i < path.size(); ++i) {
    if (path[i] != '/') continue;
    std::string dir = path.substr(0, i);
    if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  return true;
}

bool save(AtomicUpdate& update, const std::vector<Entry>& entries) {
  return update.commit([&](FILE* f) {
    for (const Entry& e : entries) {
      std::string line = formatEntry(e) + "\n";
      if (std::fwrite(line.data(), 1, line.size(), f) != line.size()) return false;
    }
    return true;
  });
}

}  // namespace

std::string keyFile(const std::string& key) {
  std::string rel = lower(key);
  for (char& c : rel)
    if (c == '\\') c = '/';
  // No way out of the store: drop empty, "." and ".." components.
  std::string clean;
  size_t i = 0;
  while (i <= rel.size()) {
    size_t j = rel.find('/', i);
    if (j == std::string::npos) j = rel.size();
    std::string part = rel.substr(i, j - i);
    // Parts are dropped, not resolved: "A\..\B" becomes /a/b.
    if (!part.empty() && part != "." && part != "..") clean += "/" + part;
    i = j + 1;
  }
  return dataDir() + "/registry" + clean;
}

bool keyExists(const std::string& key) {
  struct stat st;
  return stat(keyFile(key).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool createKey(const std::string& key) {
  if (keyExists(key)) return true;
  std::string path = keyFile(key);
  if (!makeParents(path)) return false;
  AtomicUpdate update(path);
  // Looked at again now that the update is held: another process may have made the key since, and
  // an empty save would wipe its values.
  if (keyExists(key)) return true;
  return save(update, {});
}

Result queryValue(const std::string& key, const std::string& name, Value& out) {
  std::vector<Entry> entries;
  if (!load(key, entries)) return NoKey;
  for (const Entry& e : entries) {
    if (lower(e.name) == lower(name)) {
      out = e.value;
      return Ok;
    }
  }
  return NoValue;
}

// Names that read back as they were written.
static bool isStorableName(const std::string& name) {
  // A leading '#' or ';' would read back as a comment, '=' would end the name early, and a line
  // break would split the entry.
  return !name.empty() && name[0] != '#' && name[0] != ';' && name.find_first_of("=\r\n") == std::string::npos;
}

bool setValue(const std::string& key, const std::string& name, const Value& value) {
  if (!isStorableName(name)) return false;
  std::string path = keyFile(key);
  if (!makeParents(path)) return false;
  // Held from the read to the rename: another process's value is not lost.
  AtomicUpdate update(path);
  std::vector<Entry> entries;
  // The result is ignored, as a missing file just means an empty list; the save then creates the
  // key.
  load(key, entries);
  for (Entry& e : entries) {
    if (lower(e.name) == lower(name)) {
      // Only the value changes; the name keeps its stored spelling.
      e.value = value;
      return save(update, entries);
    }
  }
  entries.push_back({name, value});
  return save(update, entries);
}

bool setDword(const std::string& key, const std::string& name, uint32_t v) {
  Value val;
  val.type = Dword;
  val.data = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
              static_cast<uint8_t>(v >> 24)};
  return setValue(key, name, val);
}

bool setString(const std::string& key, const std::string& name, const std::string& s) {
  Value val;
  val.type = String;
  val.data.assign(s.begin(), s.end());
  // The closing NUL is part of the data; parseLine adds it too, so both give the same bytes.
  val.data.push_back(0);
  return setValue(key, name, val);
}

bool deleteValue(const std::string& key, const std::string& name) {
  if (!keyExists(key)) return false;
  AtomicUpdate update(keyFile(key));
  std::vector<Entry> entries;
  if (!load(key, entries)) return false;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (lower(entries[i].name) == lower(name)) {
      entries.erase(entries.begin() + static_cast<long>(i));
      return save(update, entries);
    }
  }
  // No such name: the file is not rewritten.
  return false;
}

}  // namespace registry
}  // namespace platform
