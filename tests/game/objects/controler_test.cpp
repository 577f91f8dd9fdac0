/*
 * Checks how an enemy and its controller are bound, how updates, kills and named calls pass from
 * one to the other, and when the controller is deleted. Fighter takes its controller at
 * construction, and Recorder logs its hooks and its own deletion to one shared list. Most tests
 * compare that whole list, so the order of the entries matters as much as their presence.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tests/game/objects/solids.h"

using namespace strivalon;
using test::FakeGame;

namespace {

// Kept outside the recorders because the "deleted" entry must outlive the object that writes it.
std::vector<std::string> events;

// The base handler runs first, so "object killed" lands after all it does to the controller.
class Fighter : public BasicEnemy {
public:
    explicit Fighter(RefPtr<IControler> c) { setControler(c); }
    void onKill(KillMessage* m) override {
        BasicEnemy::onKill(m);
        events.push_back("object killed");
    }
};
// A sibling of Fighter: a controller typed for it cannot take a Fighter as its object.
class Zab : public BasicEnemy {};

template <class T>
class Recorder : public TControler<T> {
public:
    ~Recorder() override { events.push_back("deleted"); }
    void onUpdate(UpdateMessage*) override { events.push_back("update"); }
    void onKill(KillMessage*) override { events.push_back("kill hook"); }
    void onCall(CallMessage* m) override { events.push_back("onCall " + m->name); }
    // The result tells the caller whether the name was recognised; only "known" is.
    bool call(const std::string& name, const boost::any&) override {
        events.push_back("call " + name);
        return name == "known";
    }
};

struct Controlers : ::testing::Test {
    FakeGame game;
    // Runs before each test body, dropping entries that recorders of an earlier test left while
    // being destroyed.
    void SetUp() override { events.clear(); }
};

TEST_F(Controlers, WrongFamilyThrowsAndLeavesTheFieldUnchanged) {
    try {
        new Fighter(new Recorder<Zab>);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "TControler::setObject()");
    }
    // The controller made for the throw was released as the error passed.
    EXPECT_EQ(events, std::vector<std::string>{"deleted"});
    Fighter* f = new Fighter(new Recorder<Fighter>);
    RefPtr<IControler> kept = f->getControler();
    EXPECT_THROW(f->setControler(new Recorder<Zab>), std::runtime_error);
    EXPECT_EQ(f->getControler(), kept);
    EXPECT_EQ(kept->getRefCount(), 2);   // the object's and ours
}

TEST_F(Controlers, ControllerIsDeletedRightAfterItsKillHook) {
    Fighter* f = new Fighter(new Recorder<Fighter>);
    EXPECT_EQ(f->getControler()->getRefCount(), 2);   // the object's and the temporary's
    game.update();
    // The test holds no RefPtr of its own here; one would put off the "deleted" entry.
    game.messenger()->kill(nullptr, f);
    f->processMessages();
    EXPECT_EQ(events, (std::vector<std::string>{"update", "kill hook", "deleted", "object killed"}));
    EXPECT_NE(f->dump().find("  controler: none\n"), std::string::npos);
}

TEST_F(Controlers, BindingCopiesTheMessengerAndNullUnbinds) {
    Fighter* f = new Fighter(nullptr);
    Recorder<Fighter>* c = new Recorder<Fighter>;
    // Bound by hand rather than through the fighter, the recorder needs this reference to stay
    // alive once unbound.
    RefPtr<IControler> hold(c);
    c->setObject(f);
    EXPECT_EQ(c->getObject(), f);
    EXPECT_EQ(c->getThreadSpecificMethod(), game.messenger());
    c->setObject(nullptr);
    EXPECT_EQ(c->getObject(), nullptr);
    EXPECT_EQ(c->getThreadSpecificMethod(), game.messenger());
}

TEST_F(Controlers, UnknownPropertiesReachTheControllerAndCallMessagesTwice) {
    Fighter* f = new Fighter(new Recorder<Fighter>);
    EXPECT_TRUE(f->call("known", boost::any()));
    EXPECT_FALSE(f->call("unknown", boost::any()));
    // A property some mix-in knows never reaches the controller.
    EXPECT_TRUE(f->call("setLife", boost::any(3.0f)));
    EXPECT_EQ(f->getLife(), 3.0f);
    EXPECT_EQ(events, (std::vector<std::string>{"call known", "call unknown"}));
    events.clear();
    // A message is first tried as a property through call(), then handed to onCall() even though
    // call() returned true.
    game.messenger()->call(nullptr, f, "known", boost::any());
    f->processMessages();
    EXPECT_EQ(events, (std::vector<std::string>{"call known", "onCall known"}));
    // boost::any converts nothing: an int32_t 3 is not the float that setLife reads.
    EXPECT_THROW(f->call("setLife", boost::any(int32_t(3))), boost::bad_any_cast);
    EXPECT_NE(f->dump().find("  controler: (anonymous namespace)::Recorder<(anonymous namespace)::Fighter>\n"),
              std::string::npos)
        << f->dump();
}

} // namespace
