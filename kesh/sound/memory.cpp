/*
 * Plays sounds held whole in memory, each name owning four buffers with the same data. When a
 * sound is played again while still sounding, Play moves to the next buffer and leaves the old one
 * to fade. Update has to run every frame: it steps those fades and asks a worker thread to commit
 * the listener's deferred settings. The lock keeps listener changes and commits apart. Create
 * comes before loading, and Release ends the thread before the listener and device go.
 */
#include "kesh/sound/memory.h"

#include "kesh/error.h"

#include <chrono>
#include <cfloat>
#include <fstream>
#include <iterator>
#include <vector>

// A std::thread destroyed while joinable ends the program, so Release has to join it first.
KdxSoundMemory::~KdxSoundMemory() { Release(); }

bool KdxSoundMemory::Create(void* window) {
  try {
    if (!window) throw new VornError<bool>(false);
    Release();
    // Shares the address, not the value: the buffers read volume_ through it each time they apply
    // their level.
    KdxsSettings().group[2] = &volume_;
    device_ = dsound::Create();
    if (!device_ || device_->SetCooperativeLevel(window, 2) != dsound::Result::Ok) throw new VornError<bool>(false);
    dsound::BufferDesc d;
    d.flags = dsound::BufferPrimary | dsound::BufferCtrl3D | dsound::BufferCtrlVolume |
              dsound::BufferGetCurrentPosition2 | dsound::BufferGlobalFocus;
    if (device_->CreateSoundBuffer(d, primary_) != dsound::Result::Ok) throw new VornError<bool>(false);
    dsound::WaveFormat f;
    f.channels = 2;
    f.samplesPerSec = rate_;
    f.bitsPerSample = bits_;
    // For 16 bits this is 4 bytes a frame, two channels of 2 bytes.
    f.blockAlign = uint16_t(bits_ / 8 * 2);
    f.avgBytesPerSec = f.blockAlign * rate_;
    if (primary_->SetFormat(f) != dsound::Result::Ok) throw new VornError<bool>(false);
    listener_ = primary_->GetListener();
    if (!listener_) throw new VornError<bool>(false);
    quit_ = false;
    // Must start after listener_ is set, since the loop uses it, and before the setters below,
    // which do nothing without a running thread.
    thread_ = std::thread(&KdxSoundMemory::commitLoop, this);
    SetRolloffFactor(1);
    SetDistanceFactor(1);
    SetListenerPosition(0, 0, -500);
    SetOrientation({0, 0, 1}, {0, 1, 0});
    if (!CreateBase()) throw new VornError<bool>(false);
  } catch (VornError<bool>* e) {
    delete e;
    Release();
    return false;
  }
  return true;
}

void KdxSoundMemory::Release() {
  sounds_.clear();
  // The join comes before listener_ is cleared because the loop may still be committing through
  // it.
  if (thread_.joinable()) {
    quit_ = true;
    thread_.join();
  }
  listener_ = nullptr;
  fading_.clear();
  primary_.reset();
  device_.reset();
  // Clears the shared pointer only if it is still this player's, leaving another player's entry
  // alone.
  if (KdxsSettings().group[2] == &volume_) KdxsSettings().group[2] = nullptr;
}

