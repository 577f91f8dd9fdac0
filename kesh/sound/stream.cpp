/*
 * Plays WAVE data from files through looping ring buffers, with one thread for each playing
 * stream. LoadFile checks and opens a stream; Play makes its sound buffer and starts the thread,
 * which refills one half while the cursor is in the other. A stop runs through Fading and Stopping
 * to Stopped in Step, which Update calls, so Update must be called regularly. While the thread
 * runs, it alone reads the file and fills the buffer; streaming and threadDone_ tell each side
 * when the other has finished.
 */
#include "kesh/sound/stream.h"

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The count wraps after 2^32 ms, about 49.7 days; Step takes unsigned differences, which stay
// right across the wrap.
uint32_t monotonicMs() {
  using namespace std::chrono;
  return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Turns degrees into radians, for std::cos.
float degrees(double d) { return float(d * 3.14159 / 180.0); }

}  // namespace

KdxsSBFileStreamType::~KdxsSBFileStreamType() {
  if (f_) std::fclose(f_);
}

bool KdxsSBFileStreamType::Open(const std::string& path, uint64_t offset, KdxsWaveInfo& info) {
  if (f_) std::fclose(f_);
  f_ = std::fopen(path.c_str(), "rb");
  if (!f_) return false;
  struct stat st;
  if (fstat(fileno(f_), &st) != 0 || uint64_t(st.st_size) < offset) return false;
  const uint64_t size = uint64_t(st.st_size) - offset;
  // The walk sees positions counted from `offset`, so a WAVE inside a bank parses like a file of
  // its own.
  bool ok = KdxsWalkWave(
      [&](uint64_t at, size_t n, uint8_t* buf) {
        if (fseeko(f_, off_t(offset + at), SEEK_SET) != 0) return size_t(0);
        return std::fread(buf, 1, n, f_);
      },
      size, false, info);
  if (!ok) return false;
  start_ = offset + info.dataOffset;
  size_ = info.hasData ? info.dataSize : 0;
  // The walk leaves the file position among the chunk headers, so it must be moved to the first
  // data byte.
  Seek(0);
  return true;
}

// Returns 0 at the end of the data, which refill takes as the sign to loop or to pad with silence.
size_t KdxsSBFileStreamType::Read(uint8_t* dst, size_t n) {
  if (!f_ || pos_ >= size_) return 0;
  if (n > size_ - pos_) n = size_t(size_ - pos_);
  size_t got = std::fread(dst, 1, n, f_);
  pos_ += got;
  return got;
}

// Clamps to the data size, so a loop start past the end makes the next Read return 0.
void KdxsSBFileStreamType::Seek(uint64_t pos) {
  pos_ = pos < size_ ? pos : size_;
  if (f_) fseeko(f_, off_t(start_ + pos_), SEEK_SET);
}

KdxsBufferStreamBase::~KdxsBufferStreamBase() { joinThread(); }

void KdxsBufferStreamBase::joinThread() {
  if (thread_.joinable()) thread_.join();
}

// The thread uses file_ and other members of this class, so it has to be joined here; the base
// destructor runs after they are gone.
KdxsWaveStream::~KdxsWaveStream() { ReleaseBuffer(); }

// Clearing streaming and stopping the buffer end the thread's loops. The join must come before the
// reset, since the thread calls buffer_ until it returns.
void KdxsWaveStream::ReleaseBuffer() {
  streaming = false;
  if (buffer_) buffer_->Stop();
  joinThread();
  state = Stopped;
  buffer_.reset();
}

