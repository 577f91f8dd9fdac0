/*
 * Plays sound buffers through OpenAL. The first device created opens the AL device and starts a
 * feeder thread; releasing the last one ends both. A static buffer is uploaded whole when it is
 * played after a change, while a ring copies its memory piece by piece into a short AL queue,
 * refilled by the feeder and by position and status queries. One mutex guards AL and the play
 * state; listener settings wait under a lock of their own until they are committed.
 */
#include "platform/dsound/dsound.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <thread>
#include <vector>

namespace dsound {

namespace {

class SecondaryBuffer;

// One AL device and context for every sound device of the process; every AL
// call is made under its lock. A thread of the device keeps the playing rings
// fed, as a card plays its ring whether the owner polls or not.
struct Shared {
  std::mutex m;
  std::mutex life;  // held by acquire and release, outside m
  // Guarded by `life` alone. It rises only after a successful start, so a failed one leaves it at
  // zero and the next acquire tries again.
  int users = 0;
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  // Not owned: each ring adds itself when built and removes itself when destroyed, both under `m`.
  std::vector<SecondaryBuffer*> rings;
  std::condition_variable wake;
  bool quit = false;
  std::thread feeder;
  bool due = false;  // a pass of the feeder is due at `dueAt`
  std::chrono::steady_clock::time_point dueAt;
  std::vector<LatePass> late;
};
Shared& shared() {
  static Shared* s = new Shared;  // kept alive through static destruction
  return *s;
}

void feedRings();

bool acquire() {
  Shared& s = shared();
  std::lock_guard<std::mutex> life(s.life);
  if (s.users == 0) {
    std::lock_guard<std::mutex> l(s.m);
    s.device = alcOpenDevice(nullptr);
    if (!s.device) return false;
    s.context = alcCreateContext(s.device, nullptr);
    if (!s.context || !alcMakeContextCurrent(s.context)) {
      if (s.context) alcDestroyContext(s.context);
      alcCloseDevice(s.device);
      s.device = nullptr;
      s.context = nullptr;
      return false;
    }
    s.quit = false;
    // The feeder's first act is to take s.m, so it cannot touch the context before this block has
    // finished.
    s.feeder = std::thread(feedRings);
  }
  ++s.users;
  return true;
}

void releaseShared() {
  Shared& s = shared();
  std::lock_guard<std::mutex> life(s.life);
  if (--s.users > 0) return;
  {
    std::lock_guard<std::mutex> l(s.m);
    s.quit = true;
  }
  // The join must happen without s.m, because the feeder needs that mutex to wake and see `quit`.
  // Holding `life` throughout keeps a new acquire from starting a second feeder meanwhile.
  s.wake.notify_all();
  s.feeder.join();
  std::lock_guard<std::mutex> l(s.m);
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(s.context);
  alcCloseDevice(s.device);
  s.device = nullptr;
  s.context = nullptr;
}

// Volume is in hundredths of a decibel: 0 gives gain 1 and -2000 gives 0.1. The minimum is made
// true silence instead of a tiny gain.
float gainOf(int32_t mB) { return mB <= kVolumeMin ? 0.0f : std::pow(10.0f, float(mB) / 2000.0f); }

// Zero means unsupported, and callers test for it. Only tag 1 (PCM) in 8 or 16 bits, mono or
// stereo, passes.
ALenum alFormat(const WaveFormat& f) {
  if (f.formatTag != 1) return 0;
  if (f.channels == 1) return f.bitsPerSample == 8 ? AL_FORMAT_MONO8 : f.bitsPerSample == 16 ? AL_FORMAT_MONO16 : 0;
  if (f.channels == 2) return f.bitsPerSample == 8 ? AL_FORMAT_STEREO8 : f.bitsPerSample == 16 ? AL_FORMAT_STEREO16 : 0;
  return 0;
}

// What the primary buffer and both kinds of secondary buffer share.
class BufferBase : public Buffer {
public:
  Result Restore() override { return Result::Ok; }
  Result SetFormat(const WaveFormat&) override { return Result::InvalidParam; }
  Listener* GetListener() override { return nullptr; }
  Result GetVolume(int32_t* mB) override {
    *mB = volume_;
    return Result::Ok;
  }

protected:
  int32_t volume_ = 0;
};

// Has no sample memory, so locking and positioning are refused. Its volume is the AL listener's
// gain and therefore scales every source.
class PrimaryBuffer : public BufferBase {
public:
  explicit PrimaryBuffer(bool with3D) : listener_(with3D ? new Listener : nullptr) {}
  Result Lock(uint32_t, uint32_t, void**, uint32_t*, void**, uint32_t*) override { return Result::InvalidParam; }
  Result Unlock(void*, uint32_t, void*, uint32_t) override { return Result::InvalidParam; }
  Result Play(bool) override { return Result::Ok; }
  Result Stop() override { return Result::Ok; }
  Result SetCurrentPosition(uint32_t) override { return Result::InvalidParam; }
  Result GetCurrentPosition(uint32_t* p, uint32_t* w) override {
    *p = *w = 0;
    return Result::Ok;
  }
  Result GetStatus(uint32_t* s) override {
    *s = StatusPlaying | StatusLooping;
    return Result::Ok;
  }
  Result SetVolume(int32_t mB) override {
    // Out-of-range values are clamped here, where a secondary buffer rejects them.
    volume_ = std::max(kVolumeMin, std::min(0, mB));
    std::lock_guard<std::mutex> l(shared().m);
    alListenerf(AL_GAIN, gainOf(volume_));
    return Result::Ok;
  }
  Result SetFrequency(uint32_t) override { return Result::InvalidParam; }
  Result SetFormat(const WaveFormat& f) override { return alFormat(f) ? Result::Ok : Result::InvalidParam; }
  Listener* GetListener() override { return listener_.get(); }

private:
  std::unique_ptr<Listener> listener_;
};

// A secondary buffer: `data_` is the buffer memory; a static buffer plays it
// as one AL buffer, a ring plays it in segments queued ahead of the cursor.
class SecondaryBuffer : public BufferBase {
public:
  // The memory starts as silence, which is 0x80 for unsigned 8-bit samples and 0 for 16-bit ones.
  SecondaryBuffer(const BufferDesc& d, ALenum fmt)
      : desc_(d), format_(fmt), data_(d.bytes, d.format.bitsPerSample == 8 ? 0x80 : 0) {
    const uint32_t block = std::max<uint32_t>(1, d.format.blockAlign);
    // Rounding up in whole blocks keeps a sample frame from being split. With 17640 bytes and
    // blocks of 4, 4410 frames give 552 per segment, so seg_ is 2208; there are eight segments,
    // the last of 2184 bytes.
    seg_ = std::max(block, (d.bytes / block + 7) / 8 * block);  // eight segments at most
    segments_ = (d.bytes + seg_ - 1) / seg_;
    std::lock_guard<std::mutex> l(shared().m);
    alGenSources(1, &source_);
    // not a 3D buffer: at the listener, untouched by its position and distance
    alSourcei(source_, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(source_, AL_POSITION, 0, 0, 0);
    alGenBuffers(kQueued, buffers_);
    if (isStatic())
      alGenBuffers(1, &whole_);
    else
      shared().rings.push_back(this);
  }
  // Makes AL calls, so the context must still exist. Buffers do not count as users of it: destroy
  // them before the last device.
  ~SecondaryBuffer() override {
    std::lock_guard<std::mutex> l(shared().m);
    auto& rings = shared().rings;
    // The feeder holds the same mutex through a whole pass, so once this is done it cannot reach
    // the dying ring.
    rings.erase(std::remove(rings.begin(), rings.end(), this), rings.end());
    alSourceStop(source_);
    // AL refuses to delete a buffer that is still attached to a source.
    alSourcei(source_, AL_BUFFER, 0);
    alDeleteSources(1, &source_);
    alDeleteBuffers(kQueued, buffers_);
    if (whole_) alDeleteBuffers(1, &whole_);
  }

  // Hands out pointers straight into data_, in two parts when the range wraps. For a size of 1000,
  // offset 900 and 300 bytes, the first part is 100 bytes at 900 and the second 200 bytes at the
  // start.
  Result Lock(uint32_t offset, uint32_t bytes, void** p1, uint32_t* n1, void** p2, uint32_t* n2) override {
    const uint32_t size = uint32_t(data_.size());
    if (offset >= size || bytes > size) return Result::InvalidParam;
    *p1 = data_.data() + offset;
    *n1 = std::min(bytes, size - offset);
    if (p2) *p2 = bytes > *n1 ? data_.data() : nullptr;
    if (n2) *n2 = bytes - *n1;
    return Result::Ok;
  }
  Result Unlock(void*, uint32_t, void*, uint32_t) override {
    std::lock_guard<std::mutex> l(shared().m);
    // Matters to static buffers, whose next Play uploads the data again. A ring picks up new bytes
    // as each segment is queued.
    dirty_ = true;
    return Result::Ok;
  }
  Result Play(bool looping) override {
    std::lock_guard<std::mutex> l(shared().m);
    looping_ = looping;
    if (isStatic()) {
      if (dirty_) {
        // AL does not let a buffer be refilled while a source uses it, so stop and detach come
        // before the upload.
        alSourceStop(source_);
        alSourcei(source_, AL_BUFFER, 0);
        alBufferData(whole_, format_, data_.data(), ALsizei(data_.size()), ALsizei(desc_.format.samplesPerSec));
        alSourcei(source_, AL_BUFFER, ALint(whole_));
        dirty_ = false;
        // SetCurrentPosition only stores the position while the data is dirty; it is applied here,
        // once there is a buffer to apply it to.
        alSourcei(source_, AL_BYTE_OFFSET, ALint(pos_));
      }
      alSourcei(source_, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
      ALint st;
      alGetSourcei(source_, AL_SOURCE_STATE, &st);
      // Playing a source that already plays would restart it from the beginning.
      if (st != AL_PLAYING) alSourcePlay(source_);
      return alGetError() == AL_NO_ERROR ? Result::Ok : Result::Fail;
    }
    if (!playing_) {
      // Queueing works in whole segments: with seg_ at 1000, position 2500 starts from segment 2,
      // at byte 2000.
      next_ = pos_ / seg_;
      queueAhead();
      alSourcePlay(source_);
      playing_ = true;
      Shared& s = shared();
      const auto now = std::chrono::steady_clock::now();
      // The feeder may be asleep with nothing due. Making the pass due now lets its lateness be
      // measured from the moment this ring began.
      if (!s.due || now < s.dueAt) s.dueAt = now;
      s.due = true;
      s.wake.notify_all();
    }
    return Result::Ok;
  }
  Result Stop() override {
    std::lock_guard<std::mutex> l(shared().m);
    if (isStatic()) {
      ALint st;
      alGetSourcei(source_, AL_SOURCE_STATE, &st);
      // Pausing keeps the offset in the source, so the next Play goes on from there unless the
      // data has changed.
      if (st == AL_PLAYING) alSourcePause(source_);
      return Result::Ok;
    }
    if (playing_) {
      // The cursor must be read first: it depends on the queue and the source's offset, and both
      // are lost below.
      pos_ = cursor();
      playing_ = false;
      alSourceStop(source_);
      unqueueAll();
    }
    return Result::Ok;
  }
  Result SetCurrentPosition(uint32_t offset) override {
    std::lock_guard<std::mutex> l(shared().m);
    if (offset >= data_.size()) return Result::InvalidParam;
    // Rounds down to a whole sample frame: offset 1003 with blocks of 4 becomes 1000.
    pos_ = offset / std::max<uint32_t>(1, desc_.format.blockAlign) * desc_.format.blockAlign;
    if (isStatic()) {
      if (!dirty_) alSourcei(source_, AL_BYTE_OFFSET, ALint(pos_));
    } else if (playing_) {
      alSourceStop(source_);
      unqueueAll();
      next_ = pos_ / seg_;
      queueAhead();
      alSourcePlay(source_);
    }
    return Result::Ok;
  }
  Result GetCurrentPosition(uint32_t* play, uint32_t* write) override {
    std::lock_guard<std::mutex> l(shared().m);
    uint32_t p = pos_;
    if (isStatic()) {
      ALint off = 0;
      if (!dirty_) alGetSourcei(source_, AL_BYTE_OFFSET, &off);
      p = uint32_t(off) % uint32_t(std::max<size_t>(1, data_.size()));
    } else if (playing_) {
      // Refilling first also notices a ring that has played to its end; the cursor is then 0.
      pump();
      p = cursor();
    }
    if (play) *play = p;
    if (write) *write = p;
    return Result::Ok;
  }
  Result GetStatus(uint32_t* status) override {
    std::lock_guard<std::mutex> l(shared().m);
    bool on;
    if (isStatic()) {
      ALint st;
      alGetSourcei(source_, AL_SOURCE_STATE, &st);
      on = st == AL_PLAYING;
    } else {
      // Without this a ring played once would still count as playing after its last segment, until
      // the feeder's next pass.
      if (playing_) pump();
      on = playing_;
    }
    *status = on ? (uint32_t(StatusPlaying) | (looping_ ? uint32_t(StatusLooping) : 0u)) : 0u;
    return Result::Ok;
  }
  Result SetVolume(int32_t mB) override {
    if (mB > 0 || mB < kVolumeMin) return Result::InvalidParam;
    volume_ = mB;
    std::lock_guard<std::mutex> l(shared().m);
    alSourcef(source_, AL_GAIN, gainOf(mB));
    return Result::Ok;
  }
  Result SetFrequency(uint32_t hz) override {
    std::lock_guard<std::mutex> l(shared().m);
    float base = float(std::max<uint32_t>(1, desc_.format.samplesPerSec));
    // Pitch is relative to the format's own rate: 88200 on a 44100 buffer gives 2. Zero restores
    // the original rate, and the floor keeps the pitch above zero, as AL requires.
    alSourcef(source_, AL_PITCH, hz == 0 ? 1.0f : std::max(0.01f, float(hz) / base));
    return Result::Ok;
  }

  // From the device's thread, under the shared lock.
  bool feed() {
    // pump() may clear playing_, so the result tells the feeder whether this ring still needs it.
    if (playing_) pump();
    return playing_;
  }

private:
  static constexpr int kQueued = 3;
  bool isStatic() const { return desc_.flags & BufferStatic; }

  // Play cursor of a ring: start of the segment being played plus the offset in it.
  uint32_t cursor() {
    if (queue_.empty()) return pos_;
    ALint off = 0;
    alGetSourcei(source_, AL_BYTE_OFFSET, &off);
    // AL counts the offset from the oldest queued buffer, so it may run past that segment. With
    // 8000 bytes in segments of 1000, front 7 and offset 1200 make 8200, which wraps to 200.
    uint32_t p = queue_.front() * seg_ + uint32_t(off);
    return p % uint32_t(data_.size());
  }
  void queueAhead() {
    while (queue_.size() < size_t(kQueued)) {
      // A ring played once stops queueing after its last segment; pump() then sees the queue drain
      // and ends playback.
      if (!looping_ && next_ >= segments_) return;
      uint32_t s = next_ % segments_;
      uint32_t at = s * seg_, n = std::min<uint32_t>(seg_, uint32_t(data_.size()) - at);
      ALuint b;
      // Buffers that have come back are reused before untouched ones are handed out, so no more
      // than kQueued are ever in use.
      if (!free_.empty()) {
        b = free_.back();
        free_.pop_back();
      } else if (queued_ < kQueued) {
        b = buffers_[queued_++];
      } else {
        return;
      }
      // AL copies the bytes here, so later writes to this part of data_ are not heard until the
      // segment is queued again. The last segment may be shorter than seg_.
      alBufferData(b, format_, data_.data() + at, ALsizei(n), ALsizei(desc_.format.samplesPerSec));
      alSourceQueueBuffers(source_, 1, &b);
      queue_.push_back(s);
      ++next_;
      if (looping_) next_ %= segments_;
    }
  }
  void pump() {
    ALint done = 0;
    alGetSourcei(source_, AL_BUFFERS_PROCESSED, &done);
    // AL returns finished buffers in the order they were queued, so dropping the front of queue_
    // for each keeps the two in step.
    while (done-- > 0 && !queue_.empty()) {
      ALuint b;
      alSourceUnqueueBuffers(source_, 1, &b);
      free_.push_back(b);
      queue_.pop_front();
    }
    queueAhead();
    if (queue_.empty()) {
      playing_ = false;  // a ring played once to its end
      pos_ = 0;
      return;
    }
    ALint st;
    alGetSourcei(source_, AL_SOURCE_STATE, &st);
    if (st != AL_PLAYING) alSourcePlay(source_);  // ran dry between two polls
  }
  void unqueueAll() {
    // Detaching releases the whole AL queue at once, but only on a stopped source; both callers
    // stop it first.
    alSourcei(source_, AL_BUFFER, 0);
    free_.assign(buffers_, buffers_ + queued_);
    queue_.clear();
  }

  BufferDesc desc_;
  ALenum format_;
  std::vector<uint8_t> data_;
  uint32_t seg_ = 1, segments_ = 1;
  ALuint source_ = 0, whole_ = 0, buffers_[kQueued] = {};
  int queued_ = 0;  // AL buffers handed out so far
  std::vector<ALuint> free_;
  std::deque<uint32_t> queue_;  // ring segments queued, oldest first
  uint32_t next_ = 0;           // next segment to queue
  uint32_t pos_ = 0;            // cursor while not playing
  // dirty_ starts true so that the first Play of a static buffer uploads its data.
  bool dirty_ = true, looping_ = false, playing_ = false;
};

// Holds the shared mutex except while waiting, so a pass never overlaps a buffer's own AL calls.
void feedRings() {
  Shared& s = shared();
  std::unique_lock<std::mutex> l(s.m);
  const auto period = std::chrono::milliseconds(5);
  while (!s.quit) {
    const auto now = std::chrono::steady_clock::now();
    // Passes more than 20 ms late are recorded, up to 256 of them, so the list cannot grow without
    // end.
    if (s.due && now - s.dueAt > std::chrono::milliseconds(20) && s.late.size() < 256) s.late.push_back({s.dueAt, now});
    bool any = false;
    // The |= does not short-circuit: every ring is fed even after one has reported that it is
    // playing.
    for (SecondaryBuffer* b : s.rings) any |= b->feed();
    s.due = any;
    if (any) {
      s.dueAt = now + period;  // a pass held up inside is late too
      s.wake.wait_for(l, period);
    } else {
      // With no ring playing there is no timer; Play or the final release wakes the thread.
      s.wake.wait(l);
    }
  }
}

class ALDevice : public Device {
public:
  ~ALDevice() override { releaseShared(); }
  Result SetCooperativeLevel(void*, uint32_t) override { return Result::Ok; }
  Result GetCaps(Caps& out) override {
    out = Caps();
    return Result::Ok;
  }
  Result CreateSoundBuffer(const BufferDesc& d, std::unique_ptr<Buffer>& out) override {
    // Cleared first, so a refused description leaves the caller with a null buffer.
    out.reset();
    if (d.flags & BufferPrimary) {
      out.reset(new PrimaryBuffer(d.flags & BufferCtrl3D));
      return Result::Ok;
    }
    ALenum fmt = alFormat(d.format);
    // The zero test on blockAlign must precede the remainder. Whole blocks are what the segment
    // arithmetic of a ring relies on.
    if (!fmt || d.bytes == 0 || d.format.blockAlign == 0 || d.bytes % d.format.blockAlign) return Result::InvalidParam;
    if ((d.flags & BufferCtrl3D) && d.format.channels != 1) return Result::InvalidParam;
    out.reset(new SecondaryBuffer(d, fmt));
    return Result::Ok;
  }
};

}  // namespace

// The setters change only pending_; the getters keep returning the old values until
// CommitDeferredSettings.
Result Listener::SetRolloffFactor(float f) {
  std::lock_guard<std::mutex> l(m_);
  pending_.rolloff = f;
  return Result::Ok;
}
Result Listener::SetDistanceFactor(float f) {
  std::lock_guard<std::mutex> l(m_);
  pending_.distance = f;
  return Result::Ok;
}
Result Listener::SetPosition(float x, float y, float z) {
  std::lock_guard<std::mutex> l(m_);
  pending_.position = {x, y, z};
  return Result::Ok;
}
Result Listener::SetOrientation(const Vector& front, const Vector& top) {
  std::lock_guard<std::mutex> l(m_);
  pending_.front = front;
  pending_.top = top;
  return Result::Ok;
}
Result Listener::CommitDeferredSettings() {
  std::lock_guard<std::mutex> l(m_);
  current_ = pending_;
  // Taken while m_ is held; code that needs both locks must keep this order or risk a deadlock.
  std::lock_guard<std::mutex> al(shared().m);
  alListener3f(AL_POSITION, current_.position.x, current_.position.y, -current_.position.z);
  // left-handed (z into the screen) to OpenAL's right-handed space
  ALfloat o[6] = {current_.front.x, current_.front.y, -current_.front.z, current_.top.x, current_.top.y, -current_.top.z};
  alListenerfv(AL_ORIENTATION, o);
  return Result::Ok;
}
float Listener::rolloff() const {
  std::lock_guard<std::mutex> l(m_);
  return current_.rolloff;
}
float Listener::distance() const {
  std::lock_guard<std::mutex> l(m_);
  return current_.distance;
}
Vector Listener::position() const {
  std::lock_guard<std::mutex> l(m_);
  return current_.position;
}
Vector Listener::front() const {
  std::lock_guard<std::mutex> l(m_);
  return current_.front;
}
Vector Listener::top() const {
  std::lock_guard<std::mutex> l(m_);
  return current_.top;
}

// `least` is in seconds. Only passes over 20 ms late are on record, so 0.01 returns the same list
// as 0.
std::vector<LatePass> latePasses(double least) {
  Shared& s = shared();
  std::lock_guard<std::mutex> l(s.m);
  std::vector<LatePass> out;
  for (const LatePass& p : s.late)
    if (std::chrono::duration<double>(p.at - p.due).count() >= least) out.push_back(p);
  return out;
}

std::unique_ptr<Device> Create() {
  // The share taken here is given back by ALDevice's destructor; on failure there is none to give
  // back.
  if (!acquire()) return nullptr;
  return std::unique_ptr<Device>(new ALDevice);
}

}  // namespace dsound
