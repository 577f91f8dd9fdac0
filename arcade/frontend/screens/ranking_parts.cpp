/*
 * Draws and drives the parts of a ranking screen: a countdown, rows that slide into place and the
 * three-letter name entry. All of them draw from one sheet through RankNameCells, choosing a cell
 * as the base of a run plus an offset. A row can show a live SceneNameEntry in place of its stored
 * name. In the entry, letter_ is the choice under the cursor, name_ holds the committed characters
 * and set_ tells which positions count; cursor position 3 is the end mark. Once finished, the
 * entry ignores input and only counts frames for its blinking.
 */
#include "arcade/frontend/screens/ranking_parts.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "arcade/frontend/cabinet_input.h"
#include "arcade/frontend/sprites/arcade_texture.h"

namespace {

// First cells of runs in the sheet: letters take 26 cells, digits and prizes 10. 'C' in the
// kLetters8 run is 122 + 2 = 124. Changing the sheet's cell order means changing these.
constexpr int kLetters1 = 0, kUnderbar1 = 26, kDigits1 = 27, kPrize1 = 37;
constexpr int kLetters2 = 47, kUnderbar2 = 73, kDigits2 = 74, kPrize2 = 84;
constexpr int kDigits8 = 101, kPrize8 = 111, kCursor = 121, kLetters8 = 122, kEnd = 148, kNameDigits = 149;
constexpr int kSpace = 159, kCaption = 160, kTimeDigits = 161;
constexpr int kAlphabetSize = 38;
// Must stay the index of the blank in kNameAlphabet, its last character; IndexOf falls back to it.
constexpr int kSpaceIndex = 37;

const char* const kRefused[] = {"SEX", "KKK", "ASS", "UTU", "ETA", "ERO", "ELO",
                                "OSI", "SHI", "SI",  "SI ", "JAP", "POA", "XXX"};

// Up, down, left, right, button 1, button 2.
enum { kUp = 0, kDown = 1, kLeft = 2, kRight = 3, kButton1 = 4, kButton2 = 5 };

} // namespace

const char kNameAlphabet[39] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_ ";

bool IsRefusedName(const char* name) {
    if (!name) return false;
    // Comparing three characters includes the terminator of a shorter entry, so "SI" matches only
    // a name that ends there; the padded form needs its own entry "SI ", and "SIA" passes.
    for (const char* r : kRefused)
        if (std::strncmp(name, r, 3) == 0) return true;
    return false;
}

RankNameCells::RankNameCells() { Bind(); }

void RankNameCells::Bind() {
    sheet = FindArcadeTexture("03_08_rank_name");
    // A sheet without cells counts as missing, which turns all drawing off.
    if (sheet && sheet->CellCount() == 0) sheet = nullptr;
    BindSpriteCells(kRankNameCells, cells, sheet);
}

void RankNameCells::Draw(int cell, float px, float py, float alpha) const {
    if (!sheet || cell < 0 || cell >= kRankNameCellCount) return;
    DrawSpriteCell(sheet, cells[cell], px, py, alpha);
}

// ---- countdown ----

