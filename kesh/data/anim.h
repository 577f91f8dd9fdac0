// Animation banks ("KANI"): frames of a sprite sheet (source rectangle,
// texture frame, named hit rectangles) and the sequences that play them.
#pragma once
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "kesh/named.h"

struct KRect {
  int left = 0, top = 0, right = 0, bottom = 0;
};

class KAniHitDataType {
public:
  virtual ~KAniHitDataType() = default;
  std::vector<KRect> rects;
};

class KAniEntryType {
public:
  virtual ~KAniEntryType() = default;
  KRect rect;
  int frame = 0;  // texture frame index
  // by record name; a record without rectangles has no name and is filed under ""
  std::map<std::string, KAniHitDataType> hits;
};

class KAniDataType {
public:
  virtual ~KAniDataType() = default;
  int entry = 0;
  int duration = 0;  // frames
};

class KAniBankType {
public:
  virtual ~KAniBankType() = default;
  int total = 0;  // sum of the durations
  std::vector<KAniDataType> frames;
  bool loop = false;
};

class KAniBankCtrlType {
public:
  virtual ~KAniBankCtrlType() = default;
  int kind = 0;
  int group = -1;
  std::vector<KAniEntryType> entries;
  std::vector<KAniBankType> banks;
};

struct KAniLoadRequest {
  int group = 0;
  const char* name = nullptr;
  const void* data = nullptr;
  size_t size = 0;
};

class KAniCtrl : public kesh::NamedCtrl<KAniBankCtrlType> {
public:
  // Parses the data and files the bank under the name. False for a foreign,
  // malformed or truncated bank and for a name already filed.
  bool LoadBank(const KAniLoadRequest& req);
  bool ReleaseBank(const char* name) { return releaseOne(name); }

  // The parser alone (also used by the fuzz target): null when malformed.
  static KAniBankCtrlType* Parse(const void* data, size_t size);
};

// Plays one sequence of a bank frame by frame.
class KAniPlayerCtrl {
public:
  enum State { None = -1, Hold = 0, Forward = 1, Backward = 2, Ended = 3, Rewind = 4 };

  virtual ~KAniPlayerCtrl() = default;
  // One frame; the state, -1 without an animation.
  int Update();
  void Reset();
  // Starts sequence `seq` of `bank` at its first frame in `state`.
  bool Set(const std::string& name, KAniBankCtrlType* bank, int seq, int state, int group = 0);

  std::string name;
  KAniBankCtrlType* bank = nullptr;
  const KAniEntryType* entry = nullptr;  // current entry
  int group = 0;
  int seq = 0;      // sequence index
  int index = 0;    // frame index within the sequence
  int counter = 0;  // time in frames
  int state = None;

private:
  void findFrame();
};
