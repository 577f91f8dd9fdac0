// A DirectSound-8-style sound device over OpenAL Soft: the calls the operator
// menu's sound players make. A static buffer is one AL buffer; any other
// secondary buffer is a ring whose play cursor is emulated with AL buffers
// queued a few segments ahead of it, kept fed by a thread of the device
// whether the owner polls or not. Volumes are hundredths of a decibel
// (gain 10^(mB / 2000), -10000 silent); frequency 0 is the data's own rate.
// Every "device" shares one AL device and context, made with the first.
#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace dsound {

enum class Result : int32_t { Ok = 0, Fail, InvalidParam, BufferLost, NoDriver, OutOfMemory };

struct WaveFormat {
  uint16_t formatTag = 1;  // PCM
  uint16_t channels = 2;
  uint32_t samplesPerSec = 44100;
  uint32_t avgBytesPerSec = 176400;
  uint16_t blockAlign = 4;
  uint16_t bitsPerSample = 16;
};

enum : uint32_t {
  BufferPrimary = 0x1,
  BufferStatic = 0x2,
  BufferCtrl3D = 0x10,
  BufferCtrlFrequency = 0x20,
  BufferCtrlPan = 0x40,
  BufferCtrlVolume = 0x80,
  BufferGetCurrentPosition2 = 0x10000,
  BufferGlobalFocus = 0x8000,
};
enum : uint32_t { StatusPlaying = 1, StatusBufferLost = 2, StatusLooping = 4 };
constexpr int32_t kVolumeMin = -10000;

struct BufferDesc {
  uint32_t flags = 0;
  uint32_t bytes = 0;
  WaveFormat format;
};

struct Vector { float x, y, z; };

// The primary buffer's 3D listener: settings wait until CommitDeferredSettings.
class Listener {
public:
  Result SetRolloffFactor(float f);
  Result SetDistanceFactor(float f);
  Result SetPosition(float x, float y, float z);
  Result SetOrientation(const Vector& front, const Vector& top);
  Result CommitDeferredSettings();
  // What is in effect (tests).
  float rolloff() const;
  float distance() const;
  Vector position() const;
  Vector front() const;
  Vector top() const;

private:
  struct Values {
    float rolloff = 1, distance = 1;
    Vector position{0, 0, 0}, front{0, 0, 1}, top{0, 1, 0};
  };
  mutable std::mutex m_;
  Values pending_, current_;
};

class Buffer {
public:
  virtual ~Buffer() = default;
  // Two regions: the bytes from `offset`, and those wrapped to the start.
  virtual Result Lock(uint32_t offset, uint32_t bytes, void** p1, uint32_t* n1, void** p2, uint32_t* n2) = 0;
  virtual Result Unlock(void* p1, uint32_t n1, void* p2, uint32_t n2) = 0;
  virtual Result Restore() = 0;
  virtual Result Play(bool looping) = 0;
  virtual Result Stop() = 0;
  virtual Result SetCurrentPosition(uint32_t offset) = 0;
  virtual Result GetCurrentPosition(uint32_t* play, uint32_t* write) = 0;
  virtual Result GetStatus(uint32_t* status) = 0;
  virtual Result SetVolume(int32_t mB) = 0;
  virtual Result GetVolume(int32_t* mB) = 0;
  virtual Result SetFrequency(uint32_t hz) = 0;
  virtual Result SetFormat(const WaveFormat& f) = 0;  // primary buffer only
  virtual Listener* GetListener() = 0;               // primary buffer with 3D control only
};

struct Caps {
  uint32_t minSecondarySampleRate = 100;
  uint32_t maxSecondarySampleRate = 200000;
};

class Device {
public:
  virtual ~Device() = default;
  virtual Result SetCooperativeLevel(void* window, uint32_t level) = 0;
  virtual Result GetCaps(Caps& out) = 0;
  virtual Result CreateSoundBuffer(const BufferDesc& desc, std::unique_ptr<Buffer>& out) = 0;
};

// A device on the default output; null when there is none.
std::unique_ptr<Device> Create();

// The device thread's passes over the playing rings that came at least
// `least` seconds after they were due (5 ms after the start of the pass
// before, or at a ring's Play), the first 256 of the process: where the
// machine held the thread up longer than a ring's queue reaches, the ring
// fell silent.
struct LatePass {
  std::chrono::steady_clock::time_point due, at;
};
std::vector<LatePass> latePasses(double least);

}  // namespace dsound
