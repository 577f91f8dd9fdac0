/*
 * Plays the ending: a strip of six pictures scrolls by, a closing message fades in, then pictures,
 * message and music fade out. Scene1::progress advances one counter that times the fades and the
 * end, and draw only reads the offset and alphas it leaves behind. The buttons and the ranking
 * state come in through function pointers that can be replaced or null.
 */
#include "game/stages/clear_demo/scenes.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstdio>

#include "arcade/frontend/arcade_system.h"
#include "arcade/frontend/cabinet_input.h"
#include "arcade/frontend/screens/screen_base.h"
#include "arcade/frontend/sprites/arcade_texture.h"
#include "game/frame/play/game_interface.h"
#include "game/frame/sound/music.h"
#include "game/objects/player.h"
#include "vek/glstate.h"
#include "vek/texture.h"

namespace strivalon {
namespace clear_demo {

namespace {
int32_t arcadeRankingState() {
    const ArcadeSystem* sys = GetArcadeSystem();
    return sys ? sys->rankingState : 0;
}
} // namespace

uint32_t (*Scene1::readButtons)() = ReadMenuButtons;
int32_t (*Scene1::rankingState)() = arcadeRankingState;

void Scene1::progress(int32_t) {
    // One press latches speed 4 until the counter reaches 3360. The counter moves by the speed
    // too, so the timeline shortens along with the strip. The last stretch goes back to 1, which
    // gives the fade of 1/240 a frame its 240 frames.
    if (readButtons && (readButtons() & 0x10)) scrollSpeed_ = 4;
    bool ending = false;
    if (counter_ >= 3360) {
        scrollSpeed_ = 1;
        ending = true;
    }
    IGame* g = getGame();
    if (IPlayer* p = g ? g->getPlayer(0) : nullptr) {
        p->setCharge(0.0f);
        p->setPosition(vek::vector4(1000000.0f, 1000000.0f, 0.0f, 1.0f));
    }
    stripOffset_ -= static_cast<float>(scrollSpeed_);
    // At -2400, five pictures of 480, the sixth fills the screen. The offset is lowered again from
    // there each frame, so the test stays true and the message gains 0.05 a frame, full after 20.
    if (stripOffset_ < -2400.0f) {
        stripOffset_ = -2400.0f;
        if (!ending) messageAlpha_ = std::min(messageAlpha_ + 0.05f, 1.0f);
    }
    bool hold = false;
    // The ranking's reply time-out ends a pending submission; the cap is ours.
    if (counter_ >= 3130 && rankingState && rankingState() != 0 && heldFrames_ < kHoldLimit) {
        hold = true;
        ++heldFrames_;
    }
    // Tested with >= and a flag, since at speed 4 the counter can step over an exact value.
    if (counter_ >= 3120 && !fadeStarted_) {
        fadeStarted_ = true;
        if (background) background->fadeState = BackgroundBase::kFadingOut;
    }
    if (ending) {
        fadeOutMusic(4000);
        stripAlpha_ = std::max(stripAlpha_ - 0.004166667f, 0.0f);
        messageAlpha_ = std::max(messageAlpha_ - 0.004166667f, 0.0f);
    }
    if (counter_ > 3600) end();
    if (!hold) counter_ += scrollSpeed_;
}

void Scene1::draw() {
    ArcadeTexture* pictures[6];
    for (int k = 0; k < 6; ++k) {
        char name[16];
        std::snprintf(name, sizeof name, "ED_SC_%02d", k + 1);
        pictures[k] = FindArcadeTexture(name);
    }
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glEnable(GL_TEXTURE_2D);
    {
        vek::ScreenMatrixSaver screen(640.0f, 480.0f);
        for (int k = 0; k < 6; ++k) {
            const float y = 480.0f * static_cast<float>(k) + stripOffset_;
            vek::Texture* t = pictures[k] ? pictures[k]->Picture() : nullptr;
            // Unbinding for a missing picture keeps its quad from repeating the one before.
            if (t) t->bind();
            else glBindTexture(GL_TEXTURE_2D, 0);
            glColor4f(stripAlpha_, stripAlpha_, stripAlpha_, stripAlpha_);
            glBegin(GL_QUADS);
            glTexCoord2f(0.1875f, 0.96875f);
            glVertex2f(0.0f, y + 480.0f);
            glTexCoord2f(0.1875f, 0.03125f);
            glVertex2f(0.0f, y);
            glTexCoord2f(0.8125f, 0.03125f);
            glVertex2f(640.0f, y);
            glTexCoord2f(0.8125f, 0.96875f);
            glVertex2f(640.0f, y + 480.0f);
            glEnd();
        }
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    Begin2DOverlay();
    drawDontForget(messageAlpha_);
    End2DOverlay();
}

void drawDontForget(float alpha) {
    const ArcadeTexture* sheet = FindArcadeTexture("system_infos");
    if (!sheet || sheet->CellCount() == 0) return;
    const int i = FindSpriteCell("msg_dont_forget", sheet);
    DrawSpriteCell(sheet, ResolveSpriteCell(sheet, i), 420.0f, 400.0f, alpha);
}

} // namespace clear_demo
} // namespace strivalon
