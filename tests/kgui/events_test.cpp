/*
 * Exercises the event manager of the GUI: queueing, delivery order, focus, timers, SDL translation
 * and the lifetime of windows. Recorder windows subscribe to numeric event codes and write what
 * they receive to a shared log. Posting only queues an event; dispatch, or the application's
 * update, delivers it, so tests act first, dispatch, then compare the log. Several tests change or
 * delete windows from inside a handler, because the listener walk has to survive that.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <stdexcept>

#include "recorder.h"

using namespace kguitest;
using kgui::Event;
using vek::vector2;

namespace {

class EventsTest : public ::testing::Test {
protected:
    HeadlessApp headless;
    Log log;
    // Declared last and so destroyed first: root deletes the windows still under it while the log
    // and the application exist.
    kgui::Window root{0, nullptr, vector2(0, 0), vector2(640, 480), std::wstring()};

    // The event is handed over to the queue; nothing here deletes it.
    void post(int code, kgui::Window* source = nullptr, kgui::Window* target = nullptr) {
        headless.events()->post(new Event(code, source, target));
    }
    void dispatch() { headless.events()->dispatch(); }
};

TEST_F(EventsTest, RaisedWindowsMoveToTheFrontChildrenFirst) {
    auto* a = new Recorder(log, "a", &root);
    auto* a1 = new Recorder(log, "a1", a);
    auto* a2 = new Recorder(log, "a2", a);
    auto* b = new Recorder(log, "b", &root);
    for (Recorder* r : {a, a1, a2, b}) r->listen(7);
    b->listen(8);
    b->listen(7); // subscribing twice adds nothing

    // Raised inside delivery: the current event keeps the old order.
    b->onEvent = [a](Event* ev) {
        // Runs while b, the last listener, handles the event, so a new order can show only from
        // the next event on.
        if (ev->code == 7) a->bringToFront();
    };
    post(7);
    post(7);
    post(8);
    dispatch();

    const std::vector<std::string> seven = whoSaw(log, 7);
    // Four listeners times two events. This has to hold before the slices below are taken, which
    // would run past the end of a shorter list.
    ASSERT_EQ(seven.size(), 8u);
    EXPECT_EQ(std::vector<std::string>(seven.begin(), seven.begin() + 4),
              (std::vector<std::string>{"a", "a1", "a2", "b"}));
    // A raised subtree goes in front with the last child first and the parent after its children:
    // a2, a1, a.
    EXPECT_EQ(std::vector<std::string>(seven.begin() + 4, seven.end()),
              (std::vector<std::string>{"a2", "a1", "a", "b"}));
    // The raised subtree now also listens to code 8, which it never subscribed to.
    EXPECT_EQ(whoSaw(log, 8), (std::vector<std::string>{"a2", "a1", "a", "b"}));
}

TEST_F(EventsTest, RaiseOutsideDeliveryAppliesAfterTheNextEvent) {
    auto* a = new Recorder(log, "a", &root);
    auto* b = new Recorder(log, "b", &root);
    a->listen(7);
    b->listen(7);
    dispatch(); // deliver the creation events first
    // The raise waits until one more event has gone through, so the first 7 goes a, b and the
    // second b, a. Had the creation events still been queued, one of them would have used up that
    // wait and both would go b, a.
    b->bringToFront();
    post(7);
    post(7);
    dispatch();
    EXPECT_EQ(whoSaw(log, 7), (std::vector<std::string>{"a", "b", "b", "a"}));
    // raiseChild moved b to the end of the child list (drawn last).
    EXPECT_EQ(root.getChildren().back(), b);
}

TEST_F(EventsTest, HandledCountsSplitPanelsFromWindows) {
    auto* w = new Recorder(log, "w", &root);
    auto* p = new PanelRecorder(log, "p", &root);
    auto* w2 = new Recorder(log, "w2", &root);
    auto* last = new Recorder(log, "last", &root);
    // Taking an event raises a count on it but does not stop delivery: the windows behind still
    // see it. Only last leaves it untaken.
    w->take = p->take = w2->take = true;
    for (kgui::Window* r : std::vector<kgui::Window*>{w, p, w2, last}) r->listen(17);
    post(17);
    dispatch();
    // An entry holds the counts as they were on arrival, before the receiver's own take.
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[1].windowHandled, 1); // p sees w's take
    EXPECT_EQ(log[1].panelHandled, 0);
    EXPECT_EQ(log[2].panelHandled, 1);  // w2 sees the panel's take
    EXPECT_EQ(log[3].windowHandled, 2);
    EXPECT_EQ(log[3].panelHandled, 1);
}

TEST_F(EventsTest, CloseDetachesAtOnceAndTheAppDeletesOnce) {
    // The count is shared by the whole program, so windows from earlier tests must be cleared from
    // it.
    Recorder::destroyed() = 0;
    auto* parent = new Recorder(log, "parent", &root);
    auto* w = new Recorder(log, "w", parent);
    w->listen(3);
    // Closing detaches the window immediately but leaves deletion to the dispatch, after listeners
    // have seen code 3. A second close before then must not queue another event, or the window
    // would be reported and deleted twice.
    w->close();
    w->close();
    EXPECT_EQ(w->getParent(), nullptr);
    EXPECT_TRUE(parent->getChildren().empty());
    delete parent; // the closed window is no longer its child and survives
    EXPECT_EQ(Recorder::destroyed(), 1);
    dispatch();
    EXPECT_EQ(Recorder::destroyed(), 2);
    // The listener saw the first close before deletion; the second was dropped.
    EXPECT_EQ(codesOf(log, "w"), std::vector<int>{3});
    EXPECT_EQ(headless.events()->getQueueSize(), 0u);
}

TEST_F(EventsTest, DeletingAWindowDropsItsQueuedEventsButNotItsDestructEvent) {
    auto* w = new Recorder(log, "w", &root);
    auto* watcher = new Recorder(log, "watcher", &root);
    watcher->listen(2);
    watcher->listen(9);
    // Three events with the same code: one names w as source, one as target, one neither. Only the
    // last may outlive w, since the others would carry a dangling pointer.
    post(9, w, nullptr);
    post(9, nullptr, w);
    post(9, nullptr, nullptr);
    // Deletion queues code 2 behind the surviving 9, hence the order 9, 2.
    delete w;
    dispatch();
    EXPECT_EQ(codesOf(log, "watcher"), (std::vector<int>{9, 2}));
}

TEST_F(EventsTest, WindowCreatedDuringDeliveryGetsTheCurrentAndPostedEvents) {
    auto* maker = new Recorder(log, "maker", &root);
    maker->listen(7);
    maker->onEvent = [&](Event* ev) {
        // More than one child means late already exists, so a second one is never made.
        if (ev->code != 7 || root.getChildren().size() > 1) return;
        auto* late = new Recorder(log, "late", &root);
        late->listen(7);
        late->listen(8);
        // Posted while 7 is still being delivered, yet it goes out in the same dispatch, which
        // runs until the queue is empty. The new window joins the walk in progress and so gets 7
        // as well.
        maker->sendEvent(new Event(8, nullptr, nullptr));
    };
    post(7);
    dispatch();
    EXPECT_EQ(codesOf(log, "late"), (std::vector<int>{7, 8}));
    EXPECT_EQ(headless.events()->getQueueSize(), 0u);
}

TEST_F(EventsTest, FocusChangesPostLostThenGained) {
    auto* w1 = new Recorder(log, "w1", &root);
    auto* w2 = new Recorder(log, "w2", &root);
    auto* spy = new Recorder(log, "spy", &root);
    // The spy is the only subscriber, so the log holds each event once, with the window it was
    // meant for in target.
    for (int c : {13, 14, 15, 16}) spy->listen(c);
    kgui::App* app = headless.app;
    app->setKeyboardFocus(w1);
    app->setKeyboardFocus(w1); // unchanged: nothing
    app->setKeyboardFocus(nullptr);
    app->setMouseFocus(w2);
    app->setMouseFocus(w1);
    dispatch();
    struct Want {
        int code;
        kgui::Window* target;
    };
    // 13 and 15 are keyboard focus gained and lost, 14 and 16 the same for the mouse. Clearing the
    // focus still posts a gain, with a null target, but a change from no focus posts no loss.
    const std::vector<Want> want = {{13, w1}, {15, w1}, {13, nullptr}, {14, w2}, {16, w2}, {14, w1}};
    ASSERT_EQ(log.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(log[i].code, want[i].code) << i;
        EXPECT_EQ(log[i].target, want[i].target) << i;
        EXPECT_EQ(log[i].source, nullptr) << i;
    }
    delete w1; // a deleted focus window is forgotten
    EXPECT_EQ(app->getMouseFocus(), nullptr);
}

TEST_F(EventsTest, SdlTranslation) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.x = 30;
    e.button.y = 40;
    // Button n becomes bit n - 1: button 3 gives 4 and button 5 gives 16. A number outside that
    // range, such as 9, falls back to 1.
    const int buttons[][2] = {{1, 1}, {2, 2}, {3, 4}, {4, 8}, {5, 16}, {9, 1}};
    for (const auto& b : buttons) {
        e.button.button = static_cast<Uint8>(b[0]);
        // The caller owns the translated event.
        std::unique_ptr<Event> ev(kgui::translateSdlEvent(e));
        auto* m = dynamic_cast<kgui::MouseEvent*>(ev.get());
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->code, 17);
        EXPECT_EQ(m->buttons, b[1]) << b[0];
        EXPECT_FLOAT_EQ(m->position.x, 30);
    }
    // SDL_Event is a union, so bytes left from the button event would otherwise be read as motion
    // fields.
    e = SDL_Event{};
    e.type = SDL_MOUSEMOTION;
    // The expected mask is the SDL state with bit 0 always set: 0 gives 1, 2 gives 3 and 4 gives
    // 5.
    const int states[][2] = {{0, 1}, {SDL_BUTTON(1), 1}, {SDL_BUTTON(2), 3}, {SDL_BUTTON(3), 5}};
    for (const auto& s : states) {
        e.motion.state = static_cast<Uint8>(s[0]);
        std::unique_ptr<Event> ev(kgui::translateSdlEvent(e));
        EXPECT_EQ(static_cast<kgui::MouseEvent*>(ev.get())->buttons, s[1]);
    }
    e = SDL_Event{};
    e.type = SDL_ACTIVEEVENT;
    const int active[][3] = {{SDL_APPMOUSEFOCUS, 1, 9},  {SDL_APPMOUSEFOCUS, 0, 12},
                             {SDL_APPINPUTFOCUS, 1, 10}, {SDL_APPINPUTFOCUS, 0, 11},
                             {SDL_APPACTIVE, 1, 8},      {SDL_APPACTIVE, 0, 7}};
    for (const auto& a : active) {
        e.active.state = static_cast<Uint8>(a[0]);
        e.active.gain = static_cast<Uint8>(a[1]);
        std::unique_ptr<Event> ev(kgui::translateSdlEvent(e));
        EXPECT_EQ(ev->code, a[2]);
    }
    // A state that names no kind of focus yields no event at all.
    e.active.state = 0;
    EXPECT_EQ(kgui::translateSdlEvent(e), nullptr);

    auto* focus = new Recorder(log, "focus", &root);
    // SDL's key event names no window, so the target has to come from the application's keyboard
    // focus.
    headless.app->setKeyboardFocus(focus);
    e = SDL_Event{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_a;
    e.key.keysym.unicode = 'a';
    std::unique_ptr<Event> key(kgui::translateSdlEvent(e));
    auto* k = dynamic_cast<kgui::KeyboardEvent*>(key.get());
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->target, focus);
    EXPECT_EQ(k->sym, 97);
    EXPECT_EQ(k->unicode, 97);
}

TEST_F(EventsTest, QuitEndsPollingButIsDispatchedTheSameFrame) {
    auto* spy = new Recorder(log, "spy", &root);
    spy->listen(4);
    spy->listen(21);
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
    e = SDL_Event{};
    // Queued behind the quit. If polling went on, the spy would also record 21.
    e.type = SDL_KEYDOWN;
    SDL_PushEvent(&e);
    headless.app->update();
    EXPECT_TRUE(headless.app->isExiting());
    EXPECT_EQ(codesOf(log, "spy"), std::vector<int>{4});
}

TEST_F(EventsTest, TimersFireOnTheMainThreadAtUpdate) {
    auto* w = new Recorder(log, "w", &root);
    w->listen(26);
    // The clock is faked before the timers start, making their due times exact: 1300 for the
    // one-shot and 1100 for the repeating one.
    setFakeTicks(1000);
    kgui::Timer once, never, every;
    once.target = w;
    never.target = w;
    every.target = w;
    every.repeat = true;
    once.start(300);
    never.start(300);
    every.start(100);
    never.stop();
    setFakeTicks(1299);
    headless.app->update();
    EXPECT_EQ(log.size(), 1u); // the repeating one; the one-shot is not due yet
    setFakeTicks(1300);
    headless.app->update();
    // The added event is the one-shot's. The repeating timer fired once at 1299 although 1100 and
    // 1200 had both passed, and it is not due again one tick later.
    EXPECT_EQ(log.size(), 2u);
    EXPECT_FALSE(once.isRunning());
    EXPECT_TRUE(every.isRunning());
    EXPECT_FALSE(never.isRunning());
    for (const Seen& s : log) EXPECT_EQ(s.target, w);
}

TEST_F(EventsTest, DeletionDuringDeliveryKeepsTheWalkAndDeletesOnce) {
    Recorder::destroyed() = 0;
    auto* a = new Recorder(log, "a", &root);
    auto* victim = new Recorder(log, "victim", &root);
    auto* c = new Recorder(log, "c", &root);
    for (Recorder* r : {a, victim, c}) r->listen(3);
    // Against the rules, a listener deletes the window whose close is being delivered.
    a->onEvent = [&](Event* ev) {
        if (ev->code == 3 && ev->source == victim) {
            // Deletion has to take the window out of the walk, clear it from the event in flight
            // and keep the application from deleting it once delivery ends.
            delete victim;
            victim = nullptr;
        }
    };
    victim->close();
    dispatch();
    EXPECT_EQ(Recorder::destroyed(), 1); // the application did not delete it again
    EXPECT_EQ(whoSaw(log, 3), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(log.back().source, nullptr); // c was not handed the deleted window
}

TEST_F(EventsTest, UntakenDropSendsTheItemHome) {
    auto* item = new kgui::DDItem(0, &root, vector2(10, 20), vector2(5, 5), L"");
    auto* taker = new Recorder(log, "taker", &root);
    taker->listen(39);
    struct Case {
        bool taken;
        float x;
    };
    for (const Case& c : {Case{false, 10}, Case{true, 300}}) {
        // Home is the position given at construction, (10, 20); moving the item does not change
        // it. Untaken it returns to x 10, taken it stays at 300.
        item->setPosition(vector2(300, 300));
        taker->take = c.taken;
        post(39, item, nullptr);
        dispatch();
        EXPECT_FLOAT_EQ(item->getPosition().x, c.x) << c.taken;
    }
}

TEST_F(EventsTest, AThrowingHandlerLeavesTheManagerUsable) {
    auto* w = new Recorder(log, "w", &root);
    w->listen(7);
    w->onEvent = [](Event* ev) {
        if (ev->code == 7 && ev->windowHandled == 0) throw std::runtime_error("handler");
    };
    post(7);
    EXPECT_THROW(dispatch(), std::runtime_error);
    w->onEvent = nullptr;
    post(7);
    dispatch();
    // Two entries, not three: the event was logged before its handler threw, and the next dispatch
    // does not deliver it again.
    EXPECT_EQ(codesOf(log, "w"), (std::vector<int>{7, 7}));
}

// A window closed just before the end (its close still queued) is deleted
// with the application, not leaked.
TEST(EventsAtExit, ClosedWindowIsDeletedWithTheApplication) {
    Recorder::destroyed() = 0;
    {
        // Declared first and so destroyed last. Root deletes open on its way out, then the
        // application deletes closed, which takes child with it.
        HeadlessApp headless;
        Log log;
        kgui::Window root{0, nullptr, vector2(0, 0), vector2(640, 480), std::wstring()};
        auto* closed = new Recorder(log, "closed", &root);
        new Recorder(log, "child", closed);
        new Recorder(log, "open", &root);
        closed->close();
    }
    EXPECT_EQ(Recorder::destroyed(), 3);
}

} // namespace
