/*
 * Exercises keyboard-style navigation between buttons and list items on a small window tree
 * without a display loop. Each test builds a Tree, places widgets at known positions, and then
 * either feeds input words through frame() or calls the selecter directly. The checks follow three
 * things together: which window holds the navigation, which targets were collected, and which one
 * is current. Events for opened and closed dialogs are built by hand and passed to handleEvent().
 */
#include <gtest/gtest.h>

#include <memory>

#include "game/frame/screens/selecter.h"
#include "kgui/button.h"
#include "kgui/event.h"
#include "kgui/scroll.h"

namespace {

using kgui::Window;
using strivalon::Selecter;

vek::vector2 v(float x, float y) { return vek::vector2(x, y); }

// The root is declared first because the selecter and the panel are constructed with it. The input
// source is shared by the whole class and captures this object, so one Tree should live at a time.
struct Tree {
    std::unique_ptr<Window> root{new Window(0, nullptr, v(0, 0), v(640, 480), L"")};
    Selecter* selecter = new Selecter(root.get());
    kgui::Panel* panel = new kgui::Panel(0, root.get(), v(0, 0), v(640, 480), L"");
    uint16_t word = 0;

    Tree() {
        // The lambda reads `word` when it is called, so frame() need only store the new value
        // before update().
        Selecter::inputSource() = [this] { return word; };
    }
    // Runs before the members are destroyed, so no callback to a dead Tree stays behind.
    ~Tree() { Selecter::inputSource() = nullptr; }
    kgui::Button* button(Window* parent, float x, float y) {
        return new kgui::Button(0, parent, v(x, y), v(80, 20), L"b");
    }
    // One frame with the input word `w`.
    void frame(uint16_t w) {
        word = w;
        selecter->update();
    }
};

TEST(SelecterTest, ColumnWrapsAndMovesByDistance) {
    Tree t;
    kgui::Button* top = t.button(t.panel, 100, 100);
    kgui::Button* middle = t.button(t.panel, 100, 200);
    kgui::Button* bottom = t.button(t.panel, 100, 300);
    t.frame(0);
    EXPECT_EQ(t.selecter->getFocusRoot(), t.panel);
    EXPECT_EQ(t.selecter->getTargets().size(), 3u);
    EXPECT_EQ(t.selecter->getCurrent(), top);

    t.frame(0x01);  // up on the top button: the bottom one
    EXPECT_EQ(t.selecter->getCurrent(), bottom);
    t.frame(0x01);  // held: nothing more
    EXPECT_EQ(t.selecter->getCurrent(), bottom);
    // A frame with no bits set releases the key. Without it the next word would count as held and
    // move nothing.
    t.frame(0);
    t.frame(0x02);  // down on the bottom: the top
    EXPECT_EQ(t.selecter->getCurrent(), top);
    t.frame(0);
    t.frame(0x02);
    EXPECT_EQ(t.selecter->getCurrent(), middle);
    t.frame(0);
    t.frame(0x08);  // nothing to the right: the first by x
    EXPECT_EQ(t.selecter->getCurrent(), top);
}

// The 150 is the sum of the offsets: aside is |140 - 190| + |160 - 260| = 50 + 100 away. By
// straight-line length it would be about 112 and there would be no tie.
TEST(SelecterTest, EqualDistancesGoToTheNearestInSortOrder) {
    Tree t;
    // Centres: straight (140, 110) and aside (190, 160) are both 150 from (140, 260).
    kgui::Button* straight = t.button(t.panel, 100, 100);
    kgui::Button* aside = t.button(t.panel, 150, 150);
    kgui::Button* start = t.button(t.panel, 100, 250);
    t.selecter->rebuildTargets();
    t.selecter->setCurrent(start);
    t.selecter->moveUp();
    EXPECT_EQ(t.selecter->getCurrent(), aside);
    t.selecter->moveLeft();  // (140, 110) is nearer than (140, 260)
    EXPECT_EQ(t.selecter->getCurrent(), straight);
}

TEST(SelecterTest, DialogTakesTheNavigationAndGivesItBack) {
    Tree t;
    kgui::Button* first = t.button(t.panel, 100, 100);
    t.button(t.panel, 100, 200);
    kgui::Panel* hidden = new kgui::Panel(0, t.panel, v(0, 0), v(10, 10), L"");
    t.button(hidden, 0, 0);
    hidden->setVisible(false);
    t.frame(0);
    EXPECT_EQ(t.selecter->getFocusRoot(), t.panel);  // a hidden panel takes nothing
    EXPECT_EQ(t.selecter->getCurrent(), first);

    kgui::Panel* dialog = new kgui::Panel(0, t.panel, v(200, 100), v(300, 200), L"");
    kgui::Button* ok = t.button(dialog, 20, 20);
    kgui::List* list = new kgui::List(dialog, v(20, 60), v(200, 100), 0);
    list->addItem(new kgui::ListItem(L"one"));
    list->addItem(new kgui::ListItem(L"two"));
    kgui::Event created(kgui::EV_CREATED, dialog, nullptr);
    EXPECT_TRUE(t.selecter->handleEvent(&created));
    t.frame(0);
    EXPECT_EQ(t.selecter->getFocusRoot(), dialog);
    // The OK button and the two list items count; the list itself does not.
    ASSERT_EQ(t.selecter->getTargets().size(), 3u);
    EXPECT_EQ(t.selecter->getTargets()[1], list->getItem(0));
    EXPECT_EQ(t.selecter->getCurrent(), ok);
    t.frame(0x02);
    EXPECT_EQ(t.selecter->getCurrent(), list->getItem(0));

    dialog->close();  // detaches; the close event follows
    kgui::Event closed(kgui::EV_CLOSE, dialog, dialog);
    EXPECT_TRUE(t.selecter->handleEvent(&closed));
    // The close event alone restores the panel and its earlier current button; no frame runs in
    // between.
    EXPECT_EQ(t.selecter->getFocusRoot(), t.panel);
    EXPECT_EQ(t.selecter->getCurrent(), first);
    EXPECT_EQ(t.selecter->getTargets().size(), 2u);
    // The closed event points at the dialog, so the dialog is freed after that event has been
    // handled.
    delete dialog;
    t.frame(0);
    t.frame(0x02);
    EXPECT_NE(t.selecter->getCurrent(), first);
}

TEST(SelecterTest, WindowsDeletedWithoutCloseLeaveNoTarget) {
    Tree t;
    kgui::Button* a = t.button(t.panel, 100, 100);
    t.button(t.panel, 100, 200);
    t.frame(0);
    ASSERT_EQ(t.selecter->getCurrent(), a);
    delete t.panel;  // no close event
    t.panel = nullptr;
    // A press right after the deletion must drop the freed button rather than move from it.
    t.frame(0x02);
    EXPECT_EQ(t.selecter->getCurrent(), nullptr);
    EXPECT_TRUE(t.selecter->getTargets().empty());
}

} // namespace
