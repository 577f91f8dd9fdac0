// The stream player: RIFF WAVE streams read from files (also at an offset
// inside a bank), each kept in a one-second buffer that its own thread refills
// half by half, with two volume groups and cosine fade-outs.
#pragma once
#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>

#include "kesh/sound/base.h"

// The file of a stream: where its data lies and how far it has been read.
class KdxsSBFileStreamType {
public:
  virtual ~KdxsSBFileStreamType();
  bool Open(const std::string& path, uint64_t offset, KdxsWaveInfo& info);
  size_t Read(uint8_t* dst, size_t n);  // never past the data
  void Seek(uint64_t pos);              // from the start of the data
  uint64_t Position() const { return pos_; }

private:
  FILE* f_ = nullptr;
  uint64_t start_ = 0, size_ = 0, pos_ = 0;
};

class KdxsBufferStreamBase : public KdxsBufferBase {
public:
  enum State { Playing = 0, Stopped = 1, Fading = 2, Stopping = 3 };
  using KdxsBufferBase::KdxsBufferBase;
  ~KdxsBufferStreamBase() override;

  std::atomic<int> state{Stopped};
  std::atomic<bool> streaming{false}, loop{true};
  int bufferSeconds = 1;
  uint32_t loopStart = 0;  // samples at the player's rate

protected:
  void joinThread();
  std::thread thread_;
  std::atomic<bool> threadDone_{true};
};

class KdxsWaveStream : public KdxsBufferStreamBase {
public:
  KdxsWaveStream(std::string name, int group, uint32_t playerRate)
      : KdxsBufferStreamBase(std::move(name), group), playerRate_(playerRate) {}
  ~KdxsWaveStream() override;

  bool Open(const std::string& path, uint64_t offset);
  bool Play(bool restart, bool loop, bool resetPitch);
  void FadeOut(uint32_t ms, uint32_t now);
  // One frame of the fade and stop steps.
  void Step(uint32_t now);
  void ReleaseBuffer() override;

  // Where the data was last rewound to (bytes into the data), and how often.
  uint64_t lastRewind() const { return lastRewind_; }
  int rewinds() const { return rewinds_; }
  const KdxsWaveInfo& info() const { return info_; }

private:
  void refillThread();
  void refill(int half);
  void rewind();
  bool tailPlayed();

  uint32_t playerRate_;
  KdxsWaveInfo info_;
  KdxsSBFileStreamType file_;
  std::string path_;
  uint32_t bufferSize_ = 0, half_ = 0;
  bool firstRewind_ = true;
  std::atomic<uint64_t> lastRewind_{0};
  std::atomic<int> rewinds_{0};
  float fadeLevel_ = 0;
  uint32_t fadeLength_ = 0, fadeStart_ = 0;
  // end of the data in the ring once it has run out, for the tail wait
  uint32_t dataEnd_ = 0;
};

class KdxSoundStream : public KdxSoundBase<KdxsWaveStream> {
public:
  KdxSoundStream(uint32_t rate = 44100, uint16_t bits = 16, uint16_t channels = 2)
      : rate_(rate), bits_(bits), channels_(channels) {}
  ~KdxSoundStream() override;

  bool Create(void* window) override;
  void Release() override;
  void Update() override;

  bool LoadFile(const char* name, const char* dir, const char* file, int group, uint32_t loopStart,
                uint64_t offset, uint32_t size, int mode);
  bool Play(const char* name, bool restart, bool loop, bool resetPitch, int priority);
  void FadeOutAll(uint32_t ms);
  void SetFirstGroupVolume(float v);
  void SetSecondGroupVolume(float v);

  // The millisecond clock of the fades (tests set their own).
  void SetClock(std::function<uint32_t()> clock) { clock_ = std::move(clock); }

private:
  uint32_t now() const;

  uint32_t rate_;
  uint16_t bits_, channels_;
  float volume0_ = 1.0f, volume1_ = 1.0f;
  std::function<uint32_t()> clock_;
};
