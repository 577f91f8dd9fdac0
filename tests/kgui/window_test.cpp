/*
 * Exercises a widget tree, its queued events, text helpers and font table without a visible
 * screen. Tests built on the fixture share one headless app, one event log and a 640x480 root, and
 * build small trees under that root. Geometry and tree calls take effect at once, while events
 * wait in a queue until dispatch() delivers them to a recorder that writes to the log. The text
 * test needs no app and calls its helper functions directly.
 */
#include <gtest/gtest.h>

#include "recorder.h"

using namespace kguitest;
using vek::vector2;

namespace {

// Members are built in the order written and destroyed in reverse, so the app exists before the
// root window and outlives it.
class WindowTest : public ::testing::Test {
protected:
    HeadlessApp headless;
    Log log;
    kgui::Window root{0, nullptr, vector2(0, 0), vector2(640, 480), std::wstring()};
};

// The four numbers are edges, not a position and a size: rt is the right edge and b the bottom
// one.
void expectRect(const vek::Rect& r, float l, float t, float rt, float b) {
    EXPECT_FLOAT_EQ(r.left, l);
    EXPECT_FLOAT_EQ(r.top, t);
    EXPECT_FLOAT_EQ(r.right, rt);
    EXPECT_FLOAT_EQ(r.bottom, b);
}

// Positions are relative to the parent, so the child starts at 100 + 50 = 150 on both axes and the
// grandchild at (150 + 10, 150 - 20) = (160, 130).
TEST_F(WindowTest, NestedWindowsAreClippedByTheirAncestors) {
    auto* parent = new kgui::Window(1, &root, vector2(100, 100), vector2(100, 100), L"");
    auto* child = new kgui::Window(2, parent, vector2(50, 50), vector2(100, 100), L"");
    auto* grand = new kgui::Window(3, child, vector2(10, -20), vector2(20, 40), L"");
    auto* outside = new kgui::Window(4, parent, vector2(200, 0), vector2(10, 10), L"");

    EXPECT_FLOAT_EQ(grand->getGlobalPosition().x, 160);
    EXPECT_FLOAT_EQ(grand->getGlobalPosition().y, 130);
    // The way back subtracts the global position: (165 - 160, 140 - 130) = (5, 10).
    const vector2 back = grand->globalToLocal(vector2(165, 140));
    EXPECT_FLOAT_EQ(back.x, 5);
    EXPECT_FLOAT_EQ(back.y, 10);

    // Before clipping the child spans 150 to 250 on both axes; the parent ends at 200 and cuts it
    // there.
    vek::Rect r = child->getGlobalRect();
    child->clipRect(r, child);
    expectRect(r, 150, 150, 200, 200);
    r = grand->getGlobalRect();
    grand->clipRect(r, grand);
    expectRect(r, 160, 150, 180, 170); // cut above by the child, below nothing
    // This window spans 300 to 310 across, wholly right of the parent's edge at 200. An empty
    // overlap becomes all zeros, not a rectangle with crossed edges.
    r = outside->getGlobalRect();
    outside->clipRect(r, outside);
    expectRect(r, 0, 0, 0, 0);

    struct Hit {
        kgui::Window* w;
        vector2 p;
        bool inside;
    };
    // Hits are tested against the clipped rectangle: (170, 140) lies in the grandchild's own 130
    // to 170 span but above the child's top at 150, so it misses.
    const Hit hits[] = {
        {child, {150, 150}, true},  {child, {200, 200}, true}, // edges included
        {child, {199, 201}, false}, {child, {210, 210}, false},
        {grand, {170, 140}, false}, {grand, {170, 160}, true},
        {outside, {305, 105}, false}, {outside, {0, 0}, true}, // all-zero rectangle
    };
    for (const Hit& h : hits)
        EXPECT_EQ(h.w->isInside(h.p), h.inside) << h.w->getID() << " " << h.p.x << "," << h.p.y;

    child->setFloating(true); // floating windows escape their ancestors' clipping
    // The same point missed a moment ago; unclipped, the child reaches 250.
    EXPECT_TRUE(child->isInside(vector2(210, 210)));
    EXPECT_TRUE(outside->getParent()->isInside(vector2(150, 150)));
}

TEST_F(WindowTest, TreeOperations) {
    auto* a = new kgui::Window(0, &root, vector2(0, 0), vector2(10, 10), L"a");
    auto* b = new kgui::Window(5, &root, vector2(0, 0), vector2(10, 10), L"b");
    auto* c = new kgui::Window(6, a, vector2(0, 0), vector2(10, 10), L"c");
    // Window a has the id 0, yet a search for 0 finds nothing, so 0 cannot be used to look a
    // window up.
    EXPECT_EQ(root.findChild(0), nullptr);
    EXPECT_EQ(root.findChild(5), b);
    EXPECT_EQ(root.findChild(6), nullptr); // children only
    EXPECT_TRUE(root.isAncestorOf(c));
    EXPECT_FALSE(b->isAncestorOf(c));
    // Hiding a window hides what is below it, although c's own flag was not touched; the sibling b
    // is unaffected.
    a->setVisible(false);
    EXPECT_FALSE(c->isVisible());
    EXPECT_TRUE(b->isVisible());
    // A new parent also means leaving the old one's list, so a window is in one list at a time.
    c->setParent(b);
    EXPECT_TRUE(a->getChildren().empty());
    EXPECT_EQ(b->getChildren().front(), c);
    c->move(vector2(3, 4));
    EXPECT_FLOAT_EQ(c->getPosition().y, 4);
}

TEST_F(WindowTest, PanelResizeAndDestructionEvents) {
    auto* spy = new Recorder(log, "spy", &root);
    spy->listen(27);
    spy->listen(2);
    spy->listen(1);
    // Flushes what the setup queued, so that the log starts with the panel's own events.
    headless.events()->dispatch();
    log.clear();
    auto* panel = new kgui::Panel(9, &root, vector2(0, 0), vector2(20, 30), L"");
    // Neither -1 is an expected result, so a handler that did not run shows up as a failure.
    float change[2] = {-1, -1};
    spy->onEvent = [&](kgui::Event* ev) {
        if (auto* r = dynamic_cast<kgui::ResizeEvent*>(ev)) {
            change[0] = r->dw;
            change[1] = r->dh;
        }
        if (auto* d = dynamic_cast<kgui::DestructEvent*>(ev)) {
            EXPECT_EQ(d->id, 9);
        }
    };
    // Deleted before any dispatch, the panel still has its earlier events waiting in the queue.
    panel->setSize(vector2(20, 30));
    delete panel;
    headless.events()->dispatch();
    // The panel's creation and resize events are purged with it; its code 2 survives.
    EXPECT_EQ(codesOf(log, "spy"), (std::vector<int>{2}));
    panel = new kgui::Panel(9, &root, vector2(0, 0), vector2(20, 30), L"");
    // The event carries the difference, not the new size: 25 - 20 = 5 across and 30 - 30 = 0 down.
    panel->setSize(vector2(25, 30));
    headless.events()->dispatch();
    EXPECT_EQ(codesOf(log, "spy").back(), 27);
    EXPECT_FLOAT_EQ(change[0], 5);
    EXPECT_FLOAT_EQ(change[1], 0);
    EXPECT_EQ(log.back().source, panel);
    EXPECT_EQ(log.back().target, &root);
}

TEST(TextTest, Utf8ConversionAndDisplayArea) {
    EXPECT_EQ(kgui::toWideString("abc"), L"abc");
    EXPECT_EQ(kgui::toWideString("\xE8\xA8\xAD\xE5\xAE\x9A"), L"\u8A2D\u5B9A");
    // One wchar_t holds the whole code point, which needs a wchar_t wider than 16 bits.
    EXPECT_EQ(kgui::toWideString("\xF0\x9F\x98\x80"), std::wstring(1, static_cast<wchar_t>(0x1F600)));
    // A cut sequence, an impossible byte, an overlong form and a surrogate. One bad sequence
    // empties the whole result, even the valid "a" before it.
    for (const char* bad : {"a\xE8\xA8", "\xFF", "\xC0\xAF", "\xED\xA0\x80"})
        EXPECT_EQ(kgui::toWideString(bad), L"") << bad;

    struct Area {
        float w, h, aw, ah;
    };
    // 1280x720 narrows to 720 * 4 / 3 = 960, but 1920x1080 keeps its full width, so this is no
    // general 4:3 rule.
    for (const Area& a : {Area{1280, 720, 960, 720}, Area{1024, 768, 1024, 768},
                          Area{1920, 1080, 1920, 1080}, Area{0, 0, 0, 0}}) {
        const vector2 r = kgui::getDisplayArea(vector2(a.w, a.h));
        EXPECT_FLOAT_EQ(r.x, a.aw);
        EXPECT_FLOAT_EQ(r.y, a.ah);
    }
}

TEST_F(WindowTest, FontLoadingAndWidthEstimate) {
    kgui::App* app = headless.app;
    EXPECT_FALSE(app->loadFont("/nonexistent/font.ttf", 12));
    EXPECT_EQ(app->getDefaultFont(), nullptr);
    ASSERT_TRUE(app->loadFont(fontPath(), 12));
    ASSERT_TRUE(app->loadFont(fontPath(), 12)); // loaded once
    EXPECT_EQ(app->fonts.size(), 1u);
    kgui::Font* f = app->getDefaultFont();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->size, 12);
    EXPECT_EQ(app->getFont(fontPath(), 12), f);
    // Path and size together form the key; another size is not substituted.
    EXPECT_EQ(app->getFont(fontPath(), 20), nullptr);
    // An ASCII letter counts half the font size, so 2 * 6 = 12.
    EXPECT_FLOAT_EQ(f->getTextWidth(L"OK"), 12);
    // The widest line counts: two full-width characters and a letter give 12 + 12 + 6 = 30,
    // against 12 for "ab".
    EXPECT_FLOAT_EQ(f->getTextWidth(L"ab\n\u8A2D\u5B9Ax"), 30);
    // The final newline opens a third line, 3 * 12 = 36; no text at all still counts as one line.
    EXPECT_FLOAT_EQ(f->getTextHeight(L"a\nb\n"), 36);
    EXPECT_FLOAT_EQ(f->getTextHeight(nullptr, 0), 12);
}

