/*
 * Drives buttons, edit fields, tooltips, lists and dialogs with made-up mouse and keyboard events,
 * without a display. Events are only queued until deliver() or the application's update() runs
 * them, after which a test reads the widget's state or the log. A recorder called parent contains
 * most of the widgets and listens for their codes, and posted() picks out those addressed to it.
 * In these tests mouse code 17 acts as a press, 18 as a release and 19 as a motion. Many tests
 * reuse one parent for several cases, so each case removes its widgets before the next.
 */
#include <gtest/gtest.h>

#include "recorder.h"

using namespace kguitest;
using kgui::MouseEvent;
using vek::vector2;

namespace {

// Posts reach `parent`; its log lists the widget codes addressed to it.
class WidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int c : {3, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 41, 43}) parent->listen(c);
        // Flushes what building root and parent has queued, so that every test starts with an
        // empty log.
        deliver();
        log.clear();
    }

    // Positions are in root coordinates, not relative to a widget.
    void mouse(int code, float x, float y, int buttons = 1, float dx = 0, float dy = 0) {
        headless.events()->post(new MouseEvent(code, nullptr, vector2(x, y), vector2(dx, dy), buttons));
    }
    void key(int sym, int unicode) {
        headless.events()->post(new kgui::KeyboardEvent(21, nullptr, sym, unicode));
    }
    void deliver() { headless.events()->dispatch(); }
    // Codes addressed to the parent, in delivery order.
    std::vector<int> posted() const {
        std::vector<int> out;
        // The target check matters: parent may also hear events that are addressed to other
        // windows.
        for (const Seen& s : log)
            if (s.who == "parent" && s.target == parent) out.push_back(s.code);
        return out;
    }

    // Members are built in this order and destroyed in reverse. The App therefore exists before
    // any window and goes last, and the log, which recorders hold by reference, outlives root.
    HeadlessApp headless;
    Log log;
    kgui::Window root{0, nullptr, vector2(0, 0), vector2(640, 480), std::wstring()};
    Recorder* parent = new Recorder(log, "parent", &root, vector2(0, 0), vector2(640, 480));
};

TEST_F(WidgetTest, ButtonClicks) {
    struct Step {
        int code;
        float x, y;
        int buttons;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<int> want;
        int finalState;
    };
    // The button covers 10..50 by 10..30, so (15, 15) is inside and (80, 80) outside. The press
    // posts 28 and a release that completes the click posts 29. Leaving before the release cancels
    // the 29, and a press with button mask 4, or one that starts outside, posts nothing even if
    // the release is inside.
    const std::vector<Case> cases = {
        {"click", {{17, 15, 15, 1}, {18, 15, 15, 1}}, {28, 29}, 0},
        {"release outside", {{17, 15, 15, 1}, {19, 80, 80, 1}, {18, 80, 80, 1}}, {28}, 0},
        {"right press", {{17, 15, 15, 4}, {18, 15, 15, 4}}, {}, 0},
        {"press outside", {{17, 90, 90, 1}, {18, 15, 15, 1}}, {}, 0},
        {"held", {{17, 15, 15, 1}, {19, 20, 20, 1}}, {28}, 1},
    };
    for (const Case& c : cases) {
        auto* b = new kgui::Button(1, parent, vector2(10, 10), vector2(40, 20), L"B");
        // Drops the events caused by creating the button, so only the steps are compared.
        deliver();
        log.clear();
        for (const Step& s : c.steps) mouse(s.code, s.x, s.y, s.buttons);
        deliver();
        EXPECT_EQ(posted(), c.want) << c.name;
        EXPECT_EQ(b->getState(), c.finalState) << c.name;
        // Otherwise the next case's press would hit this button as well.
        delete b;
    }
}

TEST_F(WidgetTest, ButtonIgnoresPressesAPanelTook) {
    auto* p = new PanelRecorder(log, "panel", parent, vector2(0, 0), vector2(100, 100));
    p->take = true;
    p->listen(17);
    auto* b = new kgui::Button(1, parent, vector2(10, 10), vector2(40, 20), L"B");
    // The point lies in both the panel and the button. The panel's handler returns true, and that
    // alone must keep the button at state 0 with nothing posted.
    mouse(17, 15, 15);
    deliver();
    EXPECT_EQ(b->getState(), 0);
    EXPECT_TRUE(posted().empty());
}

