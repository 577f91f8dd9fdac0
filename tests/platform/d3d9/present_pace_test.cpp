#include <gtest/gtest.h>

#include <vector>

#include "platform/d3d9/present_pace.h"

namespace {

using d3d9::PaceClock;
using std::chrono::microseconds;

// Swaps under a simulated clock: each frame works `work[i]` µs, then the
// device sleeps to its deadline. The swap times, in µs from the first.
std::vector<long long> swaps(const std::vector<long long>& work) {
  const PaceClock::duration period = microseconds(16667);
  PaceClock::time_point now{}, next = now;
  std::vector<long long> t;
  for (long long w : work) {
    now += microseconds(w);
    t.push_back(std::chrono::duration_cast<microseconds>(now.time_since_epoch()).count());
    next = d3d9::nextPresentDeadline(next, now, period);
    if (next > now) now = next;
  }
  return t;
}

TEST(PresentPace, SleepsToDeadlinesMakesUpALateFrameAndStartsAgainAfterAStall) {
  struct Case {
    const char* what;
    std::vector<long long> work;
    std::vector<long long> expected;
  } cases[] = {
      // The sleep is to the deadline, not a period after the work.
      {"steady", {2000, 2000, 2000, 2000}, {2000, 18667, 35334, 52001}},
      // 5 ms late: the next frame comes early, and the count is kept.
      {"late", {2000, 21667, 2000, 2000}, {2000, 38334, 40334, 52001}},
      // Four periods late: the lag is made up, frame by frame.
      {"four periods",
       {2000, 83335, 2000, 2000, 2000, 2000, 2000, 2000},
       {2000, 100002, 102002, 104002, 106002, 108002, 110002, 118669}},
      // More: the count starts again, with no run of quick frames.
      {"stall", {2000, 83336, 2000, 2000, 2000, 2000}, {2000, 100003, 102003, 118670, 135337, 152004}},
  };
  for (const Case& c : cases) EXPECT_EQ(swaps(c.work), c.expected) << c.what;
}

}  // namespace
