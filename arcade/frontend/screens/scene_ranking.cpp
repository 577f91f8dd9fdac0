/*
 * Shows a level's local score table in one of two modes. Mode 0 displays it for a while, then the
 * online boards, and goes to the title; mode 1 takes a name for a new score. The constructor picks
 * the mode and builds the rows and the picture strip, update() runs the state machine, and close()
 * calls Commit() to store the entered name. State 10 ends the screen by starting a fade, after
 * which update() does nothing more of its own.
 */
#include "arcade/frontend/screens/scene_ranking.h"

#include <algorithm>
#include <cstring>
#include <new>

#include <GL/glew.h>

#include "arcade/frontend/arcade_system.h"
#include "arcade/frontend/cabinet_input.h"
#include "arcade/frontend/ranking_store.h"
#include "arcade/frontend/screens/scene_coin.h"
#include "arcade/frontend/screens/ranking_pictures.h"
#include "arcade/frontend/screens/scene_ranking_online.h"
#include "arcade/frontend/sprites/arcade_texture.h"
#include "arcade/frontend/sprites/capture.h"
#include "arcade/net/orbsys_message_manager.h"
#include "game/frame/screens/fade.h"
#include "kgui/draw.h"

namespace {

// The panel built last; close() and the destructor clear it only if it still names that panel.
SceneRanking* g_ranking = nullptr;

// Colour and texture state are the caller's to set.
void quad(float x, float y, float w, float h) {
    glBegin(GL_TRIANGLE_FAN);
    glVertex3f(x, y, 0);
    glVertex3f(x + w, y, 0);
    glVertex3f(x + w, y + h, 0);
    glVertex3f(x, y + h, 0);
    glEnd();
}

} // namespace

SceneRanking::SceneRanking(kgui::Window* parent, const strivalon::RankingEntry& request)
    : kgui::Panel(0, parent, vek::vector2(0, 0), parent->getSize(), std::wstring()) {
    g_ranking = this;
    setBackgroundColor(kgui::rgba(0, 0, 0, 1));
    background_.reset(strivalon::title::createBackground());
    mode_ = request.qualifies ? 1 : 0;
    table_ = RankingLevelIndex(request.level);
    score_ = static_cast<uint32_t>(std::max(request.value, 0));
    // Ranks count from 1. The clamp keeps newRank_ - 1 a valid row index everywhere below.
    newRank_ = std::clamp(request.rank, 1, kRankingEntries);
    name_ = request.name;
    CreditState* cs = GetCreditState();
    // With a start possible, the table is skipped: the first update goes straight to the title
    // fade.
    if (mode_ == 0 && cs && cs->CanStart()) {
        state_ = 10;
        startSkip_ = true;
    }
    for (int i = 0; i < 5; ++i) strip_[i].y = 16.0f + 242.0f * static_cast<float>(i);
    RankingStore* store = RankingStore::Instance();
    std::vector<unsigned> textures;
    if (mode_ == 0) {
        timer_.framesLeft = 360;
        timer_.state = TimerObj::kShown;
        timer_.alpha = 1;
        // In this mode the timer is only an unseen countdown for how long the table stays.
        timer_.hidden = true;
        if (store) MakeRankingPictureTextures(*store, table_, textures);
        AddOnlineBoards();
        ReportPlayEnd();
    } else {
        if (SceneCoin* coin = SceneCoin::GetInstance()) {
            // Remembers whether the message was visible before, so ShowCoinMessage() brings back
            // only what this screen hid.
            messageHidden_ = !coin->MessageHidden();
            coin->SetMessageHidden(true);
        }
        timer_.framesLeft = 1800;
        timer_.state = TimerObj::kHidden;
        timer_.alpha = 0;
        entry_.hidden = true;
        if (ArcadeCapture* cap = ArcadeCapture::GetInstance(640, 480))
            for (int i = 0; i < ArcadeCapture::kBuffers; ++i)
                if (cap->filled[i])
                    if (unsigned t = MakeThumbnail(cap, i)) textures.push_back(t);
        // Stored under the name "A" before the table is copied below, so the rows are built after
        // the insert. Commit() later writes the entered name over the row at newRank_.
        if (store) store->Insert(table_, MakeRankingEntry("A", score_));
    }
    pictures_ = static_cast<int32_t>(std::min<size_t>(textures.size(), 5));
    for (int i = 0; i < pictures_; ++i) strip_[i].texture = textures[static_cast<size_t>(i)];
    // The strip keeps the first five textures and the destructor deletes them; the surplus is
    // released here.
    for (size_t i = static_cast<size_t>(pictures_); i < textures.size(); ++i) glDeleteTextures(1, &textures[i]);

    LocalRankingEntry table[kRankingEntries];
    if (store) std::memcpy(table, store->Table(table_), sizeof table);
    else DefaultRankingTable(table);
    for (int j = 0; j < kRankingEntries; ++j) {
        NameObj r;
        std::memcpy(r.name, table[j].name, 3);
        r.score = static_cast<int32_t>(std::min<uint32_t>(table[j].score, 99999999u));
        r.rank = static_cast<int32_t>(table[j].rank);
        // Equal scores share the rank of the row above: 500, 400, 400, 300 with stored ranks 1 to
        // 4 show 1, 2, 2, 4. Rows tied for first are thus all highlighted in mode 0.
        if (j > 0 && table[j].score == table[j - 1].score) r.rank = rows_[static_cast<size_t>(j - 1)].rank;
        if (mode_ == 0 && r.rank == 1) r.kind = NameObj::kHighlighted;
        if (mode_ == 1 && j == newRank_ - 1) {
            r.kind = NameObj::kEntryRow;
            // The row edits through a pointer to this panel's entry_, so it must not outlive the
            // panel.
            r.entry = &entry_;
            if (!name_.empty()) {
                std::memcpy(r.name, name_.c_str(), std::min<size_t>(3, name_.size()));
                entry_.Preset(name_.substr(0, 3));
            }
        }
        // Rows start below the 600-high picture and slide up in turn: row 2 goes to y 186 with a
        // delay of 16.
        r.x = 92, r.y = 640;
        r.MoveTo(92, 102.0f + 42.0f * static_cast<float>(j), 8 * j);
        rows_.push_back(r);
    }
}

