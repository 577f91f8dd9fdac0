/*
 * Reads replay files, either whole for playback or just far enough for a listing, and turns mode,
 * stage and word count into text. openReplay throws on failure and hands the stream to
 * InputClientReplay once the header is consumed, whereas readReplayInfo returns false and stops at
 * the first session's word count. Both accept only kReplayVersion and close the file through
 * GzCloser, also on failure.
 */
#include "game/frame/input/replay.h"

#include "game/frame/input/inputclient.h"
#include "game/frame/input/inputio.h"

#include <cstdio>
#include <stdexcept>

namespace strivalon {

const char* const kReplayOpenError = "リプレイデータを開けませんでした。";
const char* const kReplayFormatError = "不正な形式のリプレイデータです。";

namespace {

struct GzCloser {
  gzFile f;
  ~GzCloser() {
    if (f) gzclose(f);
  }
};

}  // namespace

bool readReplayHeader(gzFile in, ReplayHeader& h) {
  return readInt32(in, h.version) && readInt32(in, h.mode) && readInt32(in, h.stage) && readInt32(in, h.scene) &&
         readInt32(in, h.score) && readInt32(in, h.seed) && readInt32(in, h.averageFps);
}

std::shared_ptr<InputClientReplay> openReplay(const std::string& path, ReplayHeader& header) {
  gzFile in = gzopen(path.c_str(), "rb");
  if (!in) throw std::runtime_error(kReplayOpenError);
  GzCloser closer{in};
  ReplayHeader h;
  if (!readInt32(in, h.version) || h.version != kReplayVersion) throw std::runtime_error(kReplayFormatError);
  if (!readInt32(in, h.mode) || !readInt32(in, h.stage) || !readInt32(in, h.scene) || !readInt32(in, h.score) ||
      !readInt32(in, h.seed) || !readInt32(in, h.averageFps))
    throw std::runtime_error(kReplayFormatError);
  // The constructor reads on from the end of the header and keeps no handle, so the file can close
  // on return. header is assigned after it, which leaves the caller's value untouched when it
  // throws.
  auto client = std::make_shared<InputClientReplay>(in);
  header = h;
  return client;
}

bool readReplayInfo(const std::string& path, ReplayInfo& out) {
  gzFile in = gzopen(path.c_str(), "rb");
  if (!in) return false;
  GzCloser closer{in};
  ReplayInfo info;
  if (!readReplayHeader(in, info.header) || info.header.version != kReplayVersion) return false;
  if (!readInt32(in, info.sessionCount) || info.sessionCount < 0) return false;
  if (info.sessionCount > 0) {
    int32_t len = 0;
    if (!readInt32(in, len) || len < 0 || len > kReplayMaxName) return false;
    info.firstName.assign(static_cast<size_t>(len), '\0');
    if (len > 0 && gzread(in, &info.firstName[0], static_cast<unsigned>(len)) != len) return false;
    // The words themselves are not read, so a file cut off among them is still listed though
    // openReplay rejects it.
    if (!readInt32(in, info.firstWords) || info.firstWords < 0) return false;
  }
  out = info;
  return true;
}

const char* replayModeName(int32_t mode) {
  static const char* const names[] = {"light", "normal", "heavy", "excess", "future"};
  return mode >= 0 && mode < 5 ? names[mode] : "?";
}

const char* replayStageName(int32_t stage) {
  static const char* const names[] = {"all", "1", "2", "3", "4", "5", "ex"};
  return stage >= 0 && stage < 7 ? names[stage] : "?";
}

std::string replayPlayTime(int32_t words) {
  if (words < 0) words = 0;
  char buf[32];
  // 3725 words give 3725 / 3600 = 1 minute and 125 / 60 = 2 seconds, "1m02s".
  std::snprintf(buf, sizeof buf, "%dm%02ds", words / 3600, words % 3600 / 60);
  return buf;
}

}  // namespace strivalon
