// The memory sound player: short sounds held whole, four buffers each, and
// the 3D listener of the primary buffer with its commit thread.
#pragma once
#include <atomic>
#include <mutex>
#include <set>
#include <thread>

#include "kesh/sound/base.h"

class KdxSoundMemory : public KdxSoundBase<KdxSMParentParamType> {
public:
  KdxSoundMemory(uint32_t rate = 44100, uint16_t bits = 16) : rate_(rate), bits_(bits) {}
  ~KdxSoundMemory() override;

  bool Create(void* window) override;
  void Release() override;
  void Update() override;

  bool LoadFromMemory(const char* name, const void* data, size_t size, int mode);
  bool LoadFromFile(const char* name, const char* dir, const char* file, int mode);
  bool Play(const char* name, bool restart, bool loop, float pitch);
  void StopAll();
  void SetVolume(float v);
  float GetVolume() const { return volume_; }

  bool SetRolloffFactor(float f);
  bool SetDistanceFactor(float f);
  bool SetOrientation(const dsound::Vector& front, const dsound::Vector& top);
  bool SetListenerPosition(float x, float y, float z);
  dsound::Listener* GetListener() const { return listener_; }

  // Play instances: nothing in this program makes one.
  bool ReleaseGroup(int) { return true; }
  bool StopAllInstances() { return true; }
  bool ReleaseAllInstances() { return true; }
  bool IsCommitThreadRunning() const { return thread_.joinable(); }

private:
  void commitLoop();

  uint32_t rate_;
  uint16_t bits_;
  float volume_ = 1.0f;
  dsound::Listener* listener_ = nullptr;
  std::mutex lock_;
  std::thread thread_;
  bool commit_ = false;  // under lock_
  std::atomic<bool> quit_{false};
  std::set<std::string> fading_;
};
