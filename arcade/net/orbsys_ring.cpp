/*
 * Passes byte frames from one thread to another through a ring whose indexes step downwards,
 * modulo eight. A push fills the slot below the put index and a take empties the slot below the
 * take index, so frames leave in arrival order. One mutex guards slots, indexes and the wake flag,
 * and both kinds of wait share one condition variable.
 */
#include "arcade/net/orbsys_ring.h"

#include <chrono>

int OrbsysRing::Push(const void* data, int length) {
  if (length < 0 || (length > 0 && !data)) return 0;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  return Push(std::vector<uint8_t>(p, p + length));
}

int OrbsysRing::Push(std::vector<uint8_t>&& frame) {
  {
    std::lock_guard<std::mutex> g(lock_);
    // One slot stays empty, because put equal to take already means an empty ring. Returning
    // before the move leaves a refused frame intact with its caller.
    if (countLocked() >= kSlots - 1) return 0;
    // Indexes move downwards: step the put index, then fill its slot.
    put_ = (put_ + kSlots - 1) % kSlots;
    slots_[put_] = std::move(frame);
  }
  changed_.notify_all();
  return 1;
}

bool OrbsysRing::Take(std::vector<uint8_t>& out) {
  {
    std::lock_guard<std::mutex> g(lock_);
    if (countLocked() == 0) return false;
    // After a first push put is 7 and take is 0: the count is (0 - 7 + 8) % 8 = 1, and slot 7 is
    // read here.
    int slot = (take_ + kSlots - 1) % kSlots;
    out = std::move(slots_[slot]);
    slots_[slot].clear();
    slots_[slot].shrink_to_fit();
    take_ = slot;
  }
  changed_.notify_all();
  return true;
}

int OrbsysRing::Count() const {
  std::lock_guard<std::mutex> g(lock_);
  return countLocked();
}

bool OrbsysRing::WaitNotEmpty(int timeoutMs) {
  std::unique_lock<std::mutex> g(lock_);
  changed_.wait_for(g, std::chrono::milliseconds(timeoutMs), [&] { return woken_ || countLocked() > 0; });
  woken_ = false;
  return countLocked() > 0;
}

bool OrbsysRing::WaitNotFull(int timeoutMs) {
  std::unique_lock<std::mutex> g(lock_);
  changed_.wait_for(g, std::chrono::milliseconds(timeoutMs),
                    [&] { return woken_ || countLocked() < kSlots - 1; });
  woken_ = false;
  return countLocked() < kSlots - 1;
}

void OrbsysRing::Wake() {
  {
    std::lock_guard<std::mutex> g(lock_);
    woken_ = true;
  }
  changed_.notify_all();
}

void OrbsysRing::Clear() {
  std::lock_guard<std::mutex> g(lock_);
  for (auto& s : slots_) s.clear();
  put_ = take_ = 0;
}
