/*
 * Drives one sound buffer's level, pitch and playback, and fills static buffers from PCM data. The
 * level sent to the device is the product of play level, shared group factor and own volume, so a
 * change to one of them is heard only after Apply. Play raises the play level and Stop zeroes it,
 * while the own volume survives both. A memory buffer needs CreateFromPcm before Play can succeed.
 */
#include "kesh/sound/buffer.h"

#include <cmath>
#include <cstring>

KdxsSoundSettings& KdxsSettings() {
  static KdxsSoundSettings s;
  return s;
}

void KdxsSetFrequencyRange(uint32_t minRate, uint32_t maxRate) {
  KdxsSettings().minRate = minRate;
  KdxsSettings().maxRate = maxRate;
}

int32_t KdxsVolumeToMb(float a) {
  // Written as a negated test so that NaN lands here too and never reaches the logarithm.
  if (!(a >= 0.0001f)) return dsound::kVolumeMin;  // also below 0: a level bar off its low end
  if (a >= 1.0f) return 0;
  // A factor of 0.5 gives -903.
  double mb = std::trunc(std::log10(double(a)) * 20.0 * 150.0);
  return mb < dsound::kVolumeMin ? dsound::kVolumeMin : int32_t(mb);
}

// The left sample at 0.9 on both channels. 8-bit samples are scaled about
// their silence level 128, so silence stays silent.
void KdxsFoldStereo(uint8_t* dst, const uint8_t* src, size_t bytes, unsigned bits) {
  if (bits == 8) {
    for (size_t i = 0; i + 1 < bytes; i += 2) {
      int s = src[i] - 128;
      // Averages the scaled sample and its upper neighbour, then cuts toward zero: byte 228 is s =
      // 100, giving 90.45, then 90, stored as 218.
      uint8_t o = uint8_t(128 + int(std::trunc(((s + 1) * 0.9 + s * 0.9) / 2)));
      dst[i] = dst[i + 1] = o;
    }
    return;
  }
  // Steps by whole 16-bit stereo frames; leftover bytes at the end are not written.
  for (size_t i = 0; i + 3 < bytes; i += 4) {
    int16_t s;
    std::memcpy(&s, src + i, 2);
    int16_t o = int16_t(std::trunc(((s + 1) * 0.9 + s * 0.9) / 2));
    std::memcpy(dst + i, &o, 2);
    std::memcpy(dst + i + 2, &o, 2);
  }
}

void KdxsBufferBase::ReleaseBuffer() { buffer_.reset(); }

void KdxsBufferBase::SetVolume(float v) {
  volume_ = v < 0 ? 0 : v;
  Apply(group_);
}

void KdxsBufferBase::SetPlayLevel(float v) {
  playLevel_ = v < 0 ? 0 : v;
  Apply(group_);
}

void KdxsBufferBase::Apply(int group) {
  if (group != 3 && group != group_) return;
  // The group factor is held by pointer, so its owner can change it and call Apply. Without a
  // pointer the factor counts as 1.
  float* g = group_ >= 0 && group_ < 3 ? KdxsSettings().group[group_] : nullptr;
  mb_ = KdxsVolumeToMb(playLevel_ * (g ? *g : 1.0f) * volume_);
  if (buffer_) buffer_->SetVolume(mb_);
}

void KdxsBufferBase::SetPitch(float r) {
  pitch_ = r;
  if (!buffer_) return;
  uint32_t f = 0;
  // A ratio of practically 1 keeps frequency 0, the data's own rate. Otherwise 1.5 on 44100 Hz
  // data asks for 66150, held within the device's range.
  if (std::fabs(r - 1.0f) > 0.00001f) {
    double hz = double(r) * baseRate_;
    const auto& s = KdxsSettings();
    f = hz < s.minRate ? s.minRate : hz > s.maxRate ? s.maxRate : uint32_t(hz);
  }
  frequency_ = f;
  buffer_->SetFrequency(f);
}

bool KdxsBufferBase::Play(bool restart, bool loop, float pitch) {
  if (!buffer_) return false;
  if (restart) {
    buffer_->Stop();
    buffer_->SetCurrentPosition(0);
  }
  SetPitch(pitch);
  // Needed because Stop leaves the play level at 0; without it a sound once stopped would replay
  // silently.
  SetPlayLevel(1.0f);
  if (buffer_->Play(loop) != dsound::Result::Ok) {
    Stop();
    return false;
  }
  return true;
}

void KdxsBufferBase::Stop() {
  playLevel_ = 0;
  Apply(group_);
  if (buffer_) buffer_->Stop();
}

uint32_t KdxsBufferBase::Status() {
  if (!buffer_) return 2;
  uint32_t s = 0;
  buffer_->GetStatus(&s);
  return s;
}

void KdxsBufferMemoryBase::ReleaseBuffer() {
  if (buffer_) buffer_->Stop();
  buffer_.reset();
}

bool KdxsBufferMemoryBase::CreateFromPcm(dsound::Device* device, const KdxsWaveInfo& info, const uint8_t* pcm) {
  // The buffer description holds the size in 32 bits, so larger data is refused rather than cut
  // short.
  if (!device || !info.dataSize || info.dataSize > 0xFFFFFFFFu) return false;
  dsound::BufferDesc d;
  d.flags = dsound::BufferStatic | dsound::BufferCtrlVolume | dsound::BufferCtrlFrequency |
            dsound::BufferGetCurrentPosition2;
  d.bytes = uint32_t(info.dataSize);
  d.format = info.format;
  if (device->CreateSoundBuffer(d, buffer_) != dsound::Result::Ok || !buffer_) return false;
  void *p1 = nullptr, *p2 = nullptr;
  uint32_t n1 = 0, n2 = 0;
  dsound::Result r = buffer_->Lock(0, d.bytes, &p1, &n1, &p2, &n2);
  // A lost buffer gets one restore and one more lock before the load fails.
  if (r == dsound::Result::BufferLost) {
    buffer_->Restore();
    r = buffer_->Lock(0, d.bytes, &p1, &n1, &p2, &n2);
  }
  if (r != dsound::Result::Ok) {
    buffer_.reset();
    return false;
  }
  if (info.format.channels == 2 && mode != 2)
    KdxsFoldStereo(static_cast<uint8_t*>(p1), pcm, n1, info.format.bitsPerSample);
  else
    std::memcpy(p1, pcm, n1);
  buffer_->Unlock(p1, n1, p2, n2);
  // SetPitch multiplies this rate, so it must be set before a pitch other than 1 is used.
  baseRate_ = info.format.samplesPerSec;
  return true;
}