// Boards in pairs (0, 3), (1, 4), (2, 5): the next pair each cycle that shows
// one; with neither of the pair, the first pair.
void SceneRanking::AddOnlineBoards() {
    // Static, so the next ranking screen carries on with the following pair.
    static int pair = 0;
    OnlineRankingCache* cache = OnlineRankingCache::Instance();
    auto add = [&](int b) {
        std::vector<OnlineRankingEntry> e = cache->Entries(b);
        if (!cache->IsValid(b) || e.empty()) return false;
        boards_.push_back(std::make_unique<SceneRankingOnline>(e, b));
        return true;
    };
    // Both calls run before the test, so a missing first board does not hold back the second.
    const bool a = add(pair), b = add(pair + 3);
    if (a || b) {
        pair = (pair + 1) % 3;
    } else if (pair != 0) {
        add(0);
        add(3);
    }
    board_ = 0;
}

const SceneRankingOnline* SceneRanking::CurrentBoard() const {
    return board_ < boards_.size() ? boards_[board_].get() : nullptr;
}

SceneRanking* SceneRanking::Create(kgui::Window* parent, const strivalon::RankingEntry& request) {
    return parent ? new (std::nothrow) SceneRanking(parent, request) : nullptr;
}

SceneRanking* SceneRanking::current() { return g_ranking; }

SceneRanking::~SceneRanking() {
    for (Slot& s : strip_)
        if (s.texture) glDeleteTextures(1, &s.texture);
    // In mode 1 the constructor has not reported the end of play, so it is done here if play is
    // still marked as running.
    ReportPlayEnd();
    ShowCoinMessage();
    if (g_ranking == this) g_ranking = nullptr;
}

void SceneRanking::ShowCoinMessage() {
    if (!messageHidden_) return;
    messageHidden_ = false;
    if (SceneCoin* coin = SceneCoin::GetInstance()) coin->SetMessageHidden(false);
}

void SceneRanking::ReportPlayEnd() {
    ArcadeSystem* sys = GetArcadeSystem();
    if (sys && sys->playing) sys->ReportPlayEnd();
}

void SceneRanking::close() {
    // Runs while the strip's textures still exist, since a new first place saves its pictures from
    // them.
    Commit();
    for (auto& b : boards_) b->Stop();
    background_.reset();
    ShowCoinMessage();
    if (g_ranking == this) g_ranking = nullptr;
    kgui::Panel::close();
}

