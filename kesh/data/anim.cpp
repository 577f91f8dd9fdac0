/*
 * Parses KANI data into banks of timed frame sequences and plays them one tick per Update. Parse
 * reads the entries with their hit rectangles first, then the sequences, whose frames refer to
 * entries by index. The player is given a bank and a sequence by Set; its counter is a time within
 * the sequence, which findFrame turns into a frame and an entry.
 */
#include "kesh/data/anim.h"

#include "kesh/data/reader.h"

#include <cstdint>
#include <cstring>

namespace {

bool readRect(kesh::ByteReader& r, KRect& rc) {
  int32_t v[4];
  for (auto& x : v)
    if (!r.i32(x)) return false;
  rc = {v[0], v[1], v[2], v[3]};
  return true;
}

// Counts are checked against what is left before anything is sized by them.
bool readCount(kesh::ByteReader& r, uint32_t& n, size_t minBytesEach) {
  // With 100 bytes left and at least 24 per item, a count above 4 is refused.
  if (!r.u32(n)) return false;
  return minBytesEach == 0 || n <= r.left() / minBytesEach;
}

bool readHits(kesh::ByteReader& r, KAniEntryType& e) {
  uint32_t records;
  if (!readCount(r, records, 4)) return false;
  for (uint32_t i = 0; i < records; ++i) {
    uint32_t rects;
    if (!r.u32(rects)) return false;
    std::string key;
    // A record without rectangles has no name in the data, so reading one here would shift
    // everything after it; it is filed under the empty key.
    if (rects > 0) {
      char name[4];
      if (!r.bytes(name, 4) || rects > r.left() / 16) return false;
      // The name fills four bytes and may lack a terminator, hence the bounded length.
      key.assign(name, strnlen(name, 4));
    }
    KAniHitDataType hit;
    hit.rects.resize(rects);
    for (auto& rc : hit.rects)
      if (!readRect(r, rc)) return false;
    e.hits.emplace(key, std::move(hit));  // a second record of a name is not filed
  }
  return true;
}

}  // namespace

KAniBankCtrlType* KAniCtrl::Parse(const void* data, size_t size) {
  using kesh::need;
  kesh::ByteReader r(data, size);
  return kesh::buildOrNull<KAniBankCtrlType>([&](KAniBankCtrlType& b) {
    char magic[4];
    need(r.bytes(magic, 4) && !std::memcmp(magic, "KANI", 4));
    int32_t kind;
    need(r.i32(kind) && (kind == 1 || kind == 2));
    b.kind = kind;
    uint32_t count;
    if (kind == 1) {
      // 24 is the smallest entry: a 4-byte frame, a 16-byte rectangle and a 4-byte hit count.
      need(readCount(r, count, 24));
      b.entries.resize(count);
      for (auto& e : b.entries) {
        int32_t frame;
        need(r.i32(frame) && readRect(r, e.rect) && readHits(r, e));
        e.frame = frame;
      }
    } else {
      int32_t w, h;
      // Kind 2 stores one size for the whole table, so an entry holds only its hits, at least 4
      // bytes; its frame number is its position.
      need(r.i32(w) && r.i32(h) && readCount(r, count, 4));
      b.entries.resize(count);
      for (uint32_t i = 0; i < count; ++i) {
        KAniEntryType& e = b.entries[i];
        e.rect = {0, 0, w, h};
        e.frame = static_cast<int>(i);
        need(readHits(r, e));
      }
    }
    // A sequence takes at least 8 bytes, its frame count and loop flag; each frame below takes 8
    // more.
    need(readCount(r, count, 8));
    b.banks.resize(count);
    for (auto& s : b.banks) {
      uint32_t frames, loop;
      need(r.u32(frames) && r.u32(loop) && frames <= r.left() / 8);
      s.loop = loop != 0;
      s.frames.resize(frames);
      for (auto& f : s.frames) {
        int32_t entry, duration;
        need(r.i32(entry) && r.i32(duration));
        // an entry outside the table, or durations that overflow, would break the player
        need(entry >= 0 && static_cast<size_t>(entry) < b.entries.size() && duration >= 0 &&
             duration <= INT32_MAX - s.total);
        f.entry = entry;
        f.duration = duration;
        s.total += duration;
      }
    }
  });
}

bool KAniCtrl::LoadBank(const KAniLoadRequest& req) {
  // A name already filed is refused before any parsing, so the first bank stays.
  if (!req.name || has(req.name)) return false;
  KAniBankCtrlType* b = Parse(req.data, req.size);
  if (!b) return false;
  b->group = req.group;
  return file(req.name, b);
}

void KAniPlayerCtrl::Reset() {
  name.clear();
  bank = nullptr;
  entry = nullptr;
  seq = index = counter = 0;
  state = None;
}

bool KAniPlayerCtrl::Set(const std::string& n, KAniBankCtrlType* b, int s, int st, int g) {
  // Checked before any field changes, so a refused call leaves the current animation playing.
  if (!b || s < 0 || static_cast<size_t>(s) >= b->banks.size()) return false;
  name = n;
  bank = b;
  seq = s;
  group = g;
  index = counter = 0;
  state = st;
  findFrame();
  return true;
}

// The first pair whose running sum of durations exceeds the counter.
void KAniPlayerCtrl::findFrame() {
  const KAniBankType& s = bank->banks[seq];
  // With durations 3 and 2, counters 0 to 2 pick frame 0 and counters 3 and 4 pick frame 1. A
  // frame of duration 0 is never picked, as it does not raise the sum.
  int sum = 0;
  for (size_t i = 0; i < s.frames.size(); ++i) {
    sum += s.frames[i].duration;
    if (sum > counter) {
      index = static_cast<int>(i);
      int e = s.frames[i].entry;
      if (e >= 0 && static_cast<size_t>(e) < bank->entries.size()) entry = &bank->entries[e];
      return;
    }
  }
}

int KAniPlayerCtrl::Update() {
  if (!bank) return None;
  if (seq < 0 || static_cast<size_t>(seq) >= bank->banks.size()) return state;
  const KAniBankType& s = bank->banks[seq];
  switch (state) {
    case Forward:
      // With a total of 5, the fifth update after Set wraps to 0 when looping; otherwise it stays
      // at 4, so the last frame remains shown while the state becomes Ended.
      if (++counter >= s.total) {
        if (s.loop) {
          counter = 0;
        } else {
          counter = s.total - 1;
          state = Ended;
        }
      }
      findFrame();
      break;
    case Backward:
      // Set starts the counter at 0, so a looping sequence wraps to its last tick on the first
      // update.
      if (--counter < 0) {
        if (s.loop) {
          counter = s.total - 1;
        } else {
          counter = 0;
          state = Ended;
        }
      }
      findFrame();
      break;
    case Hold:
      findFrame();
      break;
    // Goes back to sequence 0, whichever was playing, and takes its first frame's entry directly,
    // whatever its duration. Ending here makes it a single step: later updates change nothing
    // until the state is set again.
    case Rewind: {
      seq = index = counter = 0;
      entry = nullptr;
      const auto& b0 = bank->banks;
      if (!b0.empty() && !b0[0].frames.empty()) {
        int e = b0[0].frames[0].entry;
        if (e >= 0 && static_cast<size_t>(e) < bank->entries.size()) entry = &bank->entries[e];
      }
      state = Ended;
      break;
    }
    default:
      break;
  }
  return state;
}
