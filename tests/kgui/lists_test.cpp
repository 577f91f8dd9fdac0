/*
 * Tests the list, scroll bar and combo box by sending them mouse events and reading the list
 * events that come back to their parent. Presses and selections are only queued, so a result shows
 * after deliver. Time comes from a fake clock, which makes double clicks repeatable. Many expected
 * numbers follow from the layout: items are 12 units high, and so are the scroll bar's buttons.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "recorder.h"

using namespace kguitest;
using kgui::MouseEvent;
using vek::vector2;

namespace {

class ListTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int c : {32, 33, 34, 35, 36}) parent->listen(c);
        parent->onEvent = [this](kgui::Event* ev) {
            // Events meant for other windows, such as those a combo's inner list sends to the
            // combo, stay out of the record.
            if (ev->target != parent) return;
            if (auto* le = dynamic_cast<kgui::ListEvent*>(ev)) lists.push_back({le->code, le->index});
        };
        setFakeTicks(10000);
    }

    // Queues button down and button up at one point; nothing reacts before deliver.
    void press(float x, float y) {
        headless.events()->post(new MouseEvent(17, nullptr, vector2(x, y), vector2(0, 0), 1));
        headless.events()->post(new MouseEvent(18, nullptr, vector2(x, y), vector2(0, 0), 1));
    }
    void deliver() { headless.events()->dispatch(); }

    kgui::List* makeList(int n, vector2 size = vector2(200, 60)) {
        auto* l = new kgui::List(parent, vector2(10, 10), size, 4);
        for (int i = 0; i < n; ++i) l->addItem(new kgui::ListItem(L"item " + std::to_wstring(i)));
        // Flushes what building the list queued, so a test starts with an empty record.
        deliver();
        lists.clear();
        return l;
    }

    HeadlessApp headless;
    Log log;
    kgui::Window root{0, nullptr, vector2(0, 0), vector2(640, 480), std::wstring()};
    Recorder* parent = new Recorder(log, "parent", &root, vector2(0, 0), vector2(640, 480));
    std::vector<std::pair<int, int>> lists; // (code, index) addressed to the parent
};

using Posts = std::vector<std::pair<int, int>>;

TEST_F(ListTest, LayoutAndScrollSize) {
    kgui::List* l = makeList(10);
    EXPECT_FLOAT_EQ(l->getItemHeight(), 12);
    EXPECT_FLOAT_EQ(l->getScrollSize().x, 200);
    // Ten items of 12 units and 2 more.
    EXPECT_FLOAT_EQ(l->getScrollSize().y, 122);
    // The vertical scroll bar takes 12 of the 200 units.
    EXPECT_FLOAT_EQ(l->getViewSize().x, 188);
    EXPECT_FLOAT_EQ(l->getItem(3)->getPosition().y, 36);
    // The item count stands for no item, here and in findItemAt.
    EXPECT_EQ(l->getIndex(nullptr), 10);
    EXPECT_EQ(l->getItem(10), nullptr);
    // Item 5 (y 70..82 in the list) is below the 60-unit view: not hit.
    EXPECT_EQ(l->findItemAt(vector2(20, 10 + 65)), 10);
    EXPECT_EQ(l->findItemAt(vector2(20, 10 + 40)), 3);
}

TEST_F(ListTest, SelectionAndDoubleClick) {
    kgui::List* l = makeList(4);
    // The middle of rows 0, 1 and 2, with the list starting at y 10.
    const float y0 = 10 + 6, y1 = 10 + 18, y2 = 10 + 30;
    l->selectAt(0);
    l->selectAt(2);
    deliver();
    EXPECT_EQ(lists, (Posts{{33, 0}, {34, 0}, {33, 2}}));
    lists.clear();

    struct Case {
        const char* name;
        float firstY, secondY;
        std::uint32_t gap;
        Posts want;
    };
    // Codes 33, 34 and 35 are selected, deselected and double clicked. A gap of 250 still makes a
    // double click and 300 does not. A slow second press on the same item deselects and selects it
    // again.
    const Case cases[] = {
        {"double click", y1, y1, 250, {{34, 2}, {33, 1}, {35, 1}}},
        {"too slow", y1, y1, 300, {{34, 2}, {33, 1}, {34, 1}, {33, 1}}},
        {"other item", y1, y0, 100, {{34, 2}, {33, 1}, {34, 1}, {33, 0}}},
    };
    std::uint32_t now = 20000;
    for (const Case& c : cases) {
        // Each case starts with item 2 selected, which is why each expectation opens with its
        // deselection.
        l->selectAt(2);
        deliver();
        lists.clear();
        setFakeTicks(now);
        press(20, c.firstY);
        deliver();
        setFakeTicks(now + c.gap);
        press(20, c.secondY);
        deliver();
        EXPECT_EQ(lists, c.want) << c.name;
        lists.clear();
        // Far beyond the double click time, so the last press of one case cannot pair with the
        // first of the next.
        now += 10000;
    }
    // After a double click the next press starts a new window.
    setFakeTicks(now);
    press(20, y2);
    setFakeTicks(now + 100);
    press(20, y2);
    setFakeTicks(now + 200);
    press(20, y2);
    deliver();
    EXPECT_EQ(lists.back(), (std::pair<int, int>{33, 2}));
    EXPECT_EQ(lists[lists.size() - 2], (std::pair<int, int>{34, 2}));
}

TEST_F(ListTest, RemovingTheLastClickedItemForgetsIt) {
    kgui::List* l = makeList(3);
    press(20, 10 + 6);
    deliver();
    EXPECT_EQ(l->getLastClicked(), l->getItem(0));
    l->removeItemAt(0);
    // Checked before any dispatch: the list must let go of the pointer during the removal itself,
    // or it would outlive the item.
    EXPECT_EQ(l->getLastClicked(), nullptr);
    EXPECT_FLOAT_EQ(l->getItem(0)->getPosition().y, 0); // relaid
    press(20, 10 + 6);
    deliver();
    l->clear();
    EXPECT_EQ(l->getLastClicked(), nullptr);
    EXPECT_EQ(l->getItemCount(), 0);
    deliver(); // the closed items are deleted now
    EXPECT_EQ(l->getChildren().size(), 1u); // only the scroll bar
}

TEST_F(ListTest, ScrollBarThumbAndScrolling) {
    auto* host = new kgui::Window(0, parent, vector2(0, 0), vector2(50, 100), L"");
    auto* bar = new kgui::ScrollBar(host, 1, 100);
    bar->setRange(300);
    // Two buttons of 12 leave a track of 76, and 100 units out of a range of 300 take a third of
    // it, about 25.3.
    EXPECT_NEAR(bar->getThumbLength(), 76.0f / 3, 1e-4);
    bar->setValue(1000);
    EXPECT_FLOAT_EQ(bar->getValue(), 300);
    // Dragging the thumb moves the value by motion / track length x range.
    bar->setValue(0);
    headless.events()->post(new MouseEvent(17, nullptr, vector2(6, 20), vector2(0, 0), 1));
    headless.events()->post(new MouseEvent(19, nullptr, vector2(6, 30), vector2(0, 10), 1));
    headless.events()->post(new MouseEvent(18, nullptr, vector2(6, 30), vector2(0, 0), 1));
    // Comes after the release and must be ignored; with its 60 units added, the value would run to
    // the end of the range.
    headless.events()->post(new MouseEvent(19, nullptr, vector2(6, 90), vector2(0, 60), 1));
    deliver();
    EXPECT_FALSE(bar->isDragging());
    // The thumb can travel 76 - 25.3 = 50.7 units, so a motion of 10 gives a value of about 59.2.
    EXPECT_NEAR(bar->getValue(), 10 / (100 - 24 - 76.0f / 3) * 300, 1e-3);
    bar->setRange(0); // no content: a sane, full thumb
    EXPECT_FALSE(std::isnan(bar->getThumb().top));
    EXPECT_FALSE(std::isnan(bar->getThumbLength()));
    EXPECT_FLOAT_EQ(bar->getValue(), 0);
    EXPECT_FLOAT_EQ(bar->getThumbLength(), 76);

    // Content shorter than the list: the offset stays 0 whatever the bar says.
    kgui::List* shortList = makeList(2);
    // Two items need 26 units and the view has 60.
    shortList->getVerticalScrollBar()->setValue(80);
    deliver();
    EXPECT_FLOAT_EQ(shortList->getScrollOffset().y, 0);

    // A long list scrolls its items with the bar's step buttons.
    kgui::List* l = makeList(10);
    kgui::ScrollBar* v = l->getVerticalScrollBar();
    const vector2 inc = v->getIncrementButton()->getGlobalPosition() + vector2(3, 3);
    press(inc.x, inc.y);
    deliver();
    EXPECT_FLOAT_EQ(v->getValue(), 10);
    // The bar's value runs up to the full 122, but only 62 units lie outside the view, so a step
    // of 10 moves the items by about 5.1.
    const float want = -(122.0f - 60.0f) / 122.0f * 10; // ratio x value
    EXPECT_NEAR(l->getScrollOffset().y, want, 1e-4);
    EXPECT_NEAR(l->getItem(0)->getPosition().y, want, 1e-4);
    v->setValue(122);
    deliver();
    EXPECT_FLOAT_EQ(l->getScrollOffset().y, -62);
    EXPECT_NEAR(v->getThumb().bottom, 60 - 12, 1e-3); // at the end: touching the increment button
}

TEST_F(ListTest, ComboOpensSelectsAndCloses) {
    auto* c = new kgui::Combo(parent, vector2(100, 100), vector2(120, 16));
    for (int i = 0; i < 3; ++i) c->addItem(new kgui::ListItem(L"choice " + std::to_wstring(i)));
    deliver();
    kgui::List* l = c->getList();
    EXPECT_TRUE(l->isFloating());
    EXPECT_FALSE(l->isVisible());
    c->setVisible(true);
    EXPECT_FALSE(l->isVisible()); // showing the combo keeps the list closed

    press(105, 105); // the body opens the list
    deliver();
    EXPECT_TRUE(l->isVisible());
    // The list opens below the 16-unit field at y 116, so item 1 spans 128 to 140 and the press
    // lands at 134.
    press(110, 100 + 16 + 12 + 6); // item 1
    deliver();
    EXPECT_FALSE(l->isVisible());
    EXPECT_EQ(c->getText(), L"choice 1");
    // Code 36 is the combo's own report to its parent, with the index of the choice.
    EXPECT_EQ(lists.back(), (std::pair<int, int>{36, 1}));

    const vector2 drop = c->getDropButton()->getGlobalPosition() + vector2(4, 4);
    press(drop.x, drop.y);
    deliver();
    EXPECT_TRUE(l->isVisible());
    press(400, 400); // outside both
    deliver();
    EXPECT_FALSE(l->isVisible());

    // A selection that arrives after the list was cleared is ignored.
    l->selectAt(2);
    // selectAt has only queued its event, so the combo hears of index 2 when no items are left.
    c->clear();
    lists.clear();
    deliver();
    // Item 1 was selected before; clearing drops it, and the late event must not put another in
    // its place.
    EXPECT_EQ(c->getSelectedItem(), nullptr);
    EXPECT_TRUE(std::none_of(lists.begin(), lists.end(), [](auto& p) { return p.first == 36; }));
}

} // namespace
