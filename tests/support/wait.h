// Waits of the tests on threads, processes and peers. The budget only
// catches a hang: a loaded machine (or a sanitizer build) is slow, not wrong.
#pragma once
#include <chrono>
#include <thread>

namespace testsupport {

constexpr std::chrono::seconds kHangBudget{120};
// The same, for waits that take milliseconds.
constexpr int kHangMs = int(std::chrono::milliseconds(kHangBudget).count());

// Runs `step` until `done` holds; false when the budget ran out first.
template <typename Done, typename Step>
bool waitFor(Done done, Step step) {
  const auto until = std::chrono::steady_clock::now() + kHangBudget;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= until) return done();
    step();
  }
  return true;
}

template <typename Done>
bool waitFor(Done done) {
  return waitFor(done, [] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); });
}

}  // namespace testsupport