void KdxSoundMemory::commitLoop() {
  while (!quit_) {
    {
      std::lock_guard<std::mutex> l(lock_);
      if (commit_) {
        listener_->CommitDeferredSettings();
        commit_ = false;
        // Looks again at once after a commit; the sleep below runs with the lock released, so
        // setters are not held up.
        continue;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

bool KdxSoundMemory::SetRolloffFactor(float f) {
  if (!listener_ || !thread_.joinable()) return true;
  f = f < 0 ? 0 : f > 10 ? 10 : f;
  std::lock_guard<std::mutex> l(lock_);
  return listener_->SetRolloffFactor(f) == dsound::Result::Ok;
}

bool KdxSoundMemory::SetDistanceFactor(float f) {
  if (!listener_ || !thread_.joinable()) return true;
  // The negated test also sends NaN to the smallest allowed factor.
  f = !(f >= FLT_MIN) ? FLT_MIN : f > FLT_MAX ? FLT_MAX : f;
  std::lock_guard<std::mutex> l(lock_);
  return listener_->SetDistanceFactor(f) == dsound::Result::Ok;
}

bool KdxSoundMemory::SetOrientation(const dsound::Vector& front, const dsound::Vector& top) {
  if (!listener_ || !thread_.joinable()) return true;
  std::lock_guard<std::mutex> l(lock_);
  return listener_->SetOrientation(front, top) == dsound::Result::Ok;
}

bool KdxSoundMemory::SetListenerPosition(float x, float y, float z) {
  if (!listener_ || !thread_.joinable()) return true;
  std::lock_guard<std::mutex> l(lock_);
  return listener_->SetPosition(x, y, z) == dsound::Result::Ok;
}

bool KdxSoundMemory::LoadFromMemory(const char* name, const void* data, size_t size, int mode) {
  if (!device_ || !name || !data || sounds_.count(name)) return false;
  const uint8_t* d = static_cast<const uint8_t*>(data);
  if (KdxsCheckData(d, size < 16 ? size : 16) != KdxsDataKind::Wave) return false;
  auto sound = std::make_unique<KdxSMParentParamType>();
  for (auto& b : sound->buffers) {
    b = std::make_unique<KdxsWaveMemory>(name, 2);
    b->mode = mode;
    KdxsWaveInfo info;
    // A failure in one of the four frees those already made, and nothing is filed under the name.
    if (!b->Parse(d, size, info) || !b->CreateFromPcm(device_.get(), info, d + info.dataOffset)) return false;
    b->FreeParse();
    b->Apply(2);
  }
  sounds_.emplace(name, std::move(sound));
  return true;
}

bool KdxSoundMemory::LoadFromFile(const char* name, const char* dir, const char* file, int mode) {
  if (!name || !file || sounds_.count(name)) return false;
  // The two parts are joined as they are, so dir must end with its own separator.
  std::ifstream in(std::string(dir ? dir : "") + file, std::ios::binary);
  if (!in) return false;
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return LoadFromMemory(name, bytes.data(), bytes.size(), mode);
}

bool KdxSoundMemory::Play(const char* name, bool restart, bool loop, float pitch) {
  KdxSMParentParamType* s = name ? Find(name) : nullptr;
  if (!s) return false;
  // An idle current buffer is simply reused. A busy one hands over to the next, 3 wrapping to 0,
  // whose volume goes back to full because it may itself be partly faded.
  if (s->buffers[s->current]->Status() & dsound::StatusPlaying) {
    s->current = (s->current + 1) % 4;
    s->buffers[s->current]->SetVolume(1.0f);
    s->buffers[s->current]->Apply(2);
    fading_.insert(name);
  }
  return s->buffers[s->current]->Play(restart, loop, pitch);
}

void KdxSoundMemory::StopAll() {
  // All four buffers are stopped, since superseded ones may still be fading.
  for (auto& kv : sounds_)
    for (auto& b : kv.second->buffers) b->Stop();
}

void KdxSoundMemory::SetVolume(float v) {
  volume_ = v;
  // Only the current buffer is updated here; fading ones pick up the new volume at their next fade
  // step.
  for (auto& kv : sounds_) kv.second->buffers[kv.second->current]->Apply(2);
}

void KdxSoundMemory::Update() {
  if (thread_.joinable()) {
    std::lock_guard<std::mutex> l(lock_);
    // One request a frame lets the thread commit that frame's listener changes together.
    commit_ = true;
  }
  // superseded plays fade by 0.2 a frame, then stop
  for (auto it = fading_.begin(); it != fading_.end();) {
    KdxSMParentParamType* s = Find(*it);
    bool lowered = false;
    if (s)
      for (int i = 0; i < 4; ++i) {
        if (i == s->current) continue;
        KdxsWaveMemory& b = *s->buffers[i];
        if (!(b.Status() & dsound::StatusPlaying)) continue;
        // From 1.0 the volume goes through about 0.8, 0.6, 0.4 and 0.2 down to 0, where SetVolume
        // clamps it; a later update then stops the buffer.
        if (b.volume() > 0) {
          b.SetVolume(b.volume() - 0.2f);
          lowered = true;
        } else {
          b.Stop();
        }
      }
    // Nothing left to fade, or the sound is gone: the spare buffers return to full volume and the
    // name leaves the set.
    if (!lowered) {
      if (s)
        for (int i = 0; i < 4; ++i)
          if (i != s->current) s->buffers[i]->SetVolume(1.0f);
      it = fading_.erase(it);
    } else {
      ++it;
    }
  }
}
