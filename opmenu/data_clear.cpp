/*
 * Deletes files below the data directory, either those matching a pattern in one directory or the
 * whole content. Both entry points resolve the directory to its real path, open it and go on
 * relative to open descriptors, without following links inside it. Names are collected first and
 * removed afterwards, so the listing is not disturbed by the deletions. A refused request gives
 * -1, while an entry that cannot be removed is just not counted.
 */
#include "opmenu/data_clear.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Returns the callers' error value, so a refusal is a single statement; `why` may be null.
int refuse(std::string* why, const std::string& text) {
  if (why) *why = text;
  return -1;
}

bool hasWildcard(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

// Empty parts vanish: "/a//b/" gives "a" and "b".
std::vector<std::string> splitPath(const std::string& p) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : p) {
    if (c == '/') {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  return parts;
}

std::string realDir(const std::string& p) {
  char buf[PATH_MAX];
  if (p.empty() || !realpath(p.c_str(), buf)) return "";
  return buf;
}

// Empties the directory open at `fd` (closed here); entries on other file systems are left.
int emptyDir(int fd, dev_t dev) {
  // From here the stream owns fd and closedir() closes it; only the failure path closes it by
  // hand.
  DIR* d = fdopendir(fd);
  if (!d) {
    close(fd);
    return 0;
  }
  int removed = 0;
  std::vector<std::string> names;
  while (dirent* e = readdir(d))
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
  for (const std::string& n : names) {
    struct stat st;
    // A link to a directory is reported as a link, so it takes the unlink branch below and its
    // target is untouched.
    if (fstatat(dirfd(d), n.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      if (st.st_dev != dev) continue;
      int sub = openat(dirfd(d), n.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub < 0) continue;
      // The contents count even if the directory itself cannot be removed. A directory with two
      // files adds 3 when all goes well.
      removed += emptyDir(sub, dev);
      if (unlinkat(dirfd(d), n.c_str(), AT_REMOVEDIR) == 0) ++removed;
    } else if (unlinkat(dirfd(d), n.c_str(), 0) == 0) {
      ++removed;
    }
  }
  closedir(d);
  return removed;
}

}  // namespace

int RemoveDataFiles(const std::string& pattern, const std::string& dataDir, std::string* why) {
  std::string p = pattern;
  for (char& c : p)
    if (c == '\\') c = '/';
  if (p.size() < 2 || (p[0] != 'd' && p[0] != 'D') || p[1] != ':') return refuse(why, "not on the data drive");
  std::vector<std::string> parts = splitPath(p.substr(2));
  if (parts.empty()) return refuse(why, "no file name");
  for (size_t i = 0; i < parts.size(); ++i) {
    // Has to be refused by name, because O_NOFOLLOW stops links but not a step up through "..".
    if (parts[i] == ".." || parts[i] == ".") return refuse(why, "\"..\" or \".\" in the pattern");
    if (i + 1 < parts.size() && hasWildcard(parts[i])) return refuse(why, "wildcards in a directory part");
  }
  // splitPath() drops the final separator, so without this test "d:/log/" would match a file
  // called "log".
  if (p.back() == '/') return 0;  // names a folder: no file matches
  const std::string root = realDir(dataDir);
  if (root.empty()) return refuse(why, "no data directory");
  int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Goes down one directory part at a time, closing the one above. A missing part or a link makes
  // fd negative and ends the loop.
  for (size_t i = 0; fd >= 0 && i + 1 < parts.size(); ++i) {
    int sub = openat(fd, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    close(fd);
    fd = sub;
  }
  if (fd < 0) return 0;  // no such directory: nothing matches
  DIR* d = fdopendir(fd);
  if (!d) {
    close(fd);
    return 0;
  }
  // Case is ignored in the file name, and "*" also takes names that begin with a dot.
  std::vector<std::string> names;
  while (dirent* e = readdir(d))
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0 &&
        fnmatch(parts.back().c_str(), e->d_name, FNM_CASEFOLD) == 0)
      names.push_back(e->d_name);
  int removed = 0;
  for (const std::string& n : names) {
    struct stat st;
    if (fstatat(dirfd(d), n.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
        unlinkat(dirfd(d), n.c_str(), 0) == 0)
      ++removed;
  }
  closedir(d);
  return removed;
}

int ClearDataDirectory(const std::string& dataDir, const std::string& programDir, std::string* why) {
  if (dataDir.empty()) return refuse(why, "no data directory set");
  const std::string root = realDir(dataDir);
  if (root.empty()) return refuse(why, "the data directory does not exist");
  if (root == "/") return refuse(why, "the data directory is \"/\"");
  const std::string prog = realDir(programDir);
  // The added "/" keeps "/database/bin" from counting as inside "/data".
  if (!prog.empty() && (prog == root || prog.compare(0, root.size() + 1, root + "/") == 0))
    return refuse(why, "the data directory holds the program");
  int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return refuse(why, "the data directory cannot be opened");
  struct stat st;
  if (fstat(fd, &st) != 0) {
    close(fd);
    return refuse(why, "the data directory cannot be read");
  }
  // emptyDir() takes over fd; the device number lets it recognise directories on other file
  // systems.
  return emptyDir(fd, st.st_dev);
}