void SceneRanking::Commit() {
    if (mode_ != 1 || committed_) return;
    // Set before the store is looked up, so a repeated close() does not write the entry again.
    committed_ = true;
    RankingStore* store = RankingStore::Instance();
    if (!store) return;
    // Only a new first place replaces the level's pictures.
    if (newRank_ == 1 && pictures_ > 0) {
        unsigned t[5];
        for (int i = 0; i < pictures_; ++i) t[i] = strip_[i].texture;
        CaptureRankingPictures(*store, table_, t, pictures_);
    }
    const std::string name = entry_.GetName();
    // An empty name is stored as spaces.
    LocalRankingEntry e = MakeRankingEntry(name.empty() ? "    " : name.c_str(), score_);
    e.rank = static_cast<uint32_t>(newRank_);
    store->SetEntry(table_, newRank_ - 1, e, true);
}

bool SceneRanking::RowsMoving() const {
    for (const NameObj& r : rows_)
        if (r.moving) return true;
    return false;
}

void SceneRanking::update() {
    kgui::Panel::update();
    if (OrbsysMessageManager* m = OrbsysMessageManager::Instance())
        if (m->HasCertText()) m->ClearCertText();
    if (ended_) return;
    if (!startSkip_ && fadeIn_ > 0) --fadeIn_;
    if (background_) background_->update();
    for (NameObj& r : rows_) r.Update();
    // Five slots 242 apart make a loop of 1210, so a slot that leaves at the top rejoins below the
    // last with the spacing kept. One picture passes in about 96 updates.
    for (Slot& s : strip_)
        if ((s.y -= 2.5208333f) < -242.0f) s.y += 1210.0f;
    const NameObj& mine = rows_[static_cast<size_t>(newRank_ - 1)];
    // Measured from the strip's corner, so the frame drawn by DrawStrip() follows the row while it
    // slides.
    frameDX_ = mine.x - stripX_ - 48;
    frameDY_ = mine.y - stripY_ - 16;
    if (mode_ == 1) {
        entry_.Update();
    }
    timer_.Update();
    CreditState* cs = GetCreditState();
    // Overrides whatever state mode 0 is in, even a running online board, and takes effect in this
    // same update.
    if (mode_ == 0 && cs && cs->CanStart()) state_ = 10;

    switch (state_) {
    case 1:
        state_ = 2;
        break;
    case 2:
        // The timer and the name entry appear only when every row has come to rest.
        if (RowsMoving()) break;
        timer_.state = TimerObj::kFadingIn;
        entry_.hidden = false;
        state_ = 3;
        break;
    case 3:
        if (mode_ == 1 && entry_.Finished()) {
            state_ = 4;
        } else if (timer_.framesLeft <= 0) {
            if (mode_ == 0) {
                if (boards_.empty()) {
                    state_ = 8;
                } else {
                    // the rows drop out, the last row first
                    for (size_t i = 0; i < rows_.size(); ++i)
                        rows_[i].MoveTo(92, 640, static_cast<int32_t>(4 * (rows_.size() - 1 - i)));
                    state_ = 6;
                }
            } else {
                // Time is up: the name is taken as it stands.
                entry_.Finish();
                state_ = 4;
            }
        }
        break;
    case 4:
        counter_ = 0;
        timer_.state = TimerObj::kFadingOut;
        state_ = 5;
        break;
    case 5:
        // The finished table stays for 300 updates unless a start becomes possible; that flag also
        // sends state 10 to the title.
        ++counter_;
        startPossible_ = cs && cs->CanStart();
        if (counter_ > 299 || startPossible_) state_ = 8;
        break;
    case 6:
        if (RowsMoving()) break;
        boards_[board_]->Start();
        state_ = 7;
        break;
    case 7:
        // The local table fades out over about 20 updates and is not brought back, so later boards
        // are shown without it.
        alpha_ = std::max(0.0f, alpha_ - 0.05f);
        // The rows are already at rest by then, so state 6 starts the next board at once. After
        // the last one board_ equals the list size, hence the bounds checks elsewhere.
        if (boards_[board_]->IsAtEnd()) state_ = ++board_ < boards_.size() ? 6 : 8;
        break;
    case 8:
        state_ = 10;
        break;
    case 10: {
        ended_ = true;
        // Mode 1 without a start goes on to a ranking window for the same level instead of the
        // title.
        if (mode_ == 0 || startPossible_) {
            strivalon::createFadeToTitleWindow(this);
        } else {
            strivalon::RankingEntry attract;
            attract.level = table_;
            strivalon::createFadeToRankingWindow(this, attract);
        }
        break;
    }
    default:
        break;
    }
    if (board_ < boards_.size() && !boards_[board_]->Stopped()) {
        boards_[board_]->Update();
        boards_[board_]->AdvancePlayer();
    }
}

