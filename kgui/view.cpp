/*
 * Opens the SDL window with its GL state and draws the whole window tree once per draw() call. The
 * constructor works out the scale and offset between logical units and pixels, which setViewport()
 * then applies. Drawing collects the visible windows, sorts them by depth, and gives each its own
 * projection through Window::setupProjection() before it paints.
 */
#include "kgui/view.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <GL/glew.h>
#include <SDL.h>

#include "kgui/app.h"
#include "kgui/draw.h"
#include "kgui/text.h"
#include "kgui/glcalls.h"

namespace kgui {

namespace {
View* theRoot = nullptr;
} // namespace

View* View::getRoot() { return theRoot; }

View::View(const std::string& caption, const vek::vector2& logical, const vek::vector2& screen,
           bool fullscreen)
    : Window(0, nullptr, vek::vector2(0, 0), vek::vector2(0, 0), std::wstring()),
      scale_(1, 1), fullscreen_(fullscreen), screenSize_(0, 0), offset_(0, 0) {
    theRoot = this;
    vek::vector2 area(0, 0);
    // A 4:3 screen is used whole; otherwise the area is centred sideways. Logical 480x360 on
    // 1280x720 gives area 960x720, scale 0.5 and an x offset of 160.
    if (screen.x > 0) {
        if (screen.y / screen.x == 0.75f) {
            area = screen;
            scale_ = vek::vector2(logical.x / screen.x, logical.y / screen.y);
        } else {
            area = getDisplayArea(screen);
            scale_ = vek::vector2(logical.x / area.x, logical.y / area.y);
            offset_ = vek::vector2((screen.x - area.x) * 0.5f, 0);
        }
    }
    try {
        View::setVideoMode(screen, area);
    } catch (...) {
        theRoot = nullptr; // no root is left pointing at a view that was never made
        throw;
    }
    SDL_WM_SetCaption(caption.c_str(), nullptr);
}

View::~View() {
    if (theRoot == this) theRoot = nullptr;
}

void View::setVideoMode(const vek::vector2& screen, const vek::vector2& area) {
    size_ = vek::vector2(area.x * scale_.x, area.y * scale_.y);
    screenSize_ = screen;
    int bpp = 32;
    Uint32 flags = SDL_OPENGL;
    if (fullscreen_) {
        flags |= SDL_FULLSCREEN;
    } else {
        const SDL_VideoInfo* info = SDL_GetVideoInfo();
        // A depth of 0 asks SDL to use the current display depth.
        bpp = info && info->vfmt ? info->vfmt->BitsPerPixel : 0;
    }
    if (!SDL_SetVideoMode(static_cast<int>(screen.x), static_cast<int>(screen.y), bpp, flags))
        throw std::runtime_error(SDL_GetError());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glShadeModel(GL_SMOOTH);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glEnable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glClearColor(0, 0, 0, 0);
    // Font textures need a GL context, so the font is loaded after the video mode is set.
    if (App* app = App::getInstance()) app->loadDefaultFont();
}

void View::setViewport(const vek::vector2& p, const vek::vector2& s) {
    // Divides by the scale to get pixels, cutting the position down and rounding the size up. With
    // scale 0.5 and offset 160, x = 100 becomes 360, and a width of 33.25 becomes 67.
    const int x = static_cast<int>(offset_.x + static_cast<float>(static_cast<int>(p.x / scale_.x)));
    const int y = static_cast<int>(offset_.y + static_cast<float>(static_cast<int>(p.y / scale_.y)));
    const int w = static_cast<int>(std::ceil(s.x / scale_.x));
    const int h = static_cast<int>(std::ceil(s.y / scale_.y));
    gl::viewport(x, y, w, h);
}

vek::vector2 View::fromScreen(const vek::vector2& p) const {
    return vek::vector2(p.x * scale_.x, p.y * scale_.y);
}

vek::vector2 View::toScreen(const vek::vector2& p) const {
    return vek::vector2(p.x / scale_.x, p.y / scale_.y);
}

void View::collectWindows(Window* w) {
    for (Window* c : w->getChildren()) {
        // Skipping a hidden window also skips everything below it.
        if (!c->isVisible()) continue;
        drawList_.push_back(c);
        collectWindows(c);
    }
}

bool View::compareDepth(const Window* a, const Window* b) { return a->getDepth() < b->getDepth(); }

void View::draw() {
    setViewport(getPosition(), getSize());
    const vek::vector2 s = getSize();
    // Bottom is s.y and top is 0, so y grows downwards.
    gl::loadOrtho(GL_PROJECTION, 0, s.x, s.y, 0, -1, 5000);
    gl::loadIdentity(GL_MODELVIEW);

    const vek::vector4& bg = getBackgroundColor();
    glClearColor(bg.x, bg.y, bg.z, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    drawList_.clear();
    collectWindows(this);
    // The sort must be stable: at equal depth a parent stays ahead of its children and is painted
    // beneath them.
    std::stable_sort(drawList_.begin(), drawList_.end(), &View::compareDepth);
    // Iterates over a copy, so a change to drawList_ during a window's draw() cannot invalidate
    // the loop.
    const std::vector<Window*> list = drawList_;
    for (Window* w : list) {
        MatrixSnapshot projection, modelview;
        saveMatrix(projection, GL_PROJECTION_MATRIX);
        saveMatrix(modelview, GL_MODELVIEW_MATRIX);
        try {
            w->setupProjection();
            w->draw();
        } catch (...) {
            restoreMatrix(projection);
            restoreMatrix(modelview);
            drawList_.clear();
            throw;
        }
        restoreMatrix(projection);
        restoreMatrix(modelview);
    }
    drawList_.clear();
    beforeSwap();
    SDL_GL_SwapBuffers();
}

void Window::setupProjection() {
    View* root = View::getRoot();
    if (!root) return;
    // A floating window keeps the root's projection and is only shifted to its place, so no
    // ancestor clips it.
    if (isFloating()) {
        root->setupProjection();
        const vek::vector2 g = getGlobalPosition();
        gl::translateModelview(g.x, g.y, 0);
        return;
    }
    const vek::Rect g = getGlobalRect();
    vek::Rect c = g;
    clipRect(c, this);
    // Zero when unclipped, negative when the left or top is cut. A window at x = 100 clipped to
    // 130 has dx = -30, so the projection starts at 29 and local coordinates still match the
    // screen.
    const float dx = g.left - c.left, dy = g.top - c.top;
    const float w = c.right - c.left, h = c.bottom - c.top;
    // GL counts viewport rows from the bottom, hence the flipped y.
    root->setViewport(vek::vector2(c.left, root->getSize().y - c.bottom), vek::vector2(w, h));
    gl::loadOrtho(GL_PROJECTION, -dx - 1, w + 1 - dx, h - dy + 1, -dy - 1, -1, 5000);
    gl::matrixMode(GL_MODELVIEW);
}

} // namespace kgui