TEST_F(WidgetTest, ToggleSwitchesOnRelease) {
    auto* t = new kgui::ToggleButton(2, parent, vector2(10, 10), vector2(40, 20), L"T");
    t->setState(1); // initial state: no event
    t->setState(0);
    deliver();
    EXPECT_TRUE(posted().empty());
    mouse(17, 15, 15);
    deliver();
    EXPECT_TRUE(posted().empty());
    EXPECT_EQ(t->getState(), 0);
    // The first release completes the press above and switches to 1, posting 28. The second click
    // switches back to 0 and posts 29. The third press is followed by a motion outside, so its
    // release changes nothing.
    mouse(18, 15, 15);
    mouse(17, 15, 15);
    mouse(18, 15, 15);
    mouse(17, 15, 15);
    mouse(19, 90, 90);
    mouse(18, 15, 15); // disarmed by leaving
    deliver();
    EXPECT_EQ(posted(), (std::vector<int>{28, 29}));
    EXPECT_EQ(t->getState(), 0);
}

TEST_F(WidgetTest, AutoSizedButton) {
    ASSERT_TRUE(headless.app->loadFont(fontPath(), 12));
    auto* b = new kgui::Button(0, parent, vector2(0, 0), vector2(0, 0), L"OK");
    // With a size of (0, 0) the button measures its caption: two characters of 6 units plus 2 give
    // a width of 14, and the font size of 12 plus 2 gives the height.
    EXPECT_FLOAT_EQ(b->getSize().x, 14);
    EXPECT_FLOAT_EQ(b->getSize().y, 14);
}

TEST_F(WidgetTest, EditTyping) {
    ASSERT_TRUE(headless.app->loadFont(fontPath(), 12));
    auto* e = new kgui::Edit(3, parent, vector2(10, 10), vector2(200, 20), L"");
    std::vector<std::wstring> texts;
    parent->onEvent = [&](kgui::Event* ev) {
        if (auto* ee = dynamic_cast<kgui::EditEvent*>(ev)) texts.push_back(ee->text);
    };
    key('a', 'a'); // not focused yet
    mouse(17, 50, 15);
    for (char c : std::string("abc")) key(c, c);
    key(8, 8);                           // backspace
    key(160, 0x8A2D);         // a Japanese character: ignored
    // Moves the cursor left from 2 to 1 in "ab", so the delete that follows removes the b.
    key(276, 0);
    key(127, 127);                       // delete in the middle: no event
    key(13, 13);
    deliver();
    EXPECT_EQ(e->getText(), L"a");
    // The three letters and the backspace post 30 each, and key 13 posts 31. The text of that last
    // event, "a", is the only one that shows the silent delete.
    EXPECT_EQ(posted(), (std::vector<int>{30, 30, 30, 30, 31}));
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"a", L"ab", L"abc", L"ab", L"a"}));

    struct Case {
        const char* name;
        int sym, unicode, cursor;
        bool handled;
    };
    e->setText(L"xyz");
    const Case keys[] = {{"backspace at 0", 8, 8, 0, false},
                         {"delete at end", 127, 127, 3, false},
                         {"left at 0", 276, 0, 0, false},
                         {"right at end", 275, 0, 3, false},
                         {"control char", 'q', 17, 1, false}};
    for (const Case& c : keys) {
        e->setCursor(c.cursor);
        // The event goes straight to the widget instead of the queue, because the test needs the
        // return value. It can live on the stack for the same reason.
        kgui::KeyboardEvent ev(21, nullptr, c.sym, c.unicode);
        EXPECT_EQ(e->handleEvent(&ev), c.handled) << c.name;
        EXPECT_EQ(e->getText(), L"xyz") << c.name;
    }

    // Presses place the cursor: each ASCII character is 6 wide at 12 points.
    const float xs[][2] = {{10 + 2, 0}, {10 + 6, 0}, {10 + 7, 1}, {10 + 100, 3}};
    // The field begins at x = 10. An offset of 6 still gives cursor 0 and 7 gives 1, while an
    // offset of 100 is far past the text and stops at its length, 3.
    for (const auto& x : xs) {
        mouse(17, x[0], 15);
        deliver();
        EXPECT_EQ(e->getCursor(), static_cast<int>(x[1])) << x[0];
    }
    mouse(17, 300, 300); // elsewhere: unfocused
    deliver();
    EXPECT_FALSE(e->isFocused());
    // Focus is restored so that the key is refused for the read-only state and not for a missing
    // focus.
    e->focus();
    e->setReadOnly(true);
    kgui::KeyboardEvent ro(21, nullptr, 'k', 'k');
    EXPECT_FALSE(e->handleEvent(&ro));
    EXPECT_EQ(e->getText(), L"xyz");
}

