/*
 * Animates and draws the in-game overlays as textured quads in fixed-function OpenGL. Each sprite
 * part carries a state, a delay and an alpha that stepFade() advances once per update, while
 * drawing only reads them, so the speed follows the update rate. Warning and Result give their
 * parts staggered delays, which makes them appear one after another. PlayPart holds both, but its
 * own Update() and Draw() handle just the HUD, so a caller has to update and draw the other two
 * itself.
 */
#include "arcade/frontend/screens/scene_gamesub.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "arcade/frontend/sprites/arcade_texture.h"
#include "vek/texture.h"

namespace SceneGameSub {

namespace {

// Not an owner: the record built last sets it, and a destructor clears it only if it still points
// to that record.
PlayPart* g_playPart = nullptr;
constexpr float kPi = 3.14159265f;

const ArcadeTexture* foundSheet(const char* name) {
    const ArcadeTexture* s = FindArcadeTexture(name);
    return s && s->CellCount() > 0 ? s : nullptr;
}

void setBlend(bool additive) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
}

// The quad of a cell of the given width, placed from (x, y) or centred on it.
SpriteQuad placedQuad(const ArcadeTexture* sheet, const ArcadeCell& cell, float x, float y, float w, float h,
                      bool centred) {
    // The cell's own origin is added in both cases. A centred quad 100 wide at x 400 starts at 350
    // plus originX.
    const float left = centred ? x - w / 2 : x, top = centred ? y - h / 2 : y;
    return MakeSpriteQuad(cell, sheet->PictureWidth(), sheet->PictureHeight(), left + static_cast<float>(cell.originX),
                          top + static_cast<float>(cell.originY), w, h);
}

void drawQuad(const ArcadeTexture* sheet, const SpriteQuad& q, const float alphas[4]) {
    if (sheet->Picture()) sheet->Picture()->bind();
    glEnable(GL_TEXTURE_2D);
    glBegin(GL_TRIANGLE_FAN);
    for (int i = 0; i < 4; ++i) {
        glColor4f(1, 1, 1, alphas[i]);
        glTexCoord2f(q.corner[i].u, q.corner[i].v);
        glVertex3f(q.corner[i].x, q.corner[i].y, 0);
    }
    glEnd();
}

// Moves one part on by one update. A delay of 25 ends on the 25th update, and 0 or 1 ends on the
// first. Alpha then gains 0.1 per update, so a top of 1 takes about ten updates and a top of 2
// about twenty.
void stepFade(SubBase& p, float top) {
    switch (p.state) {
    case SubBase::kWaiting:
        if (--p.delay <= 0) p.state = SubBase::kFadingIn;
        break;
    case SubBase::kFadingIn:
        p.alpha += 0.1f;
        if (p.alpha >= top) {
            p.alpha = top;
            p.state = p.fadeOutAfterShowing ? SubBase::kFadingOut : SubBase::kShown;
        }
        break;
    case SubBase::kFadingOut:
        p.alpha -= 0.1f;
        p.scale += 0.03f;
        if (p.alpha <= 0) {
            p.alpha = 0;
            // A part that has faded out also rests in kShown; its alpha of 0 is what keeps it
            // invisible.
            p.state = SubBase::kShown;
        }
        break;
    default:
        break;
    }
}

} // namespace

void SubBase::Reset() {
    state = kWaiting;
    fadeOutAfterShowing = true;
    alpha = 0;
    scale = 1;
    x = y = 0;
    delay = 0;
}

void Title::Update() { stepFade(*this, 1.0f); }

void Title::Draw(const ArcadeTexture* sheet, const ArcadeCell* cell, bool) {
    if (!sheet || !cell) return;
    // The same flag picks the blending: parts that vanish are added to the picture, the one that
    // stays is blended normally. Only the width is scaled below.
    setBlend(fadeOutAfterShowing);
    const SpriteQuad q = placedQuad(sheet, *cell, x, y, static_cast<float>(cell->width()) * scale,
                                    static_cast<float>(cell->height()), true);
    const float a[4] = {alpha, alpha, alpha, alpha};
    drawQuad(sheet, q, a);
}

void Message::Reset() {
    SubBase::Reset();
    enabled = false;
}

void Message::Update() {
    if (enabled) stepFade(*this, 2.0f);
}

void Message::Draw(const ArcadeTexture* sheet, const ArcadeCell* cell, bool centred) {
    if (!enabled || !sheet || !cell) return;
    setBlend(fadeOutAfterShowing);
    const SpriteQuad q = placedQuad(sheet, *cell, x, y, static_cast<float>(cell->width()),
                                    static_cast<float>(cell->height()), centred);
    // The left corners take the first half of the 0 to 2 range and the right corners the second.
    // At alpha 1.5 the left is at 1 and the right at 0.5; a fade-out runs this backwards, so the
    // right side goes first.
    const float l = std::min(alpha, 1.0f), r = std::max(alpha - 1.0f, 0.0f);
    const float a[4] = {l, r, r, l};   // corners: left top, right top, right bottom, left bottom
    drawQuad(sheet, q, a);
}

