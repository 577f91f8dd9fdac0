/*
 * Caches values of one profile file. Open picks the file, LoadString and LoadInt read a value
 * through the platform's profile functions into the cache, and GetString and GetInt look only
 * there. A value that was not loaded first is therefore not found, even if the file has it.
 */
#include "kesh/data/ini.h"

#include "platform/datadir/atomic_file.h"
#include "platform/datadir/datadir.h"
#include "platform/ini/ini.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

bool KIniCtrl::Open(const char* dir, const char* file) {
  cache_.clear();
  path_.clear();
  try {
    if (!file) throw false;
    path_ = std::string(dir ? dir : "") + file;
    std::string mapped = platform::mapDataPath(path_);
    if (FILE* f = std::fopen(mapped.c_str(), "rb")) {
      std::fclose(f);
      return true;
    }
    // A missing file starts as a copy of the template; without one it stays empty.
    std::ifstream in("game.ini", std::ios::binary);
    std::string bytes;
    if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    bool written = platform::writeFileAtomic(mapped, [&](FILE* out) {
      return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    });
    // Without a template the open fails, even when the empty file could be written.
    if (!written || !in) throw false;
  } catch (bool) {
    path_.clear();  // nothing is open after a failed open
    return false;
  }
  return true;
}

bool KIniCtrl::Clear() {
  cache_.clear();
  path_.clear();
  return true;
}

bool KIniCtrl::LoadString(const char* section, const char* key, const char* def) {
  if (path_.empty() || !section || !key || !def) return false;
  char buf[1024];
  platform::getPrivateProfileString(section, key, def, buf, sizeof buf, path_.c_str());
  // emplace keeps the value already cached, so loading the same key again gives false and changes
  // nothing. Only Open or Clear makes a fresh read possible.
  return cache_[section].emplace(key, buf).second;
}

bool KIniCtrl::LoadInt(const char* section, const char* key, int def) {
  char text[16];
  // The longest int, -2147483648, takes 11 characters and the zero byte, so 16 are enough.
  std::snprintf(text, sizeof text, "%d", def);
  return LoadString(section, key, text);
}

bool KIniCtrl::GetString(std::string& out, const char* section, const char* key) const {
  if (path_.empty() || !section || !key) return false;
  auto s = cache_.find(section);
  if (s == cache_.end()) return false;
  auto k = s->second.find(key);
  if (k == s->second.end()) return false;
  out = k->second;
  return true;
}

bool KIniCtrl::GetInt(int& out, const char* section, const char* key) const {
  std::string v;
  if (!GetString(v, section, key)) return false;
  long n = std::strtol(v.c_str(), nullptr, 10);  // atoi, without its overflow
  // Out-of-range numbers stick to the nearest limit: "99999999999" gives 2147483647. Text without
  // leading digits gives 0.
  out = n > INT32_MAX ? INT32_MAX : n < INT32_MIN ? INT32_MIN : static_cast<int>(n);
  return true;
}
