// Ini store: the input is a file, then (after "@@@@" lines) a section, a key and
// a value. Every list is read into buffers of exactly the given size, so a write
// past one is caught; the write of a plain value reads back as written.
#include "platform/ini/ini.h"

#include "fuzz/common/fuzz_files.h"

#include <cstdlib>
#include <cstring>

namespace {

bool plain(const std::string& s) {
  if (s.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) return false;
  return s.empty() || (s.front() != ' ' && s.front() != '\t' && s.back() != ' ' && s.back() != '\t');
}

// Calls a list function with a buffer of `size` bytes and checks the list's shape.
template <class F>
std::vector<std::string> list(size_t size, F call) {
  std::vector<char> buf(size);
  size_t n = call(size ? buf.data() : nullptr, size);
  if (size == 0) return {};
  if (n > size - 1 || buf[n] != '\0') std::abort();
  std::vector<std::string> items;
  for (size_t at = 0; at < n;) {
    size_t len = std::strlen(buf.data() + at);
    items.emplace_back(buf.data() + at, len);
    at += len + 1;
  }
  return items;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> p = fuzzfiles::parts(data, size, 4);
  const std::string file = fuzzfiles::dir() + "/store.ini";
  if (!fuzzfiles::write(file, p[0])) return 0;
  const char* f = file.c_str();

  std::vector<std::string> sections;
  for (size_t s : {0, 1, 2, 3, 5, 17, 4096}) {
    sections = list(s, [&](char* b, size_t n) { return platform::getPrivateProfileSectionNames(b, n, f); });
  }
  int checked = 0;
  for (const std::string& sec : sections) {
    if (++checked > 8) break;
    for (size_t s : {1, 2, 3, 7, 4096}) {
      list(s, [&](char* b, size_t n) { return platform::getPrivateProfileSection(sec.c_str(), b, n, f); });
      std::vector<std::string> keys =
          list(s, [&](char* b, size_t n) { return platform::getPrivateProfileString(sec.c_str(), nullptr, "", b, n, f); });
      if (!keys.empty()) {
        (void)platform::getPrivateProfileInt(sec.c_str(), keys[0].c_str(), -1, f);
        list(s, [&](char* b, size_t n) { return platform::getPrivateProfileString(sec.c_str(), keys[0].c_str(), "d", b, n, f); });
      }
    }
  }

  const std::string &sec = p[1], &key = p[2], &value = p[3];
  if (!platform::writePrivateProfileString(sec.c_str(), key.c_str(), value.c_str(), f)) return 0;
  const bool plainValue = plain(value) &&
                          !(value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0]);
  const bool plainKey = plain(key) && !key.empty() && key.find('=') == std::string::npos && key[0] != ';' && key[0] != '[';
  const bool plainSection = plain(sec) && sec.find(']') == std::string::npos;
  if (plainValue && plainKey && plainSection && value.size() < 1000 &&
      platform::getPrivateProfileString(sec, key, "\x01", file, 1024) != value)
    std::abort();
  return 0;
}
