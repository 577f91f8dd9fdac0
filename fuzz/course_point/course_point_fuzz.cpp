// A point of the course ("stage04:1:900", the stage by name or position) as
// the course tools take it: what parses lies in range and prints back to
// itself.
#include "tools/simrun/course.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  simrun::CoursePoint p;
  if (!simrun::parsePoint(text, p)) return 0;
  if (p.position < 1 || p.position > 8 || p.scene < 1 || p.scene > 1000 || p.frame < 0 || p.frame > 10000000)
    std::abort();
  simrun::CoursePoint q;
  if (!simrun::parsePoint(simrun::pointText(p), q) || q.position != p.position || q.scene != p.scene ||
      q.frame != p.frame)
    std::abort();
  return 0;
}