bool KdxsWaveStream::Open(const std::string& path, uint64_t offset) {
  if (!file_.Open(path, offset, info_)) return false;
  const auto& f = info_.format;
  if (f.blockAlign == 0 || (f.channels != 1 && f.channels != 2) || (f.bitsPerSample != 8 && f.bitsPerSample != 16))
    return false;
  path_ = path;
  const uint64_t second = uint64_t(bufferSeconds) * f.avgBytesPerSec;
  uint64_t size = info_.dataSize < second ? info_.dataSize : second;
  if (size < 2u * f.blockAlign) size = second;  // no data: a buffer of silence
  // Whole frames only. At 44100 Hz, 16-bit stereo, one second is 176400 bytes and half_ is 88200.
  // With 5 frames of 4 bytes the halves are 8 and 12 bytes, so the second half takes the odd
  // frame.
  bufferSize_ = uint32_t(size / f.blockAlign * f.blockAlign);
  // halves sized from the buffer, so data shorter than the buffer plays too
  half_ = bufferSize_ / f.blockAlign / 2 * f.blockAlign;
  baseRate_ = f.samplesPerSec;
  return bufferSize_ >= 2u * f.blockAlign;
}

// The first rewind after Play goes to the start of the data, later ones to loopStart. That is in
// samples at the player's rate, so it is scaled to the file's: 44100 at a 44100 Hz player and a
// 22050 Hz file with 4-byte frames gives byte 88200. The result is cut to a whole frame, or the
// channels would be read out of step.
void KdxsWaveStream::rewind() {
  uint64_t pos = 0;
  if (firstRewind_) {
    firstRewind_ = false;
  } else if (loopStart) {
    const auto& f = info_.format;
    pos = uint64_t(std::trunc(double(loopStart) * f.blockAlign * (double(f.samplesPerSec) / playerRate_)));
    pos = pos / f.blockAlign * f.blockAlign;
  }
  file_.Seek(pos);
  lastRewind_ = pos;
  ++rewinds_;
}

bool KdxsWaveStream::Play(bool restart, bool loopFlag, bool resetPitch) {
  if (state == Playing) return false;
  // A stream still on its way out is cut short here. Its thread must be joined before buffer_ is
  // replaced and thread_ assigned, as assigning to a joinable std::thread ends the program.
  if (state == Fading || state == Stopping) {
    streaming = false;
    if (buffer_) buffer_->Stop();
    joinThread();
    state = Stopped;
  }
  loop = loopFlag;
  streaming = true;
  firstRewind_ = true;
  buffer_.reset();
  dsound::BufferDesc d;
  d.flags = dsound::BufferCtrlVolume | dsound::BufferCtrlPan | dsound::BufferCtrlFrequency |
            dsound::BufferGetCurrentPosition2;
  d.bytes = bufferSize_;
  d.format = info_.format;
  dsound::Device* dev = KdxsSettings().streamDevice;
  if (!dev || dev->CreateSoundBuffer(d, buffer_) != dsound::Result::Ok || !buffer_) {
    buffer_.reset();
    streaming = false;
    return false;
  }
  // Without restart, reading goes on from where the last play left the file.
  if (restart) {
    buffer_->SetCurrentPosition(0);
    rewind();
  }
  if (resetPitch) pitch_ = 1.0f;
  SetPitch(pitch_);
  // A finished fade leaves the play level at 0.
  SetPlayLevel(1.0f);
  dataEnd_ = 0;
  threadDone_ = false;
  state = Playing;
  try {
    thread_ = std::thread(&KdxsWaveStream::refillThread, this);
  } catch (const std::system_error&) {
    // No thread will set threadDone_, so it is set here; the next Step then takes the zero-length
    // fade straight to Stopped.
    threadDone_ = true;
    FadeOut(0, 0);
    return false;
  }
  return true;
}

