// A temporary directory removed with the fixture, and whole-file helpers.
#pragma once
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

class TempDirTest : public ::testing::Test {
protected:
  void SetUp() override {
    char tmpl[] = "/tmp/kesh_test_XXXXXX";
    // mkdtemp replaces the X's in place, so the template must be a writable array; d points into
    // it, hence the copy into dir.
    const char* d = mkdtemp(tmpl);
    ASSERT_NE(d, nullptr);
    dir = std::string(d) + "/";
  }
  void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
  void write(const std::string& name, const std::vector<uint8_t>& bytes) {
    // The temporary stream closes at the end of the statement, so the bytes are on file before
    // write returns.
    std::ofstream(dir + name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  void write(const std::string& name, const std::string& text) {
    std::ofstream(dir + name, std::ios::binary) << text;
  }
  std::string read(const std::string& name) {
    // A missing file reads as an empty string.
    std::ifstream in(dir + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::string dir;  // with a trailing slash
};
