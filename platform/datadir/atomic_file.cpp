#include "platform/datadir/atomic_file.h"

#include <unistd.h>

namespace platform {

bool writeFileAtomic(const std::string& path, const std::function<bool(FILE*)>& fill) {
  // The pid keeps two processes writing the same file off each other's temporary.
  std::string tmp = path + ".tmp" + std::to_string(static_cast<long>(getpid()));
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) return false;
  bool ok = fill(f) && !std::ferror(f);
  if (std::fflush(f) != 0 || fsync(fileno(f)) != 0) ok = false;
  if (std::fclose(f) != 0) ok = false;
  if (ok && std::rename(tmp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) std::remove(tmp.c_str());
  return ok;
}

}  // namespace platform