// Fills half `half` of the ring from the data, rewinding at its end when
// looping, else with silence; nothing read at all ends the streaming.
void KdxsWaveStream::refill(int half) {
  const uint32_t at = half ? half_ : 0, n = half ? bufferSize_ - half_ : half_;
  void *p1 = nullptr, *p2 = nullptr;
  uint32_t n1 = 0, n2 = 0;
  // A half never wraps around the ring, so the first span covers it and the second goes unused.
  if (buffer_->Lock(at, n, &p1, &n1, &p2, &n2) != dsound::Result::Ok) return;
  uint8_t* p = static_cast<uint8_t*>(p1);
  const auto& f = info_.format;
  const bool fold = f.channels == 2 && mode != 2;
  std::vector<uint8_t> tmp(fold ? n1 : 0);
  size_t got = 0;
  bool rewound = false;
  while (got < n1) {
    size_t k = file_.Read(fold ? tmp.data() : p + got, n1 - got);
    if (k > 0) {
      if (fold) KdxsFoldStereo(p + got, tmp.data(), k, f.bitsPerSample);
      got += k;
      rewound = false;
      continue;
    }
    if (loop && !rewound) {
      rewind();
      rewound = true;  // a rewind that gives nothing ends the data
      continue;
    }
    // Silence is 0x80 in unsigned 8-bit samples and 0 in signed 16-bit ones.
    std::memset(p + got, f.bitsPerSample == 8 ? 0x80 : 0, n1 - got);
    if (got == 0) streaming = false;
    break;
  }
  // A half that got no data leaves dataEnd_ at the end of the last real data, which is what
  // tailPlayed needs.
  if (got > 0) dataEnd_ = uint32_t(at + got);
  buffer_->Unlock(p1, n1, p2, n2);
}

// The cursor has played the ring up to the end of the data.
bool KdxsWaveStream::tailPlayed() {
  if (dataEnd_ == 0) return true;
  uint32_t pos = 0;
  buffer_->GetCurrentPosition(&pos, nullptr);
  const uint32_t start = dataEnd_ - 1 < half_ ? 0 : half_;
  return pos < start || pos >= dataEnd_;
}

