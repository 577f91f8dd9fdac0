#include "arcade/frontend/screens/screen_parts.h"

#include <cstdio>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>

#include <GL/glew.h>

#include "arcade/frontend/cabinet_input.h"
#include "arcade/frontend/file_manager.h"
#include "arcade/frontend/sprites/arcade_texture.h"
#include "arcade/frontend/sprites/sheet_names.h"
#include "game/frame/app/app.h"
#include "game/frame/resource/resource.h"
#include "game/frame/sound/sound.h"

namespace screens {

namespace {
GLint g_program = 0;
}

void Begin2DOverlay() {
    // The game's drawing may leave a shader bound.
    glGetIntegerv(GL_CURRENT_PROGRAM, &g_program);
    if (g_program) glUseProgram(0);
    glActiveTexture(GL_TEXTURE0);
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, 640, 480, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glScalef(0.8f, 0.8f, 1.0f);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void End2DOverlay() {
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
    if (g_program) glUseProgram(static_cast<GLuint>(g_program));
}

void PlayCue(const char* name) {
    strivalon::App* app = strivalon::getApp();
    if (!app || !app->getResource()) return;
    try {
        app->getResource()->getSound(name)->play();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
}

LayoutTrack::LayoutTrack(const char* folder, const char* file, std::vector<std::string> labels,
                         std::vector<int32_t> defaultFrames, int32_t defaultEnd, std::unique_ptr<JlLayoutImpl> player)
    : impl_(player ? std::move(player) : std::make_unique<JlLayoutImpl>()), path_(std::string(folder) + "/" + file), folder_(folder), names_(std::move(labels)),
      frames_(std::move(defaultFrames)), end_(defaultEnd) {
    frames_.resize(names_.size(), -1);
}

LayoutTrack::~LayoutTrack() {
    if (obj_) impl_->ReleaseObject(obj_);
}

bool LayoutTrack::Load() {
    if (failed_) return true;
    switch (stage_) {
    case 0: {
        std::unique_ptr<CmnFileMngr> own;
        CmnFileMngrBase* mngr = CmnFileMngrBase::GetInstance();
        if (!mngr) {
            own.reset(CmnFileMngr::Create());
            mngr = own.get();
        }
        CmnFileHandleBase* h = mngr ? mngr->Open(path_.c_str()) : nullptr;
        bool ok = h != nullptr;
        if (h) {
            data_.resize(h->GetSize());
            ok = !data_.empty() && h->Read(data_.data(), static_cast<uint32_t>(data_.size()), 0);
            while (ok && h->Wait(false)) {}
            h->Close();
            h->Release();
        }
        impl_->SetTextureDir(folder_.c_str());
        if (!ok || !impl_->BindBuffer(data_.data(), data_.size())) {
            std::fprintf(stderr, "screen: cannot read the layout \"%s\"; running without it\n", path_.c_str());
            failed_ = true;
            return true;
        }
        stage_ = 1;
        return false;
    }
    case 1: {
        impl_->Update();
        if (impl_->Failed()) {
            failed_ = true;
            return true;
        }
        if (!impl_->IsReady()) return false;
        obj_ = impl_->CreateObject();
        if (!obj_) {
            failed_ = true;
            return true;
        }
        obj_->SetPos(400, 300);
        obj_->SetSceneAndStart(0);
        std::vector<int32_t> found(names_.size(), -1);
        for (size_t i = 0; i < names_.size(); ++i)
            if (!obj_->FindLabel(names_[i].c_str(), found[i])) {
                std::fprintf(stderr, "screen: \"%s\" has no label \"%s\"; running without it\n", path_.c_str(),
                             names_[i].c_str());
                impl_->ReleaseObject(obj_);
                obj_ = nullptr;
                failed_ = true;
                return true;
            }
        frames_ = found;
        stage_ = 2;
        return true;
    }
    default:
        return true;
    }
}

int32_t LayoutTrack::Frame() const {
    if (obj_) return static_cast<int32_t>(obj_->Frame());
    return static_cast<int32_t>(frame_);
}

void LayoutTrack::Jump(int32_t frame) {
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
    if (obj_) return obj_->State() == JlLayoutObj::kFinished || obj_->State() == JlLayoutObj::kStopped;
    return failed_ && frame_ >= static_cast<float>(end_);
}

void LayoutTrack::Advance(float dt) {
    if (obj_) {
        impl_->Advance(dt);
        return;
    }
    if (!failed_ || hold_) return;
    frame_ += reverse_ ? -dt : dt;
    if (frame_ < 0) frame_ = 0;
    if (frame_ > static_cast<float>(end_)) frame_ = static_cast<float>(end_);
}

void LayoutTrack::Draw() {
    if (!obj_) return;
    Begin2DOverlay();
    impl_->Draw(0);
    End2DOverlay();
}

RankNameSheet::RankNameSheet() {
    sheet = FindArcadeTexture("03_08_rank_name");
    BindSpriteCells(kRankNameCells, cells, sheet);
}

} // namespace screens

namespace screens {

void Countdown::Update() {
    if (state == 0 && (alpha += 0.1f) >= 1.0f) alpha = 1.0f, state = 3;
    else if (state == 1 && (alpha -= 0.1f) <= 0.0f) alpha = 0.0f, state = 2;
    else if (state == 3 && left > 0) --left;
}

void Countdown::Draw(const RankNameSheet& c, bool caption) const {
    if (hidden) return;
    glPushMatrix();
    glTranslatef(x, y, 0);
    const float dx = caption ? 240.0f : 0.0f, dy = caption ? -6.0f : 0.0f;
    if (caption) DrawSpriteCell(c.sheet, c.Cell(160), 0, 0, alpha);
    DrawSpriteCell(c.sheet, c.Cell(161 + std::min(left / 600, 9)), dx, dy, alpha);
    DrawSpriteCell(c.sheet, c.Cell(161 + (left / 60) % 10), dx + 24, dy, alpha);
    glPopMatrix();
}

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_ ";
constexpr int kLetters = 38;

int letterIndex(char c) {
    for (int i = 0; i < kLetters; ++i)
        if (kAlphabet[i] == c) return i;
    return kLetters - 1;
}

const ArcadeCell* entryCell(const RankNameSheet& s, char c) {
    if (c >= 'A' && c <= 'Z') return s.Cell(122 + (c - 'A'));
    if (c >= '0' && c <= '9') return s.Cell(149 + (c - '0'));
    if (c == '_') return s.Cell(121);
    return s.Cell(159);
}

} // namespace

bool IsRefusedName(const std::string& name) {
    static const char* const refused[] = {"SEX", "KKK", "ASS", "UTU", "ETA", "ERO", "ELO",
                                          "OSI", "SHI", "SI",  "SI ", "JAP", "POA", "XXX"};
    const std::string three = name.substr(0, 3);
    for (const char* r : refused)
        if (three == r) return true;
    return false;
}

NameEntry::NameEntry() = default;

char NameEntry::Letter() const { return kAlphabet[letter_]; }

void NameEntry::Preset(const std::string& name) {
    for (int i = 0; i < 3; ++i) {
        name_[i] = i < static_cast<int>(name.size()) ? name[static_cast<size_t>(i)] : ' ';
        set_[i] = i < static_cast<int>(name.size());
    }
    letter_ = letterIndex(name_[0]);
}

void NameEntry::Enter() {
    if (cursor_ < 3) {
        name_[cursor_] = kAlphabet[letter_];
        set_[cursor_] = true;
    }
}

void NameEntry::Finish() {
    if (finished_) return;
    finished_ = true;
    if (cursor_ < 3 && set_[cursor_]) Enter();
    if (static_cast<unsigned char>(name_[0]) < 0x20 || IsRefusedName(name_)) std::memcpy(name_, "SUC", 3);
}

void NameEntry::MoveCursor(int to) {
    if (cursor_ < 3 && set_[cursor_]) Enter();
    cursor_ = to;
    if (cursor_ < 3) letter_ = letterIndex(name_[cursor_]);
    PlayCue("se005");
}

void NameEntry::Update() {
    if (finished_) {
        ++framesSinceFinished;
        return;
    }
    ++frames_;
    const uint32_t b = ReadMenuButtons();
    bool fire[6];
    for (int i = 0; i < 6; ++i) {
        hold_[i] = StepHoldCounter(hold_[i], (b >> i) & 1);
        fire[i] = hold_[i] == 0 || (hold_[i] >= 30 && hold_[i] % 10 == 0);
    }
    int dir = -1;
    for (int i = 0; i < 4 && dir < 0; ++i)
        if (fire[i]) dir = i;
    if (fire[4]) {
        const bool atEnd = cursor_ == 3;
        Enter();
        PlayCue("se003");
        ++cursor_;
        if (cursor_ > 3 || atEnd) {
            cursor_ = std::min(cursor_, 3);
            Finish();
            return;
        }
        if (cursor_ < 3 && set_[cursor_]) letter_ = letterIndex(name_[cursor_]);
    } else if (fire[5]) {
        if (cursor_ < 3) name_[cursor_] = ' ';
        PlayCue("se004");
        letter_ = kLetters - 1;
    }
    if (dir == 0 || dir == 1) {
        letter_ = dir == 0 ? (letter_ + kLetters - 1) % kLetters : (letter_ + 1) % kLetters;
        PlayCue("se005");
        if (cursor_ < 3) set_[cursor_] = true;
    } else if (dir == 2) {
        if (cursor_ > 0 && set_[cursor_ - 1]) MoveCursor(cursor_ - 1);
    } else if (dir == 3) {
        if (cursor_ < 3) MoveCursor(cursor_ + 1);
    }
}

std::string NameEntry::GetName() const {
    if (static_cast<unsigned char>(name_[0]) < 0x20 || IsRefusedName(name_)) return "SUC";
    int last = -1;
    for (int i = 0; i < 3; ++i)
        if (set_[i]) last = i;
    std::string out;
    for (int i = 0; i <= last; ++i) out += set_[i] ? name_[i] : ' ';
    return out.empty() ? "SUC" : out;
}

void NameEntry::Draw(const RankNameSheet& c, float alpha) const {
    if (!c.sheet || hidden) return;
    if (finished_ && (framesSinceFinished / 5) % 2 == 1) return;
    for (int i = 0; i < 3; ++i) {
        const char ch = !finished_ && i == cursor_ ? kAlphabet[letter_] : name_[i];
        DrawSpriteCell(c.sheet, entryCell(c, ch), x + 24.0f * static_cast<float>(i), y, alpha);
    }
    const float p = finished_ ? 1.0f : std::fabs(std::sin(2.0f * 3.14159265f * 0.01f * static_cast<float>(frames_ % 1000)));
    if (!finished_ && cursor_ < 3) {
        const ArcadeCell* cur = c.Cell(121);
        if (cur)
            DrawSpriteQuad(c.sheet, cur, x + 24.0f * static_cast<float>(cursor_) - 2, y + 6,
                           static_cast<float>(cur->width() + 4), static_cast<float>(cur->height()), p * alpha);
    }
    const ArcadeCell* end = c.Cell(148);
    if (end)
        DrawSpriteQuad(c.sheet, end, x + 72 + 8, y, 0.8f * static_cast<float>(end->width()),
                       static_cast<float>(end->height()), (!finished_ && cursor_ == 3 ? p : 1.0f) * alpha);
}

} // namespace screens
