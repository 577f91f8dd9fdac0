/*
 * Loads one layout in steps and plays it as a single instance, or keeps time with a plain counter
 * when that fails. Load is called until it returns true: the first call reads and binds the file,
 * later ones step the player, then the labels are read and the instance started. The position
 * methods use the instance if there is one and frame_ otherwise.
 */
#include "arcade/frontend/screens/screen_parts.h"

#include <cstdio>

#include "arcade/frontend/file_manager.h"

namespace screens {

LayoutTrack::LayoutTrack(const char* folder, const char* file, std::vector<std::string> labels,
                         std::vector<int32_t> defaultFrames, int32_t defaultEnd, std::unique_ptr<JlLayoutImpl> player)
    : path_(std::string(folder) + "/" + file), folder_(folder), names_(std::move(labels)),
      frames_(std::move(defaultFrames)), end_(defaultEnd) {
    // Keeps one frame per label: four labels with three defaults get -1 for the fourth.
    frames_.resize(names_.size(), -1);
    if (player) player_ = std::move(player);
    else CreatePlayer();
}

// The instance must go while the base class still holds its player.
LayoutTrack::~LayoutTrack() { ReleaseInstance(obj_); }

bool LayoutTrack::Fail(const char* why) {
    std::fprintf(stderr, "screen: \"%s\" %s; running without it\n", path_.c_str(), why);
    ReleaseInstance(obj_);
    failed_ = true;
    // True means that waiting is over, so Load can return this result directly.
    return true;
}

bool LayoutTrack::Load() {
    if (failed_ || stage_ == 2) return true;
    if (stage_ == 0) {
        // Holds a manager made just for this read; it outlives the handle, which is released
        // inside this block.
        std::unique_ptr<CmnFileMngr> own;
        CmnFileMngrBase* mngr = CmnFileMngrBase::GetInstance();
        if (!mngr) {
            own.reset(CmnFileMngr::Create());
            mngr = own.get();
        }
        CmnFileHandleBase* h = mngr ? mngr->Open(path_.c_str()) : nullptr;
        bool ok = h != nullptr;
        if (h) {
            fileData_.resize(h->GetSize());
            ok = !fileData_.empty() && h->Read(fileData_.data(), static_cast<uint32_t>(fileData_.size()), 0);
            // Read may still be under way, so the handle stays open until Wait returns false.
            while (ok && h->Wait(false)) {}
            h->Close();
            h->Release();
        }
        player_->SetTextureDir(folder_.c_str());
        if (!ok || !player_->BindBuffer(fileData_.data(), fileData_.size(), path_.c_str())) return Fail("cannot be read");
        stage_ = 1;
        return false;
    }
    AdvancePlayer();  // a loading step
    if (failed_) return Fail("cannot be loaded");
    if (!PlayerReady()) return false;
    std::vector<LayoutLabel> list;
    for (size_t i = 0; i < names_.size(); ++i) list.push_back({names_[i].c_str(), static_cast<int>(i)});
    list.push_back({nullptr, 0});
    // Read into a separate array, so a missing label leaves the default frames intact for the
    // stand-by.
    std::vector<int32_t> found(names_.size(), -1);
    if (!ReadLabels(list.data(), found.data())) return Fail("lacks a label");
    frames_ = found;
    obj_ = StartLayout();
    if (!obj_) return Fail("cannot be started");
    stage_ = 2;
    return true;
}

int32_t LayoutTrack::Frame() const {
    if (obj_) return static_cast<int32_t>(obj_->Frame());
    // The fraction is cut off: 12.5 reads as 12, so AtFrame can match on several calls when dt is
    // below 1.
    return static_cast<int32_t>(frame_);
}

void LayoutTrack::Jump(int32_t frame) {
    // A jump also ends a hold; call Hold again to stand still on the new frame.
    hold_ = false;
    if (obj_) {
        obj_->Pause(false);
        obj_->SetFrame(static_cast<float>(frame));
    }
    frame_ = static_cast<float>(frame);
}

void LayoutTrack::Hold(bool on) {
    hold_ = on;
    if (obj_) obj_->Pause(on);
}

void LayoutTrack::SetReverse(bool on) {
    reverse_ = on;
    if (obj_) obj_->SetReverse(on);
}

bool LayoutTrack::Finished() const {
    if (obj_) return IsInstanceFinished(obj_);
    // Still false while loading, when there is neither an instance nor a failure.
    return failed_ && frame_ >= static_cast<float>(end_);
}

void LayoutTrack::Advance(float dt) {
    if (obj_) {
        player_->Advance(dt);
        return;
    }
    // While the layout is loading the counter waits too; Load does the loading steps.
    if (!failed_ || hold_) return;
    frame_ += reverse_ ? -dt : dt;
    if (frame_ < 0) frame_ = 0;
    // With end_ 120, a step from 119.5 to 120.5 is cut to 120, which Finished accepts as the end.
    if (frame_ > static_cast<float>(end_)) frame_ = static_cast<float>(end_);
}

void LayoutTrack::Draw() {
    // The stand-by only keeps time and draws nothing.
    if (obj_) DrawLayout();
}

} // namespace screens
