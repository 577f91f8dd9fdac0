// Replay files: a gzip stream of little-endian 32-bit fields (version 105, mode,
// stage, scene, score, seed, average fps, session count), then per session its name
// length, name bytes, word count and 16-bit words.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <zlib.h>

namespace strivalon {

class InputClientReplay;

constexpr int32_t kReplayVersion = 105;
// Longest session name a replay may hold.
constexpr int32_t kReplayMaxName = 255;

extern const char* const kReplayOpenError;     // "リプレイデータを開けませんでした。"
extern const char* const kReplayFormatError;   // "不正な形式のリプレイデータです。"

struct ReplayHeader {
  int32_t version = 0;
  int32_t mode = 0;
  int32_t stage = 0;
  int32_t scene = 0;
  int32_t score = 0;
  int32_t seed = 0;
  int32_t averageFps = 0;
};

// What a listing shows: the header and the first session's name and length.
struct ReplayInfo {
  ReplayHeader header;
  int32_t sessionCount = 0;
  std::string firstName;
  int32_t firstWords = 0;
};

// Reads the seven header fields; false when the stream ends first.
bool readReplayHeader(gzFile in, ReplayHeader& out);

// Opens a replay for playing: the header, then the sessions as the current input
// client to be. Throws runtime_error with kReplayOpenError when the file cannot be
// opened and kReplayFormatError when it is not a well-formed version 105 replay.
std::shared_ptr<InputClientReplay> openReplay(const std::string& path, ReplayHeader& header);

// Reads a replay's listing data; false when it cannot be opened, is not version 105
// or ends before the first session's word count.
bool readReplayInfo(const std::string& path, ReplayInfo& out);

// "light" .. "future"; "all", "1" .. "5", "ex"; "?" for other numbers.
const char* replayModeName(int32_t mode);
const char* replayStageName(int32_t stage);
// Play time of a word count at 60 words a second: "%dm%02ds".
std::string replayPlayTime(int32_t words);

}  // namespace strivalon