// ---- warning ----

Warning::Warning() {
    sheet_ = foundSheet("05_warning");
    BindSpriteCells(kWarningCells, cells_, sheet_);
    buffer_.assign(std::begin(cells_), std::end(cells_));
}

// The banners lie on one spot and start one update apart. Banner 0 stays while the others widen
// and vanish over it. The constructor does not call this, so the parts sit at (0, 0) until a
// caller does.
void Warning::Reset() {
    for (int i = 0; i < kBanners; ++i) {
        banners[i].Reset();
        banners[i].x = 400, banners[i].y = 276;
        banners[i].delay = 25 + i;
        banners[i].fadeOutAfterShowing = i != 0;
    }
    Message* parts[2] = {&subtitle, &bossName};
    const int delays[2] = {35, 43};
    const float ys[2] = {324, 356};
    for (int i = 0; i < 2; ++i) {
        parts[i]->Reset();
        parts[i]->enabled = true;
        parts[i]->fadeOutAfterShowing = false;
        parts[i]->delay = delays[i];
        parts[i]->x = 400, parts[i]->y = ys[i];
    }
}

int Warning::BossNameCell(const char* text) {
    static const char* const kNames[] = {"constructor", "allocator", "function", "branch",
                                         "iterator",    "thread",    "main"};
    if (!text) return 2;
    // The size test below keeps a lone quote from counting as both the opening and the closing
    // one.
    std::string name(text);
    // The stages give the name in double quotes.
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
    // Names map to cells 2 to 8 in list order: "thread" has index 5 and gives cell 7. An unknown
    // name gets cell 2, as null does.
    for (int i = 0; i < 7; ++i)
        if (name == kNames[i]) return 2 + i;
    return 2;
}

void Warning::SetBossName(const char* text) { bossNameCell = BossNameCell(text); }

void Warning::Update() {
    for (Title& b : banners) b.Update();
    subtitle.Update();
    bossName.Update();
}

void Warning::Draw() {
    if (!sheet_) return;
    Begin2DOverlay();
    glEnable(GL_BLEND);
    for (Title& b : banners) b.Draw(sheet_, cells_[0], true);
    subtitle.Draw(sheet_, cells_[1], true);
    bossName.Draw(sheet_, cells_[bossNameCell], true);
    // A banner may have left additive blending on, so normal blending is put back for later
    // drawing.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    End2DOverlay();
}

// Parts still waiting at alpha 0 are caught too: their first fading step ends the fade, so they do
// not appear any more.
void Warning::FadeOut() {
    for (Title& b : banners) b.state = SubBase::kFadingOut;
    subtitle.state = SubBase::kFadingOut;
    bossName.state = SubBase::kFadingOut;
}

// ---- stage result ----

Result::Result() {
    sheet_ = foundSheet("06_result");
    BindSpriteCells(kResultCells, cells_, sheet_);
    buffer_.assign(std::begin(cells_), std::end(cells_));
    Start(0, 0, 0);
}

int Result::PlaceNumber(int64_t value, int first, int64_t maximum, int firstDelay, float px, float py,
                        bool rightAligned) {
    const std::string text = std::to_string(std::clamp<int64_t>(value, 0, maximum));
    const int n = static_cast<int>(text.size());
    for (int i = 0; i < n && first + i < kSlots; ++i) {
        Slot& s = slots[first + i];
        s.cell = 4 + (text[i] - '0');
        s.part.Reset();
        s.part.enabled = true;
        s.part.fadeOutAfterShowing = false;
        s.part.delay = firstDelay + 4 * i;
        // Digits are 16 apart. Centred, three digits at px 400 lie at 384, 400 and 416;
        // right-aligned, the last digit is centred at px - 8 whatever the count.
        s.part.x = px + 8 - (rightAligned ? 16.0f : 8.0f) * n + 16.0f * i;
        s.part.y = py;
    }
    return n;
}