TEST_F(WidgetTest, ToolTipShowsAfterThePointerRests) {
    // The clock is fixed before the tip exists, so the delay can be stepped through exactly.
    setFakeTicks(5000);
    auto* host = new kgui::Window(0, parent, vector2(100, 100), vector2(50, 50), L"");
    auto* tip = new kgui::ToolTip(L"tip", host);
    EXPECT_TRUE(tip->isFloating());
    EXPECT_FLOAT_EQ(tip->getDepth(), 2.0f);
    mouse(19, 300, 300); // outside the host
    // Unlike deliver(), update() also runs the timers.
    headless.app->update();
    EXPECT_FALSE(tip->getTimer().isRunning());
    mouse(19, 120, 130);
    headless.app->update();
    // The host is at (100, 100), so the pointer is at (20, 30) inside it, and the tip goes 15
    // units below that. The position is set at once, while the tip is still hidden.
    EXPECT_FLOAT_EQ(tip->getPosition().x, 20);
    EXPECT_FLOAT_EQ(tip->getPosition().y, 45);
    // The delay is 300 ticks from the motion at 5000: one tick short keeps the tip hidden, and
    // 5300 shows it.
    setFakeTicks(5299);
    headless.app->update();
    EXPECT_FALSE(tip->isVisible());
    setFakeTicks(5300);
    headless.app->update(); // the timer posts, the same update delivers
    EXPECT_TRUE(tip->isVisible());
    mouse(17, 120, 130);
    headless.app->update();
    EXPECT_FALSE(tip->isVisible());
    mouse(19, 121, 131); // restarts the delay; deleting the tip stops its timer
    headless.app->update();
    EXPECT_TRUE(tip->getTimer().isRunning());
    delete tip;
    // The delay restarted at 5300 would end at 5600, so a timer still running at 6000 would fire
    // for a deleted tip.
    setFakeTicks(6000);
    headless.app->update();
}

TEST_F(WidgetTest, ToolTipStaysInsideTheRootWindow) {
    auto* host = new kgui::Window(0, parent, vector2(500, 400), vector2(140, 80), L"");
    auto* tip = new kgui::ToolTip(L"tip", host);
    tip->setSize(vector2(120, 30));
    struct Case {
        vector2 pointer, at; // at: the tip's global position
    } cases[] = {
        {{510, 410}, {510, 425}}, // room below and right: 15 below the pointer
        {{630, 410}, {520, 425}}, // at the right edge: moved left
        {{510, 470}, {510, 440}}, // at the bottom: above the pointer
        {{639, 479}, {520, 449}},
    };
    // The root is 640x480 and the tip 120x30. Its x is therefore at most 640 - 120 = 520. For a
    // pointer at y = 470 the tip would reach 470 + 15 + 30 = 515, so it moves above, to 470 - 30 =
    // 440. No delay is needed, since the position follows each motion.
    for (const Case& c : cases) {
        mouse(19, c.pointer.x, c.pointer.y);
        headless.app->update();
        const vector2 at = host->localToGlobal(tip->getPosition());
        EXPECT_FLOAT_EQ(at.x, c.at.x) << c.pointer.x << "," << c.pointer.y;
        EXPECT_FLOAT_EQ(at.y, c.at.y) << c.pointer.x << "," << c.pointer.y;
    }
    delete tip;
}

