// Eight-slot frame queue between a pipe thread and its consumer.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

class OrbsysRing {
 public:
  static constexpr int kSlots = 8;

  // Copies one frame in; 0 (nothing copied) when seven frames already wait.
  int Push(const void* data, int length);
  int Push(std::vector<uint8_t>&& frame);
  // Moves the oldest frame out; false when empty.
  bool Take(std::vector<uint8_t>& out);
  int Count() const;

  // Blocking helpers for the pipe threads; both give up after timeoutMs or
  // when Wake() was called since the last wait.
  bool WaitNotEmpty(int timeoutMs);
  bool WaitNotFull(int timeoutMs);
  void Wake();
  void Clear();

 private:
  int countLocked() const { return (take_ - put_ + kSlots) % kSlots; }

  std::vector<uint8_t> slots_[kSlots];
  int put_ = 0;
  int take_ = 0;
  bool woken_ = false;
  mutable std::mutex lock_;
  std::condition_variable changed_;
};
