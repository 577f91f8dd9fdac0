// The layout part of the play-flow screens: one layout read through the file
// manager and played as one instance, with a stand-by when it cannot run.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "arcade/frontend/layout/jl_layout.h"
#include "arcade/frontend/screens/screen_base.h"

namespace screens {

// A file that cannot be read or bound, or lacks a label, fails (said on
// stderr): the screen then runs on its own frame counter over the labels'
// shipped frames, so it never stands still.
class LayoutTrack : public SceneJllayoutBase {
public:
    // player: a JlLayoutImpl of the screen's own (a plain one when null).
    LayoutTrack(const char* folder, const char* file, std::vector<std::string> labels,
                std::vector<int32_t> defaultFrames, int32_t defaultEnd, std::unique_ptr<JlLayoutImpl> player = {});
    ~LayoutTrack() override;

    // Steps the loading; true once the instance runs (or the stand-by does).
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

private:
    bool Fail(const char* why);

    std::string path_, folder_;
    std::vector<std::string> names_;
    std::vector<int32_t> frames_;
    int32_t end_;
    JlLayoutObj* obj_ = nullptr;
    int stage_ = 0;
    // stand-by track
    float frame_ = 0;
    bool hold_ = false, reverse_ = false;
};

} // namespace screens