TEST_F(WidgetTest, DialogMovesAndResizes) {
    auto* d = new kgui::Dialog(7, parent, vector2(100, 100), vector2(200, 150), L"D", 1 | 4 | 8 | 16);
    // The title buttons sit 20 units apart, counted from the right edge of the 200-wide dialog.
    EXPECT_FLOAT_EQ(d->getCloseButton()->getPosition().x, 180);
    EXPECT_FLOAT_EQ(d->getMaximizeButton()->getPosition().x, 160);
    EXPECT_FLOAT_EQ(d->getMinimizeButton()->getPosition().x, 140);

    struct Case {
        const char* name;
        vector2 press, motion;
        vector2 pos, size;
    };
    // Presses 2 units inside a border resize, and one in the title moves. The right edge ignores
    // vertical motion: 200 + 25 = 225 with the height unchanged. At the bottom left, -20 moves x
    // to 80 and widens to 220. The smallest size is 120x25. In the last case x moves the full 150
    // while the width stops at 120.
    const Case cases[] = {
        {"title drag", {101, 101}, {30, 40}, {130, 140}, {200, 150}},
        {"right edge", {298, 150}, {25, 10}, {100, 100}, {225, 150}},
        {"bottom-left edge", {102, 248}, {-20, 30}, {80, 100}, {220, 180}},
        {"clamped", {298, 248}, {-500, -500}, {100, 100}, {120, 25}},
        {"left edge beyond the minimum", {102, 150}, {150, 0}, {250, 100}, {120, 150}},
    };
    for (const Case& c : cases) {
        d->setPosition(vector2(100, 100));
        d->setSize(vector2(200, 150));
        mouse(17, c.press.x, c.press.y);
        // The pointer may end far outside the dialog, at (-202, -252) in the clamped case, and the
        // resize must still follow it.
        mouse(19, c.press.x + c.motion.x, c.press.y + c.motion.y, 1, c.motion.x, c.motion.y);
        // Released at (0, 0), outside the dialog, which must end the move or resize all the same.
        mouse(18, 0, 0);
        deliver();
        EXPECT_FLOAT_EQ(d->getPosition().x, c.pos.x) << c.name;
        EXPECT_FLOAT_EQ(d->getPosition().y, c.pos.y) << c.name;
        EXPECT_FLOAT_EQ(d->getSize().x, c.size.x) << c.name;
        EXPECT_FLOAT_EQ(d->getSize().y, c.size.y) << c.name;
        EXPECT_FALSE(d->isMoving());
        EXPECT_EQ(d->getResizeEdges(), 0);
    }
    // Title buttons follow the right edge.
    d->setSize(vector2(300, 150));
    EXPECT_FLOAT_EQ(d->getCloseButton()->getPosition().x, 280);
    // Takes the width of the 640-wide parent. Minimising then leaves a height of 25, the same as
    // the smallest height when resizing.
    d->onMaximize();
    EXPECT_FLOAT_EQ(d->getSize().x, 640);
    EXPECT_FLOAT_EQ(d->getPosition().x, 0);
    d->onMinimize();
    EXPECT_FLOAT_EQ(d->getSize().y, 25);
}

TEST_F(WidgetTest, DialogIgnoresPressesAPanelTookAndRaisesOnPress) {
    auto* a = new kgui::Dialog(0, parent, vector2(0, 0), vector2(200, 150), L"A", 1);
    auto* b = new kgui::Dialog(0, parent, vector2(50, 50), vector2(200, 150), L"B", 1);
    deliver();
    // Both contain the point; a listens first, takes it and is raised; b sees a
    // panel's take and is not raised.
    mouse(17, 60, 60);
    mouse(18, 60, 60);
    deliver();
    // Raising moves a child to the end of the list, so back() is the topmost dialog.
    EXPECT_EQ(parent->getChildren().back(), a);
    mouse(17, 240, 190); // only b
    mouse(18, 240, 190);
    deliver();
    EXPECT_EQ(parent->getChildren().back(), b);
    mouse(17, 10, 10); // a's title bar
    deliver();
    EXPECT_EQ(parent->getChildren().back(), a);
    // The last press has had no release yet, so a is still being moved.
    EXPECT_TRUE(a->isMoving());
    EXPECT_FALSE(b->isMoving());
}

// The first press on a new dialog reaches its button, edit field or list,
// and raises the dialog.
TEST_F(WidgetTest, FirstPressOnANewDialogReachesTheChildUnderThePointer) {
    ASSERT_TRUE(headless.app->loadFont(fontPath(), 12));
    // A new dialog is made for each target, because only the first press on it is of interest.
    for (const std::string what : {"button", "edit", "list", "title button"}) {
        auto* older = new kgui::Window(0, parent, vector2(0, 0), vector2(10, 10), L"");
        auto* d = new kgui::Dialog(0, parent, vector2(50, 50), vector2(200, 200), L"D", 1 | 4);
        auto* b = new kgui::Button(9, d, vector2(10, 30), vector2(40, 20), L"B");
        auto* e = new kgui::Edit(3, d, vector2(10, 60), vector2(100, 20), L"");
        auto* l = new kgui::List(d, vector2(10, 90), vector2(100, 60), 4);
        l->addItem(new kgui::ListItem(L"one"));
        l->addItem(new kgui::ListItem(L"two"));
        parent->raiseChild(older);   // drawn above; d is not raised
        const vector2 at = (what == "button"  ? b->getGlobalPosition()
                            : what == "edit"  ? e->getGlobalPosition()
                            : what == "list"  ? l->getGlobalPosition()
                                              : d->getCloseButton()->getGlobalPosition()) +
                           vector2(5, 5);
        deliver();
        log.clear();
        mouse(17, at.x, at.y);
        deliver();
        if (what == "button") {
            EXPECT_EQ(b->getState(), 1);
        } else if (what == "edit") {
            EXPECT_TRUE(e->isFocused());
        } else if (what == "list") {
            // The press is 5 units below the list's top and so falls on the first item.
            EXPECT_EQ(l->getSelectedIndex(0), 0);
        }
        EXPECT_EQ(parent->getChildren().back(), d) << what;   // raised
        mouse(18, at.x, at.y);
        deliver();
        // Releasing on the close button posts 41 and the application then deletes d, so this
        // branch must skip the delete below.
        if (what == "title button") {
            EXPECT_EQ(posted(), (std::vector<int>{41}));
            delete older;
            continue;
        }
        // A press that lands on a child must not start dragging the dialog.
        EXPECT_FALSE(d->isMoving()) << what;
        delete d;
        delete older;
    }
}

