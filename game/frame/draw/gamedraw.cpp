/*
 * Draws a Game frame, keeps the screen copies that effects sample, and rehearses the frame before
 * play. drawGameFrame runs through the parts of a GameFrameDraw record, and warmUpGameFrame calls
 * it repeatedly with different lights on while drawWarmingUp reports true. FrameCopies hands out
 * FrameBuffer textures by frame number. For the front copies to work, keepShown has to run after a
 * frame's drawing and before its swap.
 */
#include "game/frame/draw/gamedraw.h"

#include <algorithm>
#include <chrono>
#include <memory>

#include "game/frame/config/config.h"
#include "game/frame/draw/vertexbuffer.h"
#include "game/objects/object.h"
#include "kgui/view.h"
#include "vek/camera.h"
#include "vek/glstate.h"
#include "vek/light.h"

namespace strivalon {

// Without free sizes the side is the next power of two from 16 up: 480 gives 512, 640 gives 1024,
// and 512 stays 512.
int32_t FrameBuffer::textureSide(int32_t n, bool anySize)
{
    if (anySize) return n;
    int32_t side = 16;
    while (side < n) side *= 2;
    return side;
}

FrameBuffer::FrameBuffer(GLenum readBuffer) : readBuffer_(readBuffer)
{
    GLint vp[4] = {0, 0, 0, 0};
    // Without a GL context the sizes come from the recorded viewport, so they can still be asked
    // for; texture_ then stays 0, which copy and the destructor check.
    if (vek::hasGLContext()) glGetIntegerv(GL_VIEWPORT, vp);
    else std::copy(vek::viewState().viewport, vek::viewState().viewport + 4, vp);
    width_ = vp[2];
    height_ = vp[3];
    const bool anySize = resourceConfig().npotTextures;
    textureWidth_ = textureSide(width_, anySize);
    textureHeight_ = textureSide(height_, anySize);
    if (!vek::hasGLContext()) return;
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Null data reserves the storage only; the texels are undefined until the first copy.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, textureWidth_, textureHeight_, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBindTexture(GL_TEXTURE_2D, 0);
}

FrameBuffer::~FrameBuffer()
{
    if (texture_ && vek::hasGLContext()) glDeleteTextures(1, &texture_);
}

void FrameBuffer::bind() { glBindTexture(GL_TEXTURE_2D, texture_); }

void FrameBuffer::unbind() { glBindTexture(GL_TEXTURE_2D, 0); }

void FrameBuffer::copy()
{
    if (!texture_) return;
    vek::vector2 offset;
    if (kgui::View* root = kgui::View::getRoot()) offset = root->getScreenOffset();
    bind();
    glReadBuffer(readBuffer_);
    // The copy fills the lower left width_ x height_ texels. With rounded sides the rest is not
    // picture: a 640 wide copy in a 1024 wide texture ends at s = 0.625.
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLint>(offset.x), static_cast<GLint>(offset.y), width_,
                        height_);
    // The read buffer is left at GL_FRONT whatever it was before, so a caller that needs another
    // one has to save and restore it, as prepareFront does.
    glReadBuffer(GL_FRONT);
    unbind();
}

namespace {
std::vector<FrameCopies*>& liveCopies()
{
    static std::vector<FrameCopies*> all;
    return all;
}
} // namespace

FrameCopies::FrameCopies() = default;

