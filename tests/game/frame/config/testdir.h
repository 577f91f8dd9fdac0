// A fresh temporary working directory for one test, removed afterwards.
#pragma once
#include <string>

class TempWorkDir {
public:
  TempWorkDir();
  ~TempWorkDir();
  const std::string& path() const { return dir; }

private:
  std::string dir;
  std::string old;
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& text);
