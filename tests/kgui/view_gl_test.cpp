/*
 * Draws real frames in a GL window and checks the pixels, so it covers how a 640x480 view is
 * scaled onto other screen sizes, how text is laid out and how pointer positions are mapped back.
 * GlApp or a test body builds the application, draws once and grabs the front buffer; small colour
 * predicates then count pixels or find the edges of the picture. Tolerances are loose because the
 * exact glyph shapes and edge pixels are not what is being tested.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <functional>

#include "recorder.h"
#include "screen.h"

using namespace kguitest;
using vek::vector2;

namespace {

// A panel that writes a line of text over its fill.
class TextPanel : public kgui::Panel {
public:
    TextPanel(kgui::Window* parent, const vector2& pos, const vector2& size)
        : Panel(0, parent, pos, size, L"") {}
    void draw() override {
        Panel::draw();
        glColor4f(1, 1, 0, 1);
        // vek::Rect takes the size first: this is 600x40 units placed at (20, 20).
        drawText(L"Strivalon \u8A2D\u5B9A 0123456789", vek::Rect(vector2(600, 40), vector2(20, 20)),
                 kgui::ALIGN_LEFT | kgui::ALIGN_TOP);
        // The GL colour is context state, so white is put back for whatever is drawn next.
        glColor4f(1, 1, 1, 1);
    }
};

// The constructor draws one frame and keeps it in shot, so a test can look at the pixels without
// touching GL again. Only app is deleted here; the other pointers must not be used after that.
struct GlApp {
    explicit GlApp(int w, int h) {
        openWindow([&] {
            app = new kgui::App(0, nullptr);
            app->setFontFile(fontPath());
            app->setFontSize(24);
            // SDL applies GL attributes when a window is created, so this has to come before the
            // View.
            requestSingleBuffer();
            try {
                view = new kgui::View("kgui view test", vector2(640, 480), vector2(w, h), false);
            } catch (...) {
                // openWindow() calls the lambda again after a throw and each call makes a new App,
                // so the failed one has to go first.
                delete app;
                throw;
            }
        });
        panel = new TextPanel(view, vector2(0, 0), vector2(640, 480));
        panel->setBackgroundColor(kgui::rgba(0, 0, 1, 1));
        // A red child hanging out of the panel's bottom-right corner: clipped at 640x480.
        corner = new kgui::Panel(0, panel, vector2(600, 440), vector2(100, 100), L"");
        corner->setBackgroundColor(kgui::rgba(1, 0, 0, 1));
        corner->setBorderColor(kgui::rgba(1, 0, 0, 1));
        app->update();
        app->draw();
        shot = Screen::grab(w, h);
    }
    ~GlApp() { delete app; }
    GlApp(const GlApp&) = delete;
    GlApp& operator=(const GlApp&) = delete;
    kgui::App* app;
    kgui::View* view;
    TextPanel* panel;
    kgui::Panel* corner;
    Screen shot;
};

bool blue(int r, int g, int b) { return r < 40 && g < 40 && b > 200; }
bool yellow(int r, int g, int b) { return r > 128 && g > 128 && b < 100; }
bool red(int r, int g, int b) { return r > 200 && g < 40 && b < 40; }
// Pure blue sums to 255 and so counts as lit; only near-black, as in the side bars, does not.
bool lit(int r, int g, int b) { return r + g + b > 24; }

// Bounding box of lit pixels.
void litBox(const Screen& s, int& x0, int& y0, int& x1, int& y1) {
    // The box starts inside out. If nothing is lit, x1 and y1 stay -1 and the tests' lower bounds
    // on them fail. Otherwise all four edges are inclusive.
    x0 = s.width, y0 = s.height, x1 = -1, y1 = -1;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            const std::uint8_t* p = s.at(x, y);
            if (!lit(p[0], p[1], p[2])) continue;
            x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
}

class ViewGlTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp() also keeps the test body from running.
        if (!haveDisplay()) GTEST_SKIP() << "no X display";
        // HeadlessApp sets this to the dummy driver for the whole process, and a GL window cannot
        // be opened with that.
        unsetenv("SDL_VIDEODRIVER");
    }
};

TEST_F(ViewGlTest, WideScreenIsPillarboxed) {
    GlApp g(1280, 720);
    // The scale is units per pixel: 480 / 720 = 0.6667. The 640 units then take 960 pixels, which
    // leaves (1280 - 960) / 2 = 160 for each bar.
    EXPECT_FLOAT_EQ(g.view->getScreenOffset().x, 160);
    EXPECT_NEAR(g.view->getScale().x, 0.6667f, 1e-4);
    EXPECT_FLOAT_EQ(g.view->getSize().x, 640);
    const Screen& s = g.shot;
    EXPECT_EQ(s.count(0, 0, 160, 720, lit), 0);
    EXPECT_EQ(s.count(1120, 0, 1280, 720, lit), 0);
    int x0, y0, x1, y1;
    litBox(s, x0, y0, x1, y1);
    // 640x480 onto 960x720, within the one-unit margin of the projection.
    EXPECT_LE(x0, 162);
    EXPECT_GE(x0, 160);
    EXPECT_GE(x1, 1117);
    EXPECT_LE(x1, 1119);
    EXPECT_LE(y0, 2);
    EXPECT_GE(y1, 717);
    // The region holds 940 * 600 = 564000 pixels and starts below the text, which ends at row 60 *
    // 1.5 = 90. The red corner takes 50 * 40 = 2000 of them.
    EXPECT_GT(s.count(170, 100, 1110, 700, blue), 500000);
    EXPECT_GT(s.count(190, 30, 1110, 110, yellow), 300); // the text
    // The red child is cut at the panel's corner.
    EXPECT_GT(s.count(1060, 660, 1119, 719, red), 2500);
    // The child begins at row 440 * 1.5 = 660, so no red may appear above 650.
    EXPECT_EQ(s.count(0, 0, 1280, 650, red), 0);

    // A click lands where the pointer is: the bar is taken off before scaling.
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = 1;
    // Half of the 960-pixel picture past the bar: (640 - 160) * 0.6667 = 320 units. screenPosition
    // keeps the raw 640.
    e.button.x = 160 + 480;
    e.button.y = 360;
    std::unique_ptr<kgui::Event> ev(kgui::translateSdlEvent(e));
    auto* m = static_cast<kgui::MouseEvent*>(ev.get());
    EXPECT_NEAR(m->position.x, 320, 0.01);
    EXPECT_NEAR(m->position.y, 240, 0.01);
    EXPECT_FLOAT_EQ(m->screenPosition.x, 640);
}

TEST_F(ViewGlTest, FourByThreeScreensAreScaledWhole) {
    struct Mode {
        int w, h;
        float scale;
    };
    // Both modes have the view's own 4:3 shape, so there are no bars and one factor serves both
    // axes: 640 / 1024 = 480 / 768 = 0.625, and 640 / 800 = 0.8.
    for (const Mode& mode : {Mode{1024, 768, 0.625f}, Mode{800, 600, 0.8f}}) {
        SCOPED_TRACE(mode.w);
        GlApp g(mode.w, mode.h);
        EXPECT_FLOAT_EQ(g.view->getScreenOffset().x, 0);
        EXPECT_FLOAT_EQ(g.view->getScale().x, mode.scale);
        EXPECT_FLOAT_EQ(g.view->getScale().y, mode.scale);
        const Screen& s = g.shot;
        int x0, y0, x1, y1;
        litBox(s, x0, y0, x1, y1);
        EXPECT_LE(x0, 2);
        EXPECT_LE(y0, 2);
        EXPECT_GE(x1, mode.w - 3);
        EXPECT_GE(y1, mode.h - 3);
        // Margins are twentieths of the screen. Cutting four of them, 20%, from top and bottom
        // leaves out the text, which ends at 60 / 480 = 12.5%, and the red corner, which starts at
        // about 92%.
        const int bw = mode.w / 20, bh = mode.h / 20;
        EXPECT_GT(s.count(bw, 4 * bh, mode.w - bw, mode.h - 4 * bh, blue),
                  (mode.w - 2 * bw) * (mode.h - 8 * bh) * 9 / 10);
        EXPECT_GT(s.count(0, 0, mode.w, mode.h / 4, yellow), 200);
        // The point (620, 460) in view units lies inside the visible part of the red child; at
        // 1024x768 it is pixel (992, 736).
        const int cx = static_cast<int>(620 / mode.scale), cy = static_cast<int>(460 / mode.scale);
        EXPECT_TRUE(red(s.at(cx, cy)[0], s.at(cx, cy)[1], s.at(cx, cy)[2]));

        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = static_cast<Uint16>(mode.w / 2);
        e.motion.y = static_cast<Uint16>(mode.h / 2);
        e.motion.xrel = 10;
        std::unique_ptr<kgui::Event> ev(kgui::translateSdlEvent(e));
        auto* m = static_cast<kgui::MouseEvent*>(ev.get());
        EXPECT_NEAR(m->position.x, 320, 0.01);
        // Relative motion is only scaled, with no offset: 10 pixels become 6.25 units at 1024x768.
        EXPECT_NEAR(m->motion.x, 10 * mode.scale, 1e-4);
    }
}

// A window whose drawing is given by the test.
class Canvas : public kgui::Window {
public:
    Canvas(kgui::Window* parent, std::function<void(Canvas*)> paint)
        : Window(0, parent, vector2(0, 0), vector2(640, 480), L""), paint(std::move(paint)) {}
    void draw() override { paint(this); }
    std::function<void(Canvas*)> paint;
};

// Rows [y0, y1) holding yellow pixels, and the leftmost yellow column.
struct Ink {
    std::vector<bool> rows;
    // Keeps this value when no yellow is found, which then breaks the upper bound on the left
    // edge.
    int left = 99999;
};

Ink inkOf(const Screen& s) {
    Ink ink;
    ink.rows.assign(static_cast<std::size_t>(s.height), false);
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            const std::uint8_t* p = s.at(x, y);
            if (!yellow(p[0], p[1], p[2])) continue;
            ink.rows[static_cast<std::size_t>(y)] = true;
            ink.left = std::min(ink.left, x);
        }
    return ink;
}

bool anyInk(const Ink& ink, int y0, int y1) {
    // The range is cut to the picture, so callers may pass bounds beyond its edges.
    for (int y = std::max(y0, 0); y < y1 && y < static_cast<int>(ink.rows.size()); ++y)
        if (ink.rows[static_cast<std::size_t>(y)]) return true;
    return false;
}

TEST_F(ViewGlTest, TextLayout) {
    struct Case {
        const char* name;
        std::wstring text;
        vek::Rect rect;
        int flags;
        int lines;   // lines expected with ink, 24 units each from the rectangle's top
        int left[2]; // range of the leftmost ink column
    };
    const auto rect = [](float l, float t, float r, float b) {
        return vek::Rect(vector2(r - l, b - t), vector2(l, t));
    };
    // At font size 24 an ASCII character is 12 units wide. A width of 37 thus holds three, and
    // ABCDEFGH becomes ABC, DEF, GH. MM is 24 wide: centred in 100..300 it starts at 100 + (200 -
    // 24) / 2 = 188, right aligned at 300 - 24 = 276. In the rectangle that is one line high, A
    // and B are drawn and C is not.
    const Case cases[] = {
        {"two lines", L"AB\nCD", rect(20, 100, 620, 300), 1, 2, {20, 30}},
        {"wraps by character", L"ABCDEFGH", rect(20, 100, 20 + 12 * 3 + 1, 300), 1, 3, {20, 30}},
        {"one line high draws two", L"A\nB\nC", rect(20, 100, 620, 124), 1, 2, {20, 30}},
        {"centred, ASCII counts half", L"MM", rect(100, 100, 300, 124), 3, 1, {188 - 2, 188 + 8}},
        {"right aligned", L"MM", rect(100, 100, 300, 124), 2, 1, {276 - 2, 276 + 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Screen shot;
        openWindow([&] {
            auto* app = new kgui::App(0, nullptr);
            app->setFontFile(fontPath());
            app->setFontSize(24);
            requestSingleBuffer();
            try {
                auto* view = new kgui::View("kgui text test", vector2(640, 480), vector2(640, 480), false);
                new Canvas(view, [&](Canvas* w) {
                    glColor4f(1, 1, 0, 1);
                    w->drawText(c.text, c.rect, c.flags);
                });
                app->draw();
                // Has to happen before the App is deleted, while the window's picture can still be
                // read.
                shot = Screen::grab(640, 480);
            } catch (...) {
                delete app;
                throw;
            }
            delete app;
        });
        const Ink ink = inkOf(shot);
        const int top = static_cast<int>(c.rect.top);
        for (int line = 0; line < c.lines; ++line)
            EXPECT_TRUE(anyInk(ink, top + 24 * line + 2, top + 24 * line + 26)) << "line " << line;
        EXPECT_FALSE(anyInk(ink, top + 24 * c.lines + 8, 480)) << "below the last line";
        EXPECT_FALSE(anyInk(ink, 0, top - 2)) << "above the rectangle";
        EXPECT_GE(ink.left, c.left[0]);
        EXPECT_LE(ink.left, c.left[1]);
    }
}

TEST_F(ViewGlTest, ZeroSizedFontDoesNotHangTheLayout) {
    openWindow([&] {
        auto* app = new kgui::App(0, nullptr);
        app->setFontFile(fontPath());
        app->setFontSize(0);
        try {
            auto* view = new kgui::View("kgui text test", vector2(640, 480), vector2(640, 480), false);
            ASSERT_NE(app->getDefaultFont(), nullptr);
            // No character fits a negative width, and lines of height 0 never fill the rectangle.
            new Canvas(view, [](Canvas* w) {
                w->drawText(L"AB\nC", vek::Rect(vector2(-10, 100), vector2(50, 50)), 1);
            });
            // Coming back from this call is the check itself; nothing looks at the picture.
            app->draw();
        } catch (...) {
            delete app;
            throw;
        }
        delete app;
    });
}

} // namespace
