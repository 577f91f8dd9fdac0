// What the two sound players share: the device, the primary buffer and the
// sounds by name.
#pragma once
#include <map>
#include <memory>
#include <string>

#include "kesh/sound/buffer.h"
#include "platform/dsound/dsound.h"

template <class T>
class KdxSoundBase {
public:
  virtual ~KdxSoundBase() = default;
  virtual bool Create(void* window) = 0;
  virtual void Release() = 0;
  virtual void Update() = 0;
  bool IsOpen() const { return device_ != nullptr; }
  T* Find(const std::string& name) {
    auto it = sounds_.find(name);
    return it == sounds_.end() ? nullptr : it->second.get();
  }

protected:
  // The device's secondary rate range into the shared settings.
  bool CreateBase() {
    dsound::Caps caps;
    if (device_->GetCaps(caps) != dsound::Result::Ok) return false;
    KdxsSetFrequencyRange(caps.minSecondarySampleRate, caps.maxSecondarySampleRate);
    return true;
  }

  std::unique_ptr<dsound::Device> device_;
  std::unique_ptr<dsound::Buffer> primary_;
  std::map<std::string, std::unique_ptr<T>> sounds_;
};
