// Playable buffers shared by the memory and stream players, and the
// process-wide sound settings.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "kesh/sound/wave.h"
#include "platform/dsound/dsound.h"

// One table for every buffer of both players.
struct KdxsSoundSettings {
  float* group[3] = {nullptr, nullptr, nullptr};  // stream groups 0 and 1, memory group 2
  uint32_t minRate = 100, maxRate = 200000;
  dsound::Device* streamDevice = nullptr;
};
KdxsSoundSettings& KdxsSettings();
void KdxsSetFrequencyRange(uint32_t minRate, uint32_t maxRate);

// A linear factor as hundredths of a decibel: 3000 x log10, -10000..0.
int32_t KdxsVolumeToMb(float a);

// Folds stereo PCM to its left channel at 0.9 on both channels (mode other than 2).
void KdxsFoldStereo(uint8_t* dst, const uint8_t* src, size_t bytes, unsigned bits);

class KdxsBufferBase {
public:
  KdxsBufferBase(std::string name, int group) : name_(std::move(name)), group_(group) {}
  virtual ~KdxsBufferBase() = default;
  virtual void ReleaseBuffer();

  void SetVolume(float v);
  void SetPlayLevel(float v);
  // Applies the volume when `group` is 3 or the buffer's own group.
  void Apply(int group);
  void SetPitch(float r);
  bool Play(bool restart, bool loop, float pitch);
  void Stop();
  uint32_t Status();  // bit 0 playing; 2 without a buffer

  const std::string& name() const { return name_; }
  int group() const { return group_; }
  float volume() const { return volume_; }
  float playLevel() const { return playLevel_; }
  int32_t lastMb() const { return mb_; }
  uint32_t lastFrequency() const { return frequency_; }  // 0: the data's own rate
  dsound::Buffer* buffer() const { return buffer_.get(); }
  int mode = 2;

protected:
  std::string name_;
  int group_;
  std::unique_ptr<dsound::Buffer> buffer_;
  float volume_ = 1.0f, playLevel_ = 1.0f, pitch_ = 1.0f;
  uint32_t baseRate_ = 0;
  int32_t mb_ = 0;
  uint32_t frequency_ = 0;
};

class KdxsBufferMemoryBase : public KdxsBufferBase {
public:
  using KdxsBufferBase::KdxsBufferBase;
  void ReleaseBuffer() override;
  virtual bool Parse(const uint8_t* data, size_t size, KdxsWaveInfo& out) = 0;
  virtual void FreeParse() = 0;
  // A static buffer of the PCM data (folded unless mode is 2).
  bool CreateFromPcm(dsound::Device* device, const KdxsWaveInfo& info, const uint8_t* pcm);
};

class KdxsWaveMemory : public KdxsBufferMemoryBase {
public:
  using KdxsBufferMemoryBase::KdxsBufferMemoryBase;
  bool Parse(const uint8_t* data, size_t size, KdxsWaveInfo& out) override { return KdxsParseWave(data, size, out); }
  void FreeParse() override {}
};

// One memory sound: four buffers and the current one.
struct KdxSMParentParamType {
  std::array<std::unique_ptr<KdxsWaveMemory>, 4> buffers;
  int current = 0;
};
