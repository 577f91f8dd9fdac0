// Small parts the play-flow screens share: a layout read through the file
// manager and played as one instance, the 2D overlay of the 800 x 600 arcade
// space, sound cues by name, and the sheet "03_08_rank_name" with its cells.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "arcade/frontend/layout/jl_layout.h"

class ArcadeTexture;
struct ArcadeCell;

namespace screens {

// Maps the 800 x 600 arcade space onto the 640 x 480 screen (saves and
// restores the matrices and the states it changes).
void Begin2DOverlay();
void End2DOverlay();

void PlayCue(const char* name);

// One layout file played as one instance at (400, 300). A file that cannot be
// read or bound, or lacks a label, fails: the screen then runs on its own
// frame counter over the labels' default frames, so it never stands still.
class LayoutTrack {
public:
    // player: a JlLayoutImpl of the screen's own (a plain one when null).
    LayoutTrack(const char* folder, const char* file, std::vector<std::string> labels,
                std::vector<int32_t> defaultFrames, int32_t defaultEnd, std::unique_ptr<JlLayoutImpl> player = {});
    ~LayoutTrack();
    LayoutTrack(const LayoutTrack&) = delete;
    LayoutTrack& operator=(const LayoutTrack&) = delete;

    // Steps the loading; true once the instance runs (or the fallback does).
    bool Load();
    bool Failed() const { return failed_; }
    int32_t Label(int i) const { return frames_[static_cast<size_t>(i)]; }
    int32_t Frame() const;
    bool AtFrame(int32_t f) const { return Frame() == f; }
    void Jump(int32_t frame);
    void Hold(bool on);
    void SetReverse(bool on);
    bool Finished() const;
    void Advance(float dt);
    void Draw();
    JlLayoutImpl* Player() { return impl_.get(); }

private:
    std::unique_ptr<JlLayoutImpl> impl_;
    std::string path_, folder_;
    std::vector<uint8_t> data_;
    std::vector<std::string> names_;
    std::vector<int32_t> frames_;
    int32_t end_;
    JlLayoutObj* obj_ = nullptr;
    int stage_ = 0;
    bool failed_ = false;
    // fallback track
    float frame_ = 0;
    bool hold_ = false, reverse_ = false;
};

// The sheet "03_08_rank_name" with its 171 cells bound by number.
struct RankNameSheet {
    RankNameSheet();
    const ArcadeTexture* sheet = nullptr;
    const ArcadeCell* cells[171] = {};
    const ArcadeCell* Cell(int i) const { return i >= 0 && i < 171 ? cells[i] : nullptr; }
};

} // namespace screens

namespace screens {

// The 30-second countdown: state 0 fading in, 1 fading out, 2 hidden, 3
// shown (0.1 a frame); counts one frame an update while shown.
class Countdown {
public:
    Countdown(int32_t frames, int32_t state, float alpha) : left(frames), state(state), alpha(alpha) {}
    void FadeIn() { state = 0; }
    void FadeOut() { state = 1; }
    void Update();
    // Digits min(left / 600, 9) and (left / 60) mod 10; with the caption cell
    // "08_Strings_01" before them.
    void Draw(const RankNameSheet& cells, bool caption) const;

    int32_t left;
    int32_t state;
    float alpha;
    float x = 120, y = 522;
    bool hidden = false;
};

// The three-character name entry over the alphabet "A-Z0-9_ ".
class NameEntry {
public:
    NameEntry();
    void Update();
    void Draw(const RankNameSheet& cells, float alpha) const;
    // "SUC" for an empty or refused name; unset trailing positions dropped.
    std::string GetName() const;
    void Preset(const std::string& name);
    // Ends the entry (the time ran out).
    void Finish();
    bool Finished() const { return finished_; }
    int Cursor() const { return cursor_; }
    char Letter() const;

    float x = 0, y = 0;
    bool hidden = false;
    int32_t framesSinceFinished = 0;

private:
    void Enter();
    void MoveCursor(int to);

    char name_[4] = {' ', ' ', ' ', 0};
    bool set_[8] = {true};
    int cursor_ = 0;
    int letter_ = 0;
    bool finished_ = false;
    int32_t frames_ = 0;
    int16_t hold_[6] = {-1, -1, -1, -1, -1, -1};
};

// Refused names compare on their first three characters.
bool IsRefusedName(const std::string& name);

} // namespace screens