// Unloading, loading again, and the windows that used an unloaded font.
TEST_F(WindowTest, FontTableStaysConsistent) {
    kgui::App* app = headless.app;
    ASSERT_TRUE(app->loadFont(fontPath(), 12));
    ASSERT_TRUE(app->loadFont(fontPath(), 20));
    kgui::Font* small = app->getFont(fontPath(), 12);
    kgui::Font* big = app->getFont(fontPath(), 20);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->size, 20);
    // The first font loaded stays the default when a second one arrives.
    EXPECT_EQ(app->getDefaultFont(), small);
    auto* w = new kgui::Window(0, &root, vector2(0, 0), vector2(1, 1), L"");
    auto* child = new kgui::Window(0, w, vector2(0, 0), vector2(1, 1), L"");
    EXPECT_EQ(w->getFont(), small); // windows take the default font
    child->setFont(big);
    // Unloading goes by path alone, so both sizes leave the table, and windows using either one,
    // by default or by setFont, must end up with null.
    app->unloadFont(fontPath());
    EXPECT_TRUE(app->fonts.empty());
    EXPECT_EQ(app->getDefaultFont(), nullptr);
    EXPECT_EQ(w->getFont(), nullptr);
    EXPECT_EQ(child->getFont(), nullptr);
    EXPECT_EQ(app->getFont(fontPath(), 12), nullptr);
    ASSERT_TRUE(app->loadFont(fontPath(), 12));
    ASSERT_NE(app->getFont(fontPath(), 12), nullptr);
    // With the table emptied, the next font loaded becomes the default again.
    EXPECT_EQ(app->getDefaultFont(), app->getFont(fontPath(), 12));
    app->unloadFont("/unknown.ttf"); // nothing
    EXPECT_EQ(app->fonts.size(), 1u);
}

} // namespace
