/*
 * Keeps one store of RGBA screenshots read back from the GL window and turns any of them into a
 * small texture. ReadFrontBuffer fills a numbered buffer through ReadFramePixels; MakeThumbnail
 * later uploads that buffer and draws it scaled into a second texture through the store's
 * framebuffer. The GL calls need a current context. The store has to be made by GetInstance before
 * SetEnabled has any effect.
 */
#include "arcade/frontend/sprites/capture.h"

#include <GL/glew.h>

#include "kgui/view.h"
#include "vek/glstate.h"

namespace {
ArcadeCapture* g_capture = nullptr;
}

ArcadeCapture* ArcadeCapture::GetInstance(int width, int height) {
    if (!g_capture) g_capture = new ArcadeCapture(width, height);
    return g_capture;
}

void ArcadeCapture::DeleteInstance() {
    delete g_capture;
    g_capture = nullptr;
}

void ArcadeCapture::SetEnabled(bool on) {
    // Without a store the request is lost: one made afterwards starts enabled.
    if (g_capture) g_capture->enabled = on;
}

// Negative sizes become 0, so the byte count below cannot wrap to a huge size_t; the store then
// stays invalid.
ArcadeCapture::ArcadeCapture(int w, int h) : width(w > 0 ? w : 0), height(h > 0 ? h : 0) {
    // Four bytes a pixel: 640x480 gives 1,228,800 zero bytes for each buffer.
    for (auto& b : buffer) b.assign(static_cast<size_t>(width) * height * 4, 0);
    // GLEW leaves these pointers null where the driver lacks framebuffer objects. Both names then
    // stay 0 and the store invalid.
    if (glGenFramebuffers && glGenRenderbuffers) {
        glGenFramebuffers(1, &frameBuffer);
        glGenRenderbuffers(1, &depthBuffer);
    }
    valid = width > 0 && height > 0 && frameBuffer && depthBuffer;
}

ArcadeCapture::~ArcadeCapture() {
    // Without a context the names cannot be deleted, so zeroing them skips both calls below.
    if (!vek::hasGLContext()) frameBuffer = depthBuffer = 0;
    if (frameBuffer && glDeleteFramebuffers) glDeleteFramebuffers(1, &frameBuffer);
    if (depthBuffer && glDeleteRenderbuffers) glDeleteRenderbuffers(1, &depthBuffer);
    // Covers a direct delete as well: the next GetInstance makes a new store instead of returning
    // a dangling pointer.
    if (g_capture == this) g_capture = nullptr;
}

void ArcadeCapture::ReadFrontBuffer(int n) {
    if (!valid || !enabled || n < 0 || n >= kBuffers) return;
    int x = 0, y = 0;
    if (kgui::View* root = kgui::View::getRoot()) {
        x = static_cast<int>(root->getScreenOffset().x);
        y = static_cast<int>(root->getScreenOffset().y);
    }
    ReadFramePixels(x, y, width, height, buffer[n].data());
    filled[n] = true;
}

void ReadFramePixels(int x, int y, int w, int h, uint8_t* out) {
    const size_t bytes = static_cast<size_t>(w) * h * 4;
    // Rows must be packed to fit out. With an alignment of 8, a width of 3 would pad each 12-byte
    // row to 16.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_FRONT);
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out);
    glReadBuffer(GL_BACK);
    bool empty = true;
    // Alpha is left out, so opaque black counts as empty. A front picture that really is black is
    // therefore read again from the back buffer, over the same bytes.
    for (size_t i = 0; i < bytes && empty; i += 4) empty = !(out[i] | out[i + 1] | out[i + 2]);
    if (empty) glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out);
}

unsigned MakeRgbaTexture(int width, int height, const uint8_t* rgba) {
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The default minifying filter needs mipmaps; with the single level uploaded here the texture
    // would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glBindTexture(GL_TEXTURE_2D, 0);
    return tex;
}

unsigned MakeThumbnail(ArcadeCapture* capture, int n) {
    if (!capture || !capture->valid || n < 0 || n >= ArcadeCapture::kBuffers) return 0;
    const int W = ArcadeCapture::kThumbWidth, H = ArcadeCapture::kThumbHeight;
    const GLuint picture = MakeRgbaTexture(capture->width, capture->height, capture->buffer[n].data());
    const GLuint thumb = MakeRgbaTexture(W, H, nullptr);

    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glBindFramebuffer(GL_FRAMEBUFFER, capture->frameBuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, thumb, 0);
    glBindRenderbuffer(GL_RENDERBUFFER, capture->depthBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT, W, H);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, capture->depthBuffer);

    glViewport(0, 0, W, H);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // The y axis points down, so y = 240 lands on the thumbnail's first row. The picture's rows
    // are bottom-up and its top is drawn there, which leaves the thumbnail top-down.
    glOrtho(0, W, H, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    // The flipped y axis makes the fan wind clockwise, which default back-face culling would drop.
    glDisable(GL_CULL_FACE);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, picture);
    glColor4f(1, 1, 1, 1);
    glBegin(GL_TRIANGLE_FAN);
    glTexCoord2f(0, 0);
    glVertex2f(0, 0);
    glTexCoord2f(1, 0);
    glVertex2f(W, 0);
    glTexCoord2f(1, 1);
    glVertex2f(W, H);
    glTexCoord2f(0, 1);
    glVertex2f(0, H);
    glEnd();

    glEnable(GL_DEPTH_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glDeleteTextures(1, &picture);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    return thumb;
}
