// Helpers of the fuzz targets that hand their input to a reader of files.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace fuzzfiles {

// A private directory of this process, removed at exit; in memory where the
// system has one, so the writers' syncs cost little.
inline const std::string& dir() {
  static const std::string d = [] {
    char shm[] = "/dev/shm/strivalon_fuzz_XXXXXX";
    char tmpl[] = "/tmp/strivalon_fuzz_XXXXXX";
    std::string path = mkdtemp(shm) ? shm : mkdtemp(tmpl) ? tmpl : "/tmp";
    static std::string removeAtExit = path;
    std::atexit([] {
      if (removeAtExit != "/tmp") (void)std::system(("rm -rf '" + removeAtExit + "'").c_str());
    });
    return path;
  }();
  return d;
}

inline bool write(const std::string& path, const void* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}
inline bool write(const std::string& path, const std::string& s) { return write(path, s.data(), s.size()); }

inline std::string read(const std::string& path) {
  std::string s;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    std::fclose(f);
  }
  return s;
}

// Cuts the input into `count` parts at the line "@@@@" (missing parts are empty).
inline std::vector<std::string> parts(const uint8_t* data, size_t size, size_t count) {
  static const std::string sep = "\n@@@@\n";
  std::string all(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> out;
  size_t at = 0;
  while (out.size() + 1 < count) {
    size_t next = all.find(sep, at);
    if (next == std::string::npos) break;
    out.push_back(all.substr(at, next - at));
    at = next + sep.size();
  }
  out.push_back(all.substr(at));
  out.resize(count);
  return out;
}

}  // namespace fuzzfiles
