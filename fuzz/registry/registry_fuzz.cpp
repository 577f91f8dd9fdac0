// Registry store: the input is a key file, then (after "@@@@" lines) a value
// name, the value's bytes and its type (first byte). Queries of the file must
// not fail unsafely, and a value that is set reads back exactly.
#include "platform/datadir/datadir.h"
#include "platform/registry/registry.h"

#include "fuzz/common/fuzz_files.h"

#include <cstdlib>
#include <sstream>

namespace reg = platform::registry;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    platform::setDataDir(fuzzfiles::dir());
    return reg::createKey("fuzz");
  }();
  if (!ready) return 0;
  std::vector<std::string> p = fuzzfiles::parts(data, size, 4);
  if (!fuzzfiles::write(reg::keyFile("fuzz"), p[0])) return 0;

  std::istringstream lines(p[0]);
  std::string line;
  for (int i = 0; i < 16 && std::getline(lines, line); ++i) {
    reg::Value v;
    (void)reg::queryValue("fuzz", line.substr(0, line.find('=')), v);
  }
  reg::Value v;
  v.type = static_cast<reg::Type>(p[3].empty() ? 1 : static_cast<unsigned char>(p[3][0]) % 9);
  v.data.assign(p[2].begin(), p[2].end());
  const std::string& name = p[1];
  if (!reg::setValue("fuzz", name, v)) return 0;
  reg::Value back;
  if (reg::queryValue("fuzz", name, back) != reg::Ok || back.type != v.type || back.data != v.data) std::abort();
  return 0;
}