void Result::Start(int64_t bonus, int64_t score, int64_t bestChain) {
    for (Slot& s : slots) {
        // Blanking every slot first keeps digits of a longer earlier number from staying behind a
        // shorter one.
        s.cell = -1;
        s.part.enabled = false;
    }
    values[0] = bonus, values[1] = score, values[2] = bestChain;
    const struct {
        int slot, cell;
        float dy;
        int delay;
    } labels[] = {{0, 0, -128, 40}, {1, 1, -60, 48}, {10, 2, 30, 64}, {19, 3, 136, 80}};
    for (const auto& l : labels) {
        Slot& s = slots[l.slot];
        s.cell = l.cell;
        s.part.Reset();
        s.part.enabled = true;
        s.part.fadeOutAfterShowing = false;
        s.part.delay = l.delay;
        s.part.x = baseX;
        s.part.y = baseY + l.dy;
    }
    // The maxima keep each number inside its slots: six digits fill 2 to 7, eight fill 11 to 18
    // and five fill 20 to 24, clear of the label slots 0, 1, 10 and 19.
    digits[0] = PlaceNumber(bonus, 2, 999999, 56, baseX, baseY - 22, false);
    digits[1] = PlaceNumber(score, 11, 99999999, 72, baseX, baseY + 68, false);
    digits[2] = PlaceNumber(bestChain, 20, 99999, 88, baseX + 52, baseY + 136, true);
}

void Result::Update() {
    for (Slot& s : slots) s.part.Update();
}

void Result::Draw() {
    if (!sheet_) return;
    Begin2DOverlay();
    for (Slot& s : slots)
        if (s.cell >= 0 && s.cell < 14) s.part.Draw(sheet_, cells_[s.cell], true);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    End2DOverlay();
}

void Result::FadeOut() {
    for (Slot& s : slots) s.part.state = SubBase::kFadingOut;
}

// ---- the record ----

PlayPart::PlayPart() {
    g_playPart = this;
    sheet_ = foundSheet("05_playpart");
    BindSpriteCells(kPlayPartCells, cells_, sheet_);
}

PlayPart::~PlayPart() {
    if (g_playPart == this) g_playPart = nullptr;
}

PlayPart* PlayPart::Instance() { return g_playPart; }

void PlayPart::StartFlash(int n) {
    if (n < 0 || n > 1) return;
    Flash& f = flashes[n];
    f.frame = 0;
    f.active = true;
    // Rounds 300 up to whole periods so a flash does not stop midway: period 60 gives 300 and
    // period 70 gives 350. The period is a divisor here and must not be 0.
    f.length = f.period * ((f.period + 299) / f.period);
}

void PlayPart::EndFlash(int n) {
    if (n < 0 || n > 1) return;
    flashes[n].value = 0;
    flashes[n].active = false;
}

void PlayPart::Update() {
    for (Flash& f : flashes) {
        if (!f.active) continue;
        // Rises from 0 towards 1 in every period; Draw() turns it into a half sine, so frame 30 of
        // 60 gives 0.5 and full brightness.
        f.value = f.period > 0 ? static_cast<float>(f.frame % f.period) / static_cast<float>(f.period) : 0.0f;
        if (++f.frame >= f.length) {
            f.value = 0;
            f.active = false;
        }
    }
    // Draw() does not read hudAlpha; the caller has to pass it on for this fade to show.
    if (fadeState == kFadingOut) {
        hudAlpha -= 0.1f;
        if (hudAlpha <= 0) hudAlpha = 0, fadeState = kSteady;
    } else if (fadeState == kFadingIn) {
        hudAlpha += 0.1f;
        if (hudAlpha >= 1) hudAlpha = 1, fadeState = kSteady;
    }
}

void PlayPart::Draw(int64_t score, int32_t hitCount, bool boss, float alpha) {
    if (!sheet_ || !enabled) return;
    Begin2DOverlay();
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    auto cell = [&](int i, float x, float y, float a) { DrawSpriteCell(sheet_, cells_[i], x, y, a); };
    cell(0, 16, 16, alpha);
    int64_t s = std::clamp<int64_t>(score, 0, 99999999);
    // Draws from the units leftwards with leading zeros, from x 170 down to 79.
    for (int k = 0; k < 8; ++k, s /= 10) cell(7 + static_cast<int>(s % 10), 170.0f - 13.0f * k, 16, alpha);
    if (hitCount != 0) {
        // Runs left to right without leading zeros: three digits stand at 16, 29 and 42, and cell
        // 6 follows at 63. A negative count is drawn as 0.
        const std::string text = std::to_string(std::clamp(hitCount, 0, 99999));
        float x = 16;
        for (char c : text) {
            cell(7 + (c - '0'), x, 52, alpha);
            x += 13;
        }
        cell(6, x + 8, 52, alpha);
    }
    if (boss) cell(3, 16, 32, alpha);
    cell(1, 16, 520, alpha);
    if (flashes[0].value > 0) cell(4, 274, 534, alpha * std::sin(flashes[0].value * kPi));
    cell(2, 16, 552, alpha);
    if (flashes[1].value > 0) cell(5, 274, 564, alpha * std::sin(flashes[1].value * kPi));
    End2DOverlay();
}

} // namespace SceneGameSub