// A release that a nested panel takes still ends moving and resizing.
TEST_F(WidgetTest, EveryReleaseEndsMovingAndResizing) {
    // The first press is in the title and starts a move; the second is on the right edge and
    // starts a resize.
    for (const vector2 press : {vector2(101, 101), vector2(298, 150)}) {
        auto* d = new kgui::Dialog(0, parent, vector2(100, 100), vector2(200, 150), L"D", 1);
        auto* inner = new PanelRecorder(log, "inner", d, vector2(0, 0), vector2(200, 150));
        inner->take = true;
        inner->listen(18);
        d->bringToFront(); // the nested panel now hears events before the dialog
        deliver();
        mouse(17, press.x, press.y);
        mouse(18, press.x, press.y);
        // If the release had been missed, this motion would move x to 130 or widen the dialog to
        // 230.
        mouse(19, press.x + 30, press.y + 30, 0, 30, 30);
        deliver();
        EXPECT_FALSE(d->isMoving());
        EXPECT_EQ(d->getResizeEdges(), 0);
        EXPECT_FLOAT_EQ(d->getPosition().x, 100);
        EXPECT_FLOAT_EQ(d->getSize().x, 200);
        delete d;
    }
}

TEST_F(WidgetTest, DialogAnswersAndClosing) {
    Recorder::destroyed() = 0;
    struct Case {
        const char* name;
        int button; // 0 OK, 1 Cancel, 2 close
        std::vector<int> want;
        int answer;
    };
    // OK and Cancel post 43 with the answer and then 41. The close button posts only 41, so answer
    // keeps its initial -1.
    const Case cases[] = {
        {"ok", 0, {43, 41}, 1}, {"cancel", 1, {43, 41}, 0}, {"close button", 2, {41}, -1}};
    for (const Case& c : cases) {
        log.clear();
        int answer = -1;
        std::vector<int> order;
        parent->onEvent = [&](kgui::Event* ev) {
            if (auto* de = dynamic_cast<kgui::DialogEvent*>(ev)) answer = de->answer;
        };
        auto* d = new kgui::ConfirmDialog(5, L"Q", L"Sure?", parent, vector2(100, 100), vector2(250, 170));
        // Sits under root, not parent, so it survives the dialog and does not count among parent's
        // children.
        auto* spy = new Recorder(log, "spy", &root);
        spy->listen(3);
        deliver();
        kgui::Button* b = c.button == 0 ? d->getOkButton()
                          : c.button == 1 ? d->getCancelButton()
                                          : d->getCloseButton();
        const vector2 at = b->getGlobalPosition() + vector2(5, 5);
        mouse(17, at.x, at.y);
        mouse(18, at.x, at.y);
        // This one dispatch also handles what the click sets off, down to the removal of the
        // dialog.
        deliver();
        std::vector<int> seen;
        // Leaves out the button codes below 41. By now d is gone, so s.source may only be compared
        // with it, never dereferenced.
        for (const Seen& s : log)
            if ((s.who == "parent" && s.target == parent && s.code >= 41) ||
                (s.who == "spy" && s.code == 3 && s.source == d))
                seen.push_back(s.code);
        std::vector<int> want = c.want;
        // Code 3 from the dialog must come last, after parent has heard the 41.
        want.push_back(3);
        EXPECT_EQ(seen, want) << c.name;
        EXPECT_EQ(answer, c.answer) << c.name;
        EXPECT_EQ(parent->getChildren().size(), 0u) << c.name; // deleted by the application
        delete spy;
    }
}

TEST_F(WidgetTest, MessageDialogOkCloses) {
    auto* d = new kgui::MessageDialog(vector2(200, 100), L"Note", L"Done", parent, vector2(10, 10));
    const vector2 at = d->getOkButton()->getGlobalPosition() + vector2(5, 5);
    EXPECT_FLOAT_EQ(at.x, 10 + 145 + 5);
    mouse(17, at.x, at.y);
    mouse(18, at.x, at.y);
    deliver();
    EXPECT_EQ(posted(), (std::vector<int>{41}));
    // The application has deleted the dialog, so the test must not.
    EXPECT_TRUE(parent->getChildren().empty());
}

} // namespace