namespace SceneRankingParts {

TimerObj::TimerObj() = default;

void TimerObj::Update() {
    switch (state) {
    case kFadingIn:
        alpha += 0.1f;
        if (alpha >= 1.0f) alpha = 1.0f, state = kShown;
        break;
    case kFadingOut:
        alpha -= 0.1f;
        if (alpha <= 0.0f) alpha = 0.0f, state = kHidden;
        break;
    case kShown:
        // Time runs only while fully shown; both fades hold the count.
        if (framesLeft > 0) --framesLeft;
        break;
    default:
        break;
    }
}

// 60 frames make a second, rounded down: 3599 frames show 59, and the last 59 frames show 00.
int TimerObj::TensDigit() const { return std::clamp(framesLeft / 600, 0, 9); }
int TimerObj::UnitsDigit() const { return std::max(0, framesLeft / 60) % 10; }

void TimerObj::Draw(bool caption) const {
    if (hidden) return;
    glPushMatrix();
    // Scaling comes before the translation, so x and y are scaled too: x 100 at scale 0.5 lands at
    // 50.
    glScalef(scaleX, scaleY, 1.0f);
    glTranslatef(x, y, 0.0f);
    const float dx = caption ? 240.0f : 0.0f, dy = caption ? -6.0f : 0.0f;
    if (caption) cells.Draw(kCaption, 0, 0, alpha);
    cells.Draw(kTimeDigits + TensDigit(), dx, dy, alpha);
    cells.Draw(kTimeDigits + UnitsDigit(), dx + 24, dy, alpha);
    glPopMatrix();
}

// ---- ranking row ----

NameObj::NameObj() = default;

void NameObj::MoveTo(float toX, float toY, int32_t delayFrames) {
    startX = x, startY = y;
    targetX = toX, targetY = toY;
    delay = delayFrames;
    stepCount = 0;
    moving = true;
}

void NameObj::Update() {
    if (!moving) return;
    if (delay > 0) {
        --delay;
        return;
    }
    ++stepCount;
    // Tested before the division, so a steps of 0 jumps straight to the target. With a delay of 5
    // and 10 steps, the row arrives on the 15th update.
    if (stepCount >= steps) {
        x = targetX, y = targetY;
        moving = false;
        return;
    }
    const float t = static_cast<float>(stepCount) / static_cast<float>(steps);
    x = startX + (targetX - startX) * t;
    y = startY + (targetY - startY) * t;
}

int NameObj::CharCell(char c) const {
    int letters = kLetters2, digits = kDigits2, underbar = kUnderbar2;
    if (kind == kHighlighted) letters = kLetters1, digits = kDigits1, underbar = kUnderbar1;
    else if (kind == kEntryRow) letters = kLetters8, digits = kDigits8, underbar = kUnderbar1;
    if (c >= 'A' && c <= 'Z') return letters + (c - 'A');
    if (c >= '0' && c <= '9') return digits + (c - '0');
    if (c == '_') return underbar;
    return kSpace;
}

void NameObj::Draw() const {
    glPushMatrix();
    if (kind == kHighlighted || kind == kEntryRow) {
        glTranslatef(x - 16.0f, y, 0.0f);
        glScalef(1.1f, 1.1f, 1.0f);
    } else {
        glTranslatef(x, y, 0.0f);
    }
    if (kind <= kEntryRow) {
        const int prize = kind == kNormal ? kPrize2 : kind == kHighlighted ? kPrize1 : kPrize8;
        cells.Draw(prize + std::clamp(rank, 1, 10) - 1, 0, 0, alpha);
        if (kind == kEntryRow && entry) {
            // Draws a copy, since the matrix already places the row; the live entry keeps its own
            // position and alpha.
            SceneNameEntry e = *entry;
            e.x = 64, e.y = 0, e.alpha = entry->alpha * alpha;
            e.Draw();
        } else {
            for (int i = 0; i < 3; ++i) cells.Draw(CharCell(name[i]), 64.0f + 24.0f * i, 0, alpha);
        }
        char digits[16];
        // The clamp keeps the text at exactly eight digits, which the loop below relies on: 1234
        // becomes 00001234.
        std::snprintf(digits, sizeof digits, "%08d", std::clamp(score, 0, 99999999));
        const int digitBase = kind == kNormal ? kDigits2 : kind == kHighlighted ? kDigits1 : kDigits8;
        for (int i = 0; i < 8; ++i) cells.Draw(digitBase + (digits[i] - '0'), 174.0f + 20.0f * i, 0, alpha);
    } else if (kind == kEntryOnly) {
        if (entry) {
            SceneNameEntry e = *entry;
            e.x = 0, e.y = 0, e.alpha = entry->alpha * alpha;
            e.Draw();
        }
    } else {
        for (int i = 0; i < 3; ++i) cells.Draw(CharCell(name[i]), 24.0f * i, 0, alpha);
    }
    glPopMatrix();
}

} // namespace SceneRankingParts

// ---- name entry ----

SceneNameEntry::SceneNameEntry() = default;

// Fires at 0, then at 30, 40, 50 and so on, giving a held button one action, a pause and then
// repeats. Negative counters do not fire.
bool SceneNameEntry::Fires(int16_t counter) { return counter == 0 || (counter >= 30 && counter % 10 == 0); }

int SceneNameEntry::IndexOf(char c) const {
    for (int i = 0; i < kAlphabetSize; ++i)
        if (kNameAlphabet[i] == c) return i;
    return kSpaceIndex;
}

void SceneNameEntry::Enter() {
    if (cursor_ < 3) {
        name_[cursor_] = kNameAlphabet[letter_];
        set_[cursor_] = true;
    }
}

void SceneNameEntry::MoveCursor(int to) {
    // Only a position already marked as set is committed; passing over an untouched one leaves it
    // unset.
    if (cursor_ < 3 && set_[cursor_]) Enter();
    cursor_ = to;
    if (cursor_ < 3) letter_ = IndexOf(name_[cursor_]);
    PlayScreenCue("se005");
}

// "A" gives "A", blank, blank with only the first position set. Characters outside the alphabet,
// lower case included, become blanks. The cursor is not moved, so letter_ fits only while it is at
// position 0.
void SceneNameEntry::Preset(const std::string& name) {
    for (int i = 0; i < 3; ++i) {
        const bool has = i < static_cast<int>(name.size());
        name_[i] = has ? kNameAlphabet[IndexOf(name[static_cast<size_t>(i)])] : ' ';
        set_[i] = has || i == 0;
    }
    letter_ = IndexOf(name_[0]);
}