// Fills the first half before playback starts, then the second as soon as the loop runs. After
// that, `due` names the half to fill once the cursor has moved into the other one, so each half is
// filled once per pass. In a full one-second buffer the 20 ms poll checks about 25 times per half.
void KdxsWaveStream::refillThread() {
  refill(0);
  buffer_->Play(true);
  int due = 1;
  const auto poll = std::chrono::milliseconds(20 * bufferSeconds);
  while ((Status() & dsound::StatusPlaying) && streaming) {
    uint32_t pos = 0;
    buffer_->GetCurrentPosition(&pos, nullptr);
    if (due == 1 && pos < half_) {
      refill(1);
      due = 0;
    } else if (due == 0 && pos >= half_) {
      refill(0);
      due = 1;
    }
    std::this_thread::sleep_for(poll);
  }
  // the data ran out: let its tail play before the stop begins
  if (!streaming)
    while ((Status() & dsound::StatusPlaying) && !tailPlayed()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  // Must be the last step: once it is set, Step joins the thread and drops the buffer.
  threadDone_ = true;
}

// Starts from the current play level, so a fade begun during another one does not jump back to
// full volume.
void KdxsWaveStream::FadeOut(uint32_t ms, uint32_t now) {
  if (!buffer_ || state == Stopped) return;
  fadeLevel_ = playLevel_;
  fadeLength_ = ms;
  fadeStart_ = now;
  state = Fading;
}

void KdxsWaveStream::Step(uint32_t now) {
  // a stream whose data ran out stops, whatever its loop start
  if (state == Playing && threadDone_) FadeOut(0, now);
  if (state == Fading) {
    const uint32_t e = now - fadeStart_;
    if (e < fadeLength_) {
      double x = double(e) / fadeLength_ * 90.0;
      // The curve holds the level first and drops late: fading from 1 over 1000 ms gives about
      // 0.90 at 500 ms and 0.57 at 750 ms.
      SetPlayLevel(fadeLevel_ * std::cos(degrees((1.0 - std::cos(degrees(x))) * 90.0)));
    } else {
      SetPlayLevel(0);
      state = Stopping;
    }
  }
  if (state == Stopping) {
    if (buffer_) buffer_->Stop();
    // Stopping can last several frames. Joining only after threadDone_ keeps the caller from
    // waiting out the thread's poll sleep.
    if (threadDone_) {
      joinThread();
      state = Stopped;
      buffer_.reset();
      streaming = false;
    }
  }
}

KdxSoundStream::~KdxSoundStream() { Release(); }

uint32_t KdxSoundStream::now() const { return clock_ ? clock_() : monotonicMs(); }

bool KdxSoundStream::Create(void* window) {
  if (!window) return false;
  Release();
  device_ = dsound::Create();
  if (!device_) return false;
  KdxsSettings().streamDevice = device_.get();
  KdxsSettings().group[0] = &volume0_;
  KdxsSettings().group[1] = &volume1_;
  dsound::BufferDesc d;
  d.flags = dsound::BufferPrimary | dsound::BufferCtrlVolume | dsound::BufferCtrlPan | dsound::BufferGetCurrentPosition2;
  dsound::WaveFormat f;
  f.channels = channels_;
  f.samplesPerSec = rate_;
  f.bitsPerSample = bits_;
  f.blockAlign = uint16_t(channels_ * bits_ / 8);
  f.avgBytesPerSec = f.blockAlign * rate_;
  if (device_->SetCooperativeLevel(window, 2) != dsound::Result::Ok ||
      device_->CreateSoundBuffer(d, primary_) != dsound::Result::Ok || primary_->SetFormat(f) != dsound::Result::Ok ||
      !CreateBase()) {
    Release();
    return false;
  }
  return true;
}

// Also runs at the start of Create and from the destructor, so it must cope with a player that was
// never created. The zero-length fades end even if the clock stands still. Streams go before the
// device that made their buffers, and the shared settings are cleared only where they still point
// to this player.
void KdxSoundStream::Release() {
  // every stream fades out at once; return only once all have stopped
  for (auto& kv : sounds_) kv.second->FadeOut(0, now());
  for (bool all = false; !all;) {
    all = true;
    for (auto& kv : sounds_) {
      kv.second->Step(now());
      if (kv.second->state != KdxsBufferStreamBase::Stopped) all = false;
    }
    if (!all) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  sounds_.clear();
  primary_.reset();
  if (device_ && KdxsSettings().streamDevice == device_.get()) KdxsSettings().streamDevice = nullptr;
  device_.reset();
  if (KdxsSettings().group[0] == &volume0_) KdxsSettings().group[0] = nullptr;
  if (KdxsSettings().group[1] == &volume1_) KdxsSettings().group[1] = nullptr;
}

// Fails on a name already loaded instead of replacing it. The kind is checked at `offset`, and the
// data range comes from the chunks found there.
bool KdxSoundStream::LoadFile(const char* name, const char* dir, const char* file, int group, uint32_t loopStart,
                              uint64_t offset, uint32_t, int mode) {
  if (!device_ || !name || !file || sounds_.count(name)) return false;
  const std::string path = std::string(dir ? dir : "") + file;
  uint8_t head[16] = {};
  size_t got = 0;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    if (fseeko(f, off_t(offset), SEEK_SET) == 0) got = std::fread(head, 1, 16, f);
    std::fclose(f);
  }
  if (KdxsCheckData(head, got) != KdxsDataKind::Wave) return false;
  auto s = std::make_unique<KdxsWaveStream>(name, group, rate_);
  s->mode = mode;
  s->loopStart = loopStart;
  if (!s->Open(path, offset)) return false;
  sounds_.emplace(name, std::move(s));
  return true;
}

bool KdxSoundStream::Play(const char* name, bool restart, bool loop, bool resetPitch, int) {
  KdxsWaveStream* s = name ? Find(name) : nullptr;
  return s && s->Play(restart, loop, resetPitch);
}

void KdxSoundStream::FadeOutAll(uint32_t ms) {
  for (auto& kv : sounds_) kv.second->FadeOut(ms, now());
}

void KdxSoundStream::SetFirstGroupVolume(float v) {
  volume0_ = v;
  for (auto& kv : sounds_) kv.second->Apply(0);
}

void KdxSoundStream::SetSecondGroupVolume(float v) {
  volume1_ = v;
  for (auto& kv : sounds_) kv.second->Apply(1);
}

void KdxSoundStream::Update() {
  for (auto& kv : sounds_) kv.second->Step(now());
}
