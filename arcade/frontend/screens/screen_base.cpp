/*
 * Prepares and restores the OpenGL state for flat arcade drawing, and carries a layout from file
 * to screen. LoadLayout binds the file's bytes to the player, repeated AdvancePlayer calls finish
 * the loading and then move the animation, and DrawLayout draws it. Instances come from
 * StartLayout and go back through ReleaseInstance, which must happen while their player still
 * exists.
 */
#include "arcade/frontend/screens/screen_base.h"

#include <GL/glew.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "arcade/frontend/layout/jl_layout.h"
#include "kgui/view.h"

namespace {
// What Begin2DOverlay found; the windows drawn after the overlay expect it back.
GLboolean g_depthTest = GL_FALSE, g_cullFace = GL_FALSE, g_lighting = GL_FALSE;
// The 800 x 600 space: the 640 x 480 projection, the model-view scaled by 0.8.
void pushArcadeSpace() {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // Bottom 479 and top 0 put the origin at the top left with y growing downwards.
    glOrtho(0, 639, 479, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glScalef(kArcadeScale, kArcadeScale, 1.0f);
}

void popArcadeSpace() {
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

} // namespace

void Begin2DOverlay() {
    pushArcadeSpace();
    // The saved flags hold one level only: a second Begin before the End would store the disabled
    // states, and the outer End would then leave them off.
    g_depthTest = glIsEnabled(GL_DEPTH_TEST);
    g_cullFace = glIsEnabled(GL_CULL_FACE);
    g_lighting = glIsEnabled(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glDisable(GL_DEPTH_TEST);   // the game's depth buffer would hide the sprites
    glDisable(GL_LIGHTING);
    // End2DOverlay does not put the former viewport back.
    if (kgui::View* view = kgui::View::getRoot()) view->setViewport(vek::vector2(0, 0), vek::vector2(640, 480));
}

void End2DOverlay() {
    if (g_cullFace) glEnable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    if (g_depthTest) glEnable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
    if (g_lighting) glEnable(GL_LIGHTING);
    popArcadeSpace();
    glColor4f(1, 1, 1, 1);
}

ScreenHost& GetScreenHost() {
    static ScreenHost host;
    return host;
}

void PlayScreenCue(const char* name) {
    // Calling an empty std::function throws, so a host without sound is skipped here.
    if (GetScreenHost().playCue) GetScreenHost().playCue(name);
}

SceneJllayoutBase::SceneJllayoutBase() = default;
SceneJllayoutBase::~SceneJllayoutBase() {
    // The player was handed a pointer into fileData_, so it goes before the bytes do.
    player_.reset();
    fileData_.clear();
}

void SceneJllayoutBase::CreatePlayer() { player_ = std::make_unique<JlLayoutImpl>(); }

bool SceneJllayoutBase::LoadLayout(const char* textureDir, const char* path) {
    // A derived class may have put its own player in place already; that one is kept.
    if (!player_) CreatePlayer();
    player_->SetTextureDir(textureDir);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "layout: cannot open \"%s\"\n", path);
        failed_ = true;
        return false;
    }
    fileData_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!player_->BindBuffer(fileData_.data(), fileData_.size(), path)) {
        failed_ = true;
        return false;
    }
    return true;
}

bool SceneJllayoutBase::PlayerReady() const { return player_ && player_->IsReady(); }

void SceneJllayoutBase::AdvancePlayer() {
    if (!player_ || failed_) return;
    // Loading and playing share this call: while the player is not ready it gets one loading step,
    // and Advance first runs on a later call.
    if (player_->IsReady()) {
        player_->Advance(1.0f);
        return;
    }
    player_->Update();
    if (player_->Failed()) failed_ = true;
}

void SceneJllayoutBase::DrawLayout() {
    if (!player_) return;
    pushArcadeSpace();
    glDepthMask(GL_FALSE);
    player_->Draw(0);
    glDepthMask(GL_TRUE);
    popArcadeSpace();
}

bool SceneJllayoutBase::ReadLabels(const LayoutLabel* list, int32_t* frames) {
    if (!player_) return false;
    // Labels are looked up through a temporary instance, released again before returning. The
    // caller's array must reach the highest index in the list; a pair {"SCENE_READY", 2} fills
    // frames[2]. The loop goes on after a miss so that each missing name is reported.
    JlLayoutObj* obj = player_->CreateObject();
    obj->SetSceneAndStart(0);
    bool all = true;
    for (; list && list->name; ++list) {
        int32_t frame = 0;
        if (obj->FindLabel(list->name, frame)) frames[list->index] = frame;
        else {
            std::fprintf(stderr, "layout: label \"%s\" missing\n", list->name);
            all = false;
        }
    }
    ReleaseInstance(obj);
    return all;
}

JlLayoutObj* SceneJllayoutBase::StartLayout() {
    if (!player_) return nullptr;
    JlLayoutObj* obj = player_->CreateObject();
    obj->SetPos(kArcadeWidth / 2, kArcadeHeight / 2);
    obj->SetSceneAndStart(0);
    return obj;
}

bool IsInstanceFinished(const JlLayoutObj* obj) {
    return !obj || obj->State() == JlLayoutObj::kFinished || obj->State() == JlLayoutObj::kStopped;
}

float InstanceEndFrame(const JlLayoutObj* obj) {
    // Root is an index into the player's items, so a negative one must not get as far as the
    // lookup; 0 stands for no known end.
    if (!obj || obj->Root() < 0 || !obj->Owner()) return 0.0f;
    ly::LYMAIN* m = obj->Owner()->Player();
    return m ? static_cast<float>(m->items[obj->Root()].play.rangeLast) : 0.0f;
}

// Clears the caller's pointer, so a repeated call does nothing. With two references, unlinking
// drops the list's and Release the caller's; if the player has already let go, only the caller's
// is left to drop.
void ReleaseInstance(JlLayoutObj*& obj) {
    if (!obj) return;
    obj->Stop();
    // The player's list holds the other reference until its draw drops a
    // finished instance.
    if (obj->RefCount() >= 2) obj->UnlinkAndRelease();
    obj->Release();
    obj = nullptr;
}