void SceneNameEntry::Finish() {
    if (finished_) return;
    finished_ = true;
    if (cursor_ < 3 && set_[cursor_]) Enter();
    const std::string n = GetName();
    // Copies the replacement back into name_, so that Draw shows the name GetName returns.
    if (static_cast<unsigned char>(name_[0]) < 0x20 || n == kReplacementName) {
        std::memcpy(name_, kReplacementName, 3);
        set_[0] = set_[1] = set_[2] = true;
    }
}

void SceneNameEntry::Update() { UpdateWith(ReadMenuButtons()); }

// Bits 0 to 5 of buttons are up, down, left, right, button 1 and button 2. Button 1 wins over
// button 2, and the first firing direction in that order wins.
void SceneNameEntry::UpdateWith(uint32_t buttons) {
    if (finished_) {
        ++framesSinceFinished_;
        return;
    }
    ++frames_;
    for (int i = 0; i < 6; ++i) hold_[i] = StepHoldCounter(hold_[i], (buttons >> i) & 1u);
    int direction = -1;
    for (int i = kUp; i <= kRight && direction < 0; ++i)
        if (Fires(hold_[i])) direction = i;

    if (Fires(hold_[kButton1])) {
        // Taken before the cursor advances: confirming the third letter only moves to the end
        // mark, and a further press there finishes. An unset next position keeps the current
        // letter as its starting choice.
        const bool atEnd = cursor_ == 3;
        Enter();
        PlayScreenCue("se003");
        ++cursor_;
        if (atEnd || cursor_ > 3) {
            cursor_ = 3;
            Finish();
        } else if (cursor_ < 3 && set_[cursor_]) {
            letter_ = IndexOf(name_[cursor_]);
        }
    } else if (Fires(hold_[kButton2])) {
        if (cursor_ < 3) name_[cursor_] = ' ';
        PlayScreenCue("se004");
        letter_ = kSpaceIndex;
    }
    if (finished_) return;

    switch (direction) {
    case kUp:
        letter_ = letter_ == 0 ? kAlphabetSize - 1 : letter_ - 1;
        PlayScreenCue("se005");
        set_[cursor_] = true;
        break;
    case kDown:
        letter_ = letter_ == kAlphabetSize - 1 ? 0 : letter_ + 1;
        PlayScreenCue("se005");
        set_[cursor_] = true;
        break;
    case kLeft:
        // Going left needs a set position, while going right may skip unset ones.
        if (cursor_ > 0 && set_[cursor_ - 1]) MoveCursor(cursor_ - 1);
        break;
    case kRight:
        if (cursor_ < 3) MoveCursor(cursor_ + 1);
        break;
    default:
        break;
    }
}

std::string SceneNameEntry::GetName() const {
    // The name ends at the last set position, and unset ones before it become blanks: 'A', unset,
    // 'B' gives "A B", while 'A' alone gives "A".
    int last = -1;
    for (int i = 0; i < 3; ++i)
        if (set_[i]) last = i;
    std::string n;
    for (int i = 0; i <= last; ++i) n += set_[i] ? name_[i] : ' ';
    const bool empty = static_cast<unsigned char>(name_[0]) < 0x20 || n.find_first_not_of(' ') == std::string::npos;
    if (empty || IsRefusedName(n.c_str()) || IsRefusedName(name_)) return kReplacementName;
    return n;
}

void SceneNameEntry::Draw() const {
    if (!cells.sheet || hidden) return;
    if (finished_ && (framesSinceFinished_ / 5) % 2 == 1) return;
    for (int i = 0; i < 3; ++i) {
        // The cursor's position shows the letter being chosen, which is not yet in name_.
        const char c = (!finished_ && i == cursor_) ? kNameAlphabet[letter_] : name_[i];
        int cell = kSpace;
        if (c >= 'A' && c <= 'Z') cell = kLetters8 + (c - 'A');
        else if (c >= '0' && c <= '9') cell = kNameDigits + (c - '0');
        else if (c == '_') cell = kCursor;
        cells.Draw(cell, x + 24.0f * i, y, alpha);
    }
    float endAlpha = alpha;
    if (!finished_) {
        // The absolute sine pulses once every 50 frames; 1000 is a whole number of periods, so the
        // wrap causes no jump.
        const float p = std::fabs(std::sin(2.0f * 3.14159265f * 0.01f * static_cast<float>(frames_ % 1000)));
        if (cursor_ < 3) {
            const ArcadeCell* c = cells.cells[kCursor];
            if (c)
                DrawSpriteQuad(cells.sheet, c, x + 24.0f * cursor_ - 2.0f, y + 6.0f, static_cast<float>(c->width() + 4),
                               static_cast<float>(c->height()), p * alpha);
        } else {
            endAlpha = p * alpha;
        }
    }
    if (const ArcadeCell* e = cells.cells[kEnd])
        DrawSpriteQuad(cells.sheet, e, x + 80.0f, y, static_cast<float>(e->width()) * 0.8f,
                       static_cast<float>(e->height()), endAlpha);
}
