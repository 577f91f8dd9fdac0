/*
 * Turns paths on the d: drive into paths under a data directory: the override if set, else the
 * environment variable, else a directory found from the executable. The choice is made afresh on
 * each call.
 */
#include "platform/datadir/datadir.h"

#include <cstdlib>
#include <mutex>
#include <unistd.h>

namespace platform {

namespace {
std::mutex g_lock;
std::string g_override;
}  // namespace

std::string programDir() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  std::string p(buf, static_cast<size_t>(n));
  size_t slash = p.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return p.substr(0, slash);
}

std::string dataDir() {
  {
    std::lock_guard<std::mutex> l(g_lock);
    if (!g_override.empty()) return g_override;
  }
  if (const char* env = std::getenv("STRIVALON_DATA_DIR")) {
    if (*env) return env;
  }
  std::string dir = programDir();
  size_t slash = dir.rfind('/');
  // A program in /opt/game/bin gets /opt/game/data; one in /bin has an empty parent here and gets
  // /data.
  std::string parent = slash == std::string::npos ? "." : (slash == 0 ? "" : dir.substr(0, slash));
  return parent + "/data";
}

void setDataDir(const std::string& dir) {
  std::lock_guard<std::mutex> l(g_lock);
  g_override = dir;
}

std::string mapDataPath(const std::string& path) {
  if (path.size() < 2 || (path[0] != 'd' && path[0] != 'D') || path[1] != ':') return path;
  std::string rest = path.substr(2);
  for (char& c : rest)
    if (c == '\\') c = '/';
  size_t i = 0;
  while (i < rest.size() && rest[i] == '/') ++i;
  // Dropping the leading slashes makes d:x and d:\\x the same path, and keeps the join below to a
  // single slash.
  rest = rest.substr(i);
  std::string base = dataDir();
  return rest.empty() ? base : base + "/" + rest;
}

}  // namespace platform
