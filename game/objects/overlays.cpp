/*
 * Drives and draws timed messages over the play field. An update goes through step() first, which
 * advances the age that then sets the band's half-height, and draw() paints a band of that size
 * around the middle of a 640 by 480 screen. The stage result and the warning also pass updates,
 * draws and a fade-out to their part of SceneGameSub::PlayPart, when it exists. Drawing changes
 * global GL state, so each draw() ends by restoring it.
 */
#include "game/objects/overlays.h"

#include <GL/glew.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cwchar>

#include "arcade/frontend/screens/scene_gamesub.h"
#include "game/frame/draw/camera.h"
#include "game/frame/play/game_interface.h"
#include "game/frame/play/messenger.h"
#include "game/objects/enemy.h"
#include "kgui/app.h"
#include "kgui/font.h"
#include "vek/glstate.h"

namespace strivalon {

namespace {

void screenBand(float top, float bottom) {
    drawScreenQuad(vek::vector2(0, 0), vek::vector2(1, 1), vek::vector2(0.0f, top), vek::vector2(640.0f, bottom));
}

void restoreStates() {
    glColor4f(1, 1, 1, 1);
    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
}

} // namespace

PlayOverlay::PlayOverlay() {
    if (IGame* g = getGame()) g->addObject(this);
}

void PlayOverlay::step(int32_t lifetime) {
    ++age_;
    // Equality, not >=, posts the kill just once; the object is dead only when that message is
    // handled.
    if (age_ == lifetime)
        if (IThreadSpecificMethod* t = getThreadSpecificMethod()) t->kill(nullptr, this);
}

// ---- game over ----

GameOver::GameOver() = default;
GameOver::~GameOver() = default;

void GameOver::onUpdate(UpdateMessage*) {
    step(450);
    if (age_ <= 50) band_ = 30.0f * cosineEase(static_cast<float>(age_) / 50.0f);
    // Typing begins after the band has opened: one letter at age 61, all nine characters of the
    // text at age 69.
    if (age_ >= 61 && typed_ < static_cast<int32_t>(text_.size())) ++typed_;
}

void GameOver::draw() {
    glColor4f(0, 0, 0, 0.8f);
    drawScreenQuad(vek::vector2(0, 0), vek::vector2(1, 1), vek::vector2(0.0f, 240.0f - band_),
                   vek::vector2(640.0f, 240.0f + band_));
    glColor4f(1, 1, 1, 1);
    {
        vek::ScreenMatrixSaver screen(640.0f, 480.0f);
        glDisable(GL_LIGHTING);
        glDisable(GL_DEPTH_TEST);
        glColor4f(1, 1, 1, 0.7f);
        kgui::App* app = kgui::App::getInstance();
        if (kgui::Font* f = app ? app->getDefaultFont() : nullptr) {
            // Centred by the width of the full text, so the letters already typed stay put while
            // more appear; a width of 100 gives x = 270.
            const float x = 320.0f - f->getTextWidth(text_) / 2.0f;
            vek::Rect r;
            r.left = x;
            r.right = x + 640.0f;
            r.top = 240.0f;
            r.bottom = 720.0f;
            kgui::drawText(f, text_.substr(0, static_cast<size_t>(typed_)), r, 1);
        }
        restoreStates();
    }
}

GameOver* createGameOver() { return new GameOver(); }

// ---- stage result ----

int32_t StageResult::bonusFactor(int32_t level) {
    static const int32_t factors[5] = {20, 50, 100, 200, 800};
    // Levels outside the table use its ends: -1 gives 20 and 7 gives 800.
    return factors[level < 0 ? 0 : (level > 4 ? 4 : level)];
}

StageResult::StageResult(int32_t bossTimeLeft, int32_t maxHitChain, float stageScore) {
    IGame* g = getGame();
    // Widened before multiplying so the product is 64-bit; 30 left at level 1 gives 1500, and
    // without a Game level 0 is used.
    bonus_ = static_cast<int64_t>(bossTimeLeft) * bonusFactor(g ? g->getLevel() : 0);
    if (g) {
        // The score ignores additions in boss mode; a shown bonus must count.
        if (g->isBossMode()) g->setBossMode(false);
        g->addScore(static_cast<float>(bonus_));
    }
    char buf[64];
    // Printing rounds to the nearest whole number, where a cast would cut: 1234.6 becomes 1235.
    // Even the largest float has 39 digits and fits the buffer.
    std::snprintf(buf, sizeof buf, "%.0f", static_cast<double>(stageScore));
    const int64_t score = std::strtoll(buf, nullptr, 10);
    if (SceneGameSub::PlayPart* p = SceneGameSub::PlayPart::Instance()) p->result.Start(bonus_ * 10, score * 10, maxHitChain);
}

StageResult::~StageResult() = default;

void StageResult::onUpdate(UpdateMessage*) {
    step(450);
    if (age_ <= 50) band_ = 100.0f * cosineEase(static_cast<float>(age_) / 50.0f);
    // Closing mirrors the opening: 50 updates from age 401, ending on the one that posts the kill.
    // The fade-out starts just before, at 400.
    if (age_ > 400) band_ = 100.0f * (1.0f - cosineEase(static_cast<float>(age_ - 400) / 50.0f));
    if (SceneGameSub::PlayPart* p = SceneGameSub::PlayPart::Instance()) {
        p->result.Update();
        if (age_ == 400) p->result.FadeOut();
    }
}

void StageResult::draw() {
    glColor4f(0, 0, 0, 0.6f);
    drawScreenQuad(vek::vector2(0, 0), vek::vector2(1, 1), vek::vector2(212.0f, 240.0f - 1.26f * band_),
                   vek::vector2(428.0f, 240.0f + 1.26f * band_));
    glColor4f(1, 1, 1, 1);
    if (SceneGameSub::PlayPart* p = SceneGameSub::PlayPart::Instance()) p->result.Draw();
    restoreStates();
}

StageResult* createStageResult(int32_t bossTimeLeft, int32_t maxHitChain, float stageScore) {
    return new StageResult(bossTimeLeft, maxHitChain, stageScore);
}

// ---- warning ----

bool Warning::useBlendSubtract = true;

std::string toMultiByte(const std::wstring& s) {
    std::string out;
    std::mbstate_t st{};
    char buf[MB_LEN_MAX];
    for (wchar_t c : s) {
        const size_t n = std::wcrtomb(buf, c, &st);
        // After a failed conversion the shift state is unspecified, so it starts afresh for the
        // next character.
        if (n == static_cast<size_t>(-1)) {
            out.push_back('?');
            st = std::mbstate_t{};
        } else {
            out.append(buf, n);
        }
    }
    return out;
}

Warning::Warning(const std::wstring& bossName) : bossName_(bossName) {
    playSound("warning");
    if (SceneGameSub::PlayPart* p = SceneGameSub::PlayPart::Instance()) {
        p->warning.Reset();
        p->warning.SetBossName(toMultiByte(bossName_).c_str());
    }
}

Warning::~Warning() = default;

void Warning::onUpdate(UpdateMessage*) {
    step(200);
    if (age_ <= 40) band_ = 80.0f * cosineEase(static_cast<float>(age_) / 40.0f);
    if (age_ > 160) band_ = 80.0f * (1.0f - cosineEase(static_cast<float>(age_ - 160) / 40.0f));
    if (SceneGameSub::PlayPart* p = SceneGameSub::PlayPart::Instance()) {
        p->warning.Update();
        if (age_ == 140) p->warning.FadeOut();
    }
}

void Warning::draw() {
    // With a white source this factor pair leaves one minus the screen's colour behind, an
    // inverted band.
    glBlendFunc(GL_ONE_MINUS_DST_COLOR, GL_ZERO);
    screenBand(240.0f - band_, 240.0f + band_);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The second pass subtracts its colour from the inverted band: over a black screen, 1 becomes
    // 0.2, 0.2 and 0.4; over white it stays 0. The equation must go back to add afterwards, or
    // later blending would subtract too.
    if (useBlendSubtract && GLEW_EXT_blend_subtract && glBlendEquation) {
        glColor3f(0.8f, 0.8f, 0.6f);
        glBlendEquation(GL_FUNC_REVERSE_SUBTRACT);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        screenBand(240.0f - band_, 240.0f + band_);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glBlendEquation(GL_FUNC_ADD);
        glColor4f(1, 1, 1, 1);
    }
    if (SceneGameSub::PlayPart* p = SceneGameSub::PlayPart::Instance()) p->warning.Draw();
    restoreStates();
}

} // namespace strivalon
