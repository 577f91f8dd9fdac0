/*
 * Supplies monotonic time, waiting, path and text helpers and stderr output on top of POSIX and
 * the standard library. VnGetClock picks the clock stored by VnSetClock and falls back to the
 * built-in one, so code that asks it each time follows a replacement.
 */
#include "System/Base/vn_system.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <thread>

#include <unistd.h>

namespace {

class SystemClock : public VnClock {
public:
  SystemClock() : start_(std::chrono::steady_clock::now()) {}
  uint32_t Now() override {
    auto d = std::chrono::steady_clock::now() - start_;
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
  }
  void Sleep(uint32_t ms) override {
    if (ms == 0)
      std::this_thread::yield();
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
  void WaitUntil(uint32_t deadline) override {
    // Sleeps while more than a millisecond is left, then yields.
    for (;;) {
      // The difference is taken modulo 2^32 and read as signed, so a wrap between now and the
      // deadline does no harm: deadline 5 with Now() at 0xFFFFFFFE leaves 7. Deadlines must
      // therefore lie less than 2^31 ms ahead.
      int32_t left = static_cast<int32_t>(deadline - Now());
      if (left <= 0) return;
      Sleep(left > 1 ? 1 : 0);
    }
  }

private:
  std::chrono::steady_clock::time_point start_;
};

std::atomic<VnClock*> g_clock{nullptr};

}  // namespace

VnClock& VnSystemClock() {
  static SystemClock clock;
  return clock;
}

VnClock& VnGetClock() {
  VnClock* c = g_clock.load();
  return c ? *c : VnSystemClock();
}

// Only the pointer is kept, so the clock must stay alive until another one or null is set.
void VnSetClock(VnClock* clock) { g_clock.store(clock); }

std::string VnExeDirectory() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return std::string();
  std::string p(buf, static_cast<size_t>(n));
  size_t slash = p.rfind('/');
  return slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
}

std::string VnPathJoin(const char* dir, const char* name) {
  std::string r = dir ? dir : "";
  if (!r.empty() && r.back() != '/') r += '/';
  return r + (name ? name : "");
}

std::string VnReplaceAll(std::string s, const std::string& from, const std::string& to) {
  if (from.empty()) return s;
  std::string r;
  for (size_t i = 0; i < s.size();) {
    if (s.compare(i, from.size(), from) == 0) {
      r += to;
      i += from.size();
      continue;
    }
    // A Shift-JIS lead byte takes its trail byte along (which may be a backslash).
    unsigned char c = static_cast<unsigned char>(s[i]);
    // Bytes 0x83 0x5C are copied as a pair, so a search for a backslash skips the 0x5C; a lead
    // byte at the very end is copied alone.
    size_t n = ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) && i + 1 < s.size() ? 2 : 1;
    r.append(s, i, n);
    i += n;
  }
  return r;
}

void VnMessageBox(const char* text, const char* caption) {
  std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
}

void VnDebugOutput(const char* text) { std::fprintf(stderr, "%s", text ? text : ""); }