void SceneRanking::DrawStrip(float a) const {
    const RankNameCells& c = cells_;
    auto cell = [&](int i) { return c.cells[i]; };
    const float ox = stripX_, oy = stripY_;
    DrawSpriteCell(c.sheet, cell(97), ox, oy + frameDY_, a);
    const ArcadeCell* left2 = cell(98);
    const float w2 = left2 ? static_cast<float>(left2->width()) : 16.0f;
    // Stretched from the top down to the row's height, so the upper left edge grows and shrinks as
    // the row moves.
    DrawSpriteQuad(c.sheet, left2, ox, oy, w2, frameDY_, a);
    DrawSpriteQuad(c.sheet, cell(99), ox + w2, oy, 300, 600, a);
    DrawSpriteQuad(c.sheet, cell(100), ox + w2 + 300, oy, w2, 600, a);
    const ArcadeCell* left = cell(95);
    DrawSpriteCell(c.sheet, left, ox + frameDX_, oy + frameDY_, a);
    const float lw = left ? static_cast<float>(left->width()) : 16.0f;
    // Bridges the gap between the row and the strip. With frameDX_ at -200 and a left cell 16
    // wide, the bar is 184 wide and ends exactly at the strip's edge.
    if (-frameDX_ - lw > 0)
        DrawSpriteQuad(c.sheet, cell(96), ox + frameDX_ + lw, oy + frameDY_, -frameDX_ - lw,
                       cell(96) ? static_cast<float>(cell(96)->height()) : 16.0f, a);
    const ArcadeTexture* title = FindArcadeTexture("01_title");
    const ArcadeCell* logo = ResolveSpriteCell(title, FindSpriteCell("01_logo", title));
    for (int i = 0; i < 5; ++i) {
        const float y = strip_[i].y;
        if (pictures_ > 0) {
            // Fewer than five pictures repeat: with two, the slots show 0, 1, 0, 1, 0.
            const unsigned t = strip_[i].texture ? strip_[i].texture : strip_[i % pictures_].texture;
            glEnable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, t);
            glColor4f(1, 1, 1, a);
            glBegin(GL_TRIANGLE_FAN);  // the pictures are bottom-up
            glTexCoord2f(0, 1), glVertex3f(ox + 34, y, 0);
            glTexCoord2f(1, 1), glVertex3f(ox + 314, y, 0);
            glTexCoord2f(1, 0), glVertex3f(ox + 314, y + 210, 0);
            glTexCoord2f(0, 0), glVertex3f(ox + 34, y + 210, 0);
            glEnd();
        } else {
            glDisable(GL_TEXTURE_2D);
            // Without pictures each slot is a black panel with the title logo across it.
            glColor4f(0, 0, 0, a);
            quad(ox + 34, y, 280, 210);
            DrawSpriteQuad(title, logo, ox + 34, y + 45, 280, 90, a);
        }
    }
}

void SceneRanking::draw() {
    kgui::Panel::draw();
    if (background_) strivalon::title::drawBackground3D(*background_, *this);
    if (cells_.sheet) DrawLocal();
    if (board_ < boards_.size() && (state_ == 6 || state_ == 7)) boards_[board_]->Draw();
}

void SceneRanking::DrawLocal() {
    Begin2DOverlay();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    DrawStrip(alpha_);
    // Each row is drawn from a copy, so the shared fade does not change the stored rows.
    for (NameObj r : rows_) {
        r.alpha = alpha_;
        r.Draw();
    }
    timer_.Draw(true);
    cells_.Draw(94, 128, 32, alpha_);
    // Black drawn over the local table, fully opaque at 30 and gone at 0.
    if (fadeIn_ > 0) {
        glDisable(GL_TEXTURE_2D);
        glColor4f(0, 0, 0, static_cast<float>(fadeIn_) / 30.0f);
        quad(0, 0, 800, 600);
    }
    End2DOverlay();
}
