// Cached reads of a private-profile file: a value is loaded into the cache
// with a default, then read back as a string or an integer. Nothing is ever
// written to the file, except that a missing file is created as a copy of
// "game.ini" from the current directory.
#pragma once
#include <map>
#include <string>

class KIniCtrl {
public:
  virtual ~KIniCtrl() = default;
  bool Open(const char* dir, const char* file);
  bool Clear();
  bool LoadString(const char* section, const char* key, const char* def);
  bool LoadInt(const char* section, const char* key, int def);
  bool GetString(std::string& out, const char* section, const char* key) const;
  bool GetInt(int& out, const char* section, const char* key) const;
  const std::string& GetPath() const { return path_; }

private:
  // section -> key -> value, compared as byte strings
  std::map<std::string, std::map<std::string, std::string>> cache_;
  std::string path_;
};