FrameCopies::~FrameCopies()
{
    // front_[0] is set exactly when makeFront has listed this object, so without it there is
    // nothing to take out. A listed object must leave here, or keepShown would call a dead
    // pointer.
    if (!front_[0]) return;
    auto& all = liveCopies();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

// Listed for the swaps once it makes its front copies (on the drawing thread).
void FrameCopies::makeFront()
{
    if (front_[0]) return;
    for (RefPtr<FrameBuffer>& f : front_) f = new FrameBuffer(GL_BACK);
    liveCopies().push_back(this);
}

// The first read in a new frame number settles the answer for that whole frame. If frame 10 is the
// first to read, it gets null; keep then fills front_[1], and frame 11 flips used_ to 1 and
// returns it. Later reads in frame 11, even after further swaps, return the same texture, because
// keep writes to the other one.
FrameBuffer* FrameCopies::getFront(uint32_t frame)
{
    makeFront();
    frontRead_ = true;
    if (!frontStarted_ || frame != usedFrame_) {
        frontStarted_ = true;
        usedFrame_ = frame;
        usedValid_ = nextKept_;
        // The textures change roles only if the last swap really filled the spare one; otherwise
        // the result is null and used_ stays.
        if (nextKept_) used_ ^= 1;
        nextKept_ = false;
    }
    return usedValid_ ? front_[used_].get() : nullptr;
}

void FrameCopies::prepareFront()
{
    if (front_[0] || !vek::hasGLContext()) return;
    GLint read = GL_BACK;
    glGetIntegerv(GL_READ_BUFFER, &read);
    makeFront();
    // This only gets the textures used once. nextKept_ stays false, so the pictures copied here
    // are not handed out as a shown frame.
    for (RefPtr<FrameBuffer>& f : front_) f->copy();
    glReadBuffer(static_cast<GLenum>(read));
}

FrameBuffer* FrameCopies::getBack(uint32_t frame)
{
    if (!back_) back_ = new FrameBuffer(GL_BACK);
    // Later calls in the same frame get the first call's picture, without what was drawn since.
    // backMade_ is needed because backFrame_ starts at 0, which may be a real frame number.
    if (!backMade_ || backFrame_ != frame) {
        back_->copy();
        backMade_ = true;
        backFrame_ = frame;
    }
    return back_.get();
}

void FrameCopies::keep()
{
    // A copy is made only if the front picture was read since the last swap, so effects that are
    // not drawing cost nothing here. After a swap without a read, the next new frame that reads
    // gets null.
    nextKept_ = frontRead_ && front_[used_ ^ 1];
    if (nextKept_) front_[used_ ^ 1]->copy();
    frontRead_ = false;
}

void FrameCopies::keepShown()
{
    for (FrameCopies* c : liveCopies()) c->keep();
}

void sortForDraw(std::vector<GameObject*>& drawList)
{
    std::sort(drawList.begin(), drawList.end(), [](GameObject* a, GameObject* b) {
        // std::sort does not keep equal elements in order, so the serial decides ties; without it,
        // objects of equal priority could swap places from frame to frame.
        const float pa = a->getDrawPriority(), pb = b->getDrawPriority();
        if (pa != pb) return pa < pb;
        return a->getSerial() < b->getSerial();
    });
}

// A chain with 480 frames left reaches x = 62, one with 240 left reaches 37.
float chainGaugeRight(uint32_t framesLeft) { return 12.0f + static_cast<float>(framesLeft) * 0.104166664f; }

namespace {
void quad(float x0, float y0, float x1, float y1)
{
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(x0, y0);
    glTexCoord2f(0, 1);
    glVertex2f(x0, y1);
    glTexCoord2f(1, 1);
    glVertex2f(x1, y1);
    glTexCoord2f(1, 0);
    glVertex2f(x1, y0);
    glEnd();
}
} // namespace

void drawHud(IPlayOverlay* overlay, const GameScore& score, uint32_t frame)
{
    vek::ScreenMatrixSaver screen(640.0f, 480.0f);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    const float f = overlay ? overlay->getFade() : 1.0f;
    if (overlay) {
        overlay->draw(score.displayValue(), score.hitChain, score.bossMode, f);
        glDisable(GL_LIGHTING);   // the overlay's 2D mode ends with lighting on
        glDisable(GL_DEPTH_TEST);
    }
    if (score.hitChain > 0) {
        const uint32_t r = score.chainFramesLeft(frame);
        glColor4f(0, 0, 0, f * 0.5f);
        quad(13, 59, 63, 63);
        glColor4f(1, 1, 1, f);
        quad(14, 60, chainGaugeRight(r), 62);
        // Back to opaque white, so that the fade does not tint what is drawn next.
        glColor4f(1, 1, 1, 1);
    }
}

void drawGameFrame(const GameFrameDraw& d)
{
    if (d.camera) d.camera->apply();
    if (d.light) d.light->enable();
    if (d.drawList) {
        // Sorts the caller's own list in place; callers that need their order pass a copy, as
        // warmUpGameFrame does.
        sortForDraw(*d.drawList);
        for (GameObject* o : *d.drawList) {
            if (d.probe) d.probe(o);
            o->draw();
        }
    }
    if (d.light) d.light->disable();
    if (d.probe) d.probe(nullptr);
    if (d.score) drawHud(d.overlay, *d.score, d.frame);
    if (d.replay && d.drawHowToPlay) d.drawHowToPlay();
}

namespace {
// Set only while warmUpGameFrame draws, for object code that must not advance its own state during
// those extra draws.
bool warmingUp = false;
} // namespace

bool drawWarmingUp() { return warmingUp; }

double warmUpGameFrame(const GameFrameDraw& d)
{
    if (!vek::hasGLContext() || !d.drawList) return 0.0;
    const auto t0 = std::chrono::steady_clock::now();
    // A copy of the record, so that dropping the callbacks and swapping the draw list leave the
    // caller's record alone.
    GameFrameDraw w = d;
    w.probe = nullptr;
    w.drawHowToPlay = nullptr;
    // The pixel is put back as it was (the frame may be under way).
    unsigned char rgba[4] = {0, 0, 0, 0};
    GLuint depth = 0xffffffffu;   // whole: a float would not hold every depth exactly
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    GLint drawn = GL_BACK;
    glGetIntegerv(GL_DRAW_BUFFER, &drawn);
    // The pixel has to be read from the buffer being drawn into, which need not be the current
    // read buffer. The pushed attributes include the read buffer, so the pop puts it back.
    glReadBuffer(static_cast<GLenum>(drawn));
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glReadPixels(0, 0, 1, 1, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, &depth);
    // The scissor confines both the draws and the final clear to the one saved pixel.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 1, 1);
    warmingUp = true;
    // A frame copy of its own: the driver's copy path built before the Game's are made.
    {
        FrameBuffer scratch(GL_BACK);
        scratch.copy();
    }
    // Lights at the table's free entries, black, placed as the impacts' are.
    std::vector<std::unique_ptr<vek::Light>> extra;
    for (int n = vek::Light::countInUse(); n < vek::Light::tableSize; ++n) {
        extra.emplace_back(new vek::Light());
        vek::Light& l = *extra.back();
        // Id 0 means the light got no GL light, so the filling stops there.
        if (l.getId() == 0) {
            extra.pop_back();
            break;
        }
        l.setPacked(true);
        l.position = vek::vector4(0.0f, 0.0f, 0.0f, 1.0f);
        for (float* c : {l.ambient, l.diffuse, l.specular}) std::fill(c, c + 3, 0.0f);
    }
    // The other fixed lights (a ship's) switch in play: each set of them
    // on is drawn too, switched in GL alone.
    std::vector<vek::Light*> fixed;
    // At most two are taken, which limits the sets to four. The frame's own light is left out
    // because drawGameFrame switches it on and off itself.
    for (int i = 0; i < vek::Light::tableSize && fixed.size() < 2; ++i) {
        vek::Light* l = vek::Light::entry(i);
        if (l && l != d.light && !l->isPacked() && l->getId() != 0 &&
            std::find_if(extra.begin(), extra.end(), [l](const auto& e) { return e.get() == l; }) == extra.end())
            fixed.push_back(l);
    }
    // Calling this twice gives the light its old on or off state back, so the same loop before and
    // after a set's draws undoes itself.
    auto flip = [](vek::Light& l) {
        if (glIsEnabled(l.getId())) {
            glDisable(l.getId());
            return;
        }
        const float pos[4] = {l.position.x, l.position.y, l.position.z, l.position.w};
        glLightfv(l.getId(), GL_POSITION, pos);
        glLightf(l.getId(), GL_CONSTANT_ATTENUATION, l.constantAttenuation);
        glLightf(l.getId(), GL_LINEAR_ATTENUATION, l.linearAttenuation);
        glLightf(l.getId(), GL_QUADRATIC_ATTENUATION, l.quadraticAttenuation);
        glEnable(l.getId());
    };
    // The bits of set choose the lights to flip: with two, 0 flips none, 1 the first, 2 the second
    // and 3 both. With five extra lights, each set is drawn six times, 24 draws in all.
    for (unsigned set = 0; set < 1u << fixed.size(); ++set) {
        for (size_t k = 0; k < fixed.size(); ++k)
            if (set & (1u << k)) flip(*fixed[k]);
        for (size_t on = 0; on <= extra.size(); ++on) {
            if (on > 0) extra[on - 1]->enable();
            // drawGameFrame sorts the list it is given, so each draw gets a fresh copy and the
            // caller's order stays.
            std::vector<GameObject*> order(*d.drawList);
            w.drawList = &order;
            drawGameFrame(w);
        }
        for (auto it = extra.rbegin(); it != extra.rend(); ++it) (*it)->disable();
        for (size_t k = 0; k < fixed.size(); ++k)
            if (set & (1u << k)) flip(*fixed[k]);
    }
    extra.clear();
    warmingUp = false;
    // glClear obeys the colour and depth masks, and a drawn object may have left them closed; they
    // must be open for the saved pixel to be written back.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glClearColor(rgba[0] / 255.0f, rgba[1] / 255.0f, rgba[2] / 255.0f, rgba[3] / 255.0f);
    glClearDepth(depth / 4294967295.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glPopAttrib();
    // Waits until GL has carried out the work, so the returned time covers it and not just the
    // issuing of calls.
    glFinish();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

} // namespace strivalon
