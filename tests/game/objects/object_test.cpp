/*
 * Checks the base that game objects share: the message queue, properties set by name, type tests,
 * counted pointers and arrays of object pointers. In the queue tests a ThreadSpecificMethodSync
 * takes messages from its pools and puts them in the receiver's queue; nothing happens to the
 * receiver until processMessages runs. The inUse flag shows whether a message has gone back to its
 * pool. Most tests therefore post first, keep pointers to the queued messages, run one pass and
 * then look at both the object and those messages.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include <boost/any.hpp>

#include "game/frame/play/messenger.h"
#include "game/objects/object.h"
#include "game/objects/objectarrays.h"
#include "game/objects/properties.h"
#include "game/objects/refcounter.h"
#include "tests/game/objects/probe.h"

using namespace strivalon;
using test::Probe;

namespace {

// The messenger is declared before the probes, so it is destroyed after them and is still there
// when they release queued messages. Both probes need it set, because handlers post further
// messages through it.
struct Fixture : ::testing::Test {
    RefPtr<ThreadSpecificMethodSync> tsm{new ThreadSpecificMethodSync(nullptr)};
    Probe a, b;
    void SetUp() override {
        a.setThreadSpecificMethod(tsm.get());
        b.setThreadSpecificMethod(tsm.get());
    }
};

using ProcessMessages = Fixture;

// The first destroy is handled and posts a kill behind the second one. The second is then freed
// without reaching the handler, and the kill ends the pass.
TEST_F(ProcessMessages, SecondDestroyInOnePassIsFreedUnhandled) {
    tsm->destroy(&b, &a, 0);
    tsm->destroy(&b, &a, 1);
    ASSERT_EQ(a.getQueue().size(), 2u);
    // Taken before the pass, which empties the queue.
    Message* second = a.getQueue()[1];
    a.processMessages();
    // Destroy, then the KillMessage that onDestroy posted to itself.
    EXPECT_EQ(a.handled, (std::vector<int>{MESSAGE_DESTROY, MESSAGE_KILL}));
    EXPECT_TRUE(a.isDestroyed());
    EXPECT_TRUE(a.isDead());
    EXPECT_FALSE(second->inUse);
    EXPECT_TRUE(a.getQueue().empty());
}

TEST_F(ProcessMessages, KillEmptiesTheQueueAndFreesWhatFollows) {
    tsm->kill(nullptr, &a);
    tsm->update(nullptr, &a);
    tsm->damage(&b, &a, 1.0f, nullptr);
    // A copy of the pointers, since the queue itself is empty after the pass. The messages can
    // still be read because the pool keeps them.
    std::vector<Message*> queued(a.getQueue().begin(), a.getQueue().end());
    a.processMessages();
    EXPECT_EQ(a.handled, (std::vector<int>{MESSAGE_KILL}));
    EXPECT_TRUE(a.getQueue().empty());
    for (Message* m : queued) EXPECT_FALSE(m->inUse);
    // A dead receiver takes nothing from the pool.
    const size_t before = tsm->updatePool().size();
    // The cursor is compared as well as the size, because a reused message would move the pool on
    // without making it grow.
    const unsigned cursor = tsm->updatePool().getCursor();
    tsm->update(nullptr, &a);
    EXPECT_EQ(tsm->updatePool().size(), before);
    EXPECT_EQ(tsm->updatePool().getCursor(), cursor);
    EXPECT_TRUE(a.getQueue().empty());
}

// The pass goes on until the queue is empty, so it must also reach messages appended by a handler
// while it runs.
TEST_F(ProcessMessages, MessagePostedToSelfIsHandledInTheSamePass) {
    a.postSelfOnUpdate = true;
    tsm->update(nullptr, &a);
    a.processMessages();
    EXPECT_EQ(a.handled, (std::vector<int>{MESSAGE_UPDATE, MESSAGE_ACCEL}));
    EXPECT_TRUE(a.getQueue().empty());
}

TEST_F(ProcessMessages, ThrowingHandlerLeavesOnlyTheUnhandledQueued) {
    struct Thrower : Probe {
        void onAccel(AccelMessage* m) override {
            // Records the message before throwing, so the failed one still shows up in handled.
            Probe::onAccel(m);
            throw std::runtime_error("accel");
        }
    } t;
    t.setThreadSpecificMethod(tsm.get());
    tsm->update(nullptr, &t);
    tsm->accel(nullptr, &t, vek::vector4());
    tsm->damage(&b, &t, 1.0f, nullptr);
    const std::vector<Message*> queued(t.getQueue().begin(), t.getQueue().end());
    EXPECT_THROW(t.processMessages(), std::runtime_error);
    // The message that threw has already left the queue and been freed, so just the damage message
    // remains. The next pass goes on from there and does not repeat the accel.
    EXPECT_EQ(std::vector<Message*>(t.getQueue().begin(), t.getQueue().end()), std::vector<Message*>{queued[2]});
    EXPECT_FALSE(queued[0]->inUse);
    EXPECT_FALSE(queued[1]->inUse);
    EXPECT_TRUE(queued[2]->inUse);
    t.processMessages();
    EXPECT_EQ(t.handled, (std::vector<int>{MESSAGE_UPDATE, MESSAGE_ACCEL, MESSAGE_DAMAGE}));
    EXPECT_TRUE(t.getQueue().empty());
}

// A destroy ends in a kill that the object posts to itself; the sender must be carried over, so
// that onKill sees who destroyed it and not the object.
TEST_F(ProcessMessages, DestroyKillsWithTheDestroyersName) {
    struct KillWatcher : Probe {
        GameObject* killer = nullptr;
        void onKill(KillMessage* m) override { killer = m->from; Probe::onKill(m); }
    } w;
    w.setThreadSpecificMethod(tsm.get());
    tsm->destroy(&b, &w, 0);
    w.processMessages();
    EXPECT_EQ(w.killer, &b);
    EXPECT_TRUE(w.isDead());
}

TEST_F(ProcessMessages, DestroyingAnObjectReleasesItsQueue) {
    Probe* p = new Probe;
    tsm->update(nullptr, p);
    Message* m = p->getQueue().front();
    ASSERT_TRUE(m->inUse);
    // The probe is deleted with an update still waiting. The message belongs to the pool, so m may
    // be read afterwards, and its cleared flag shows that it can be used again.
    dispose(p);
    EXPECT_FALSE(m->inUse);
    dispose(nullptr);   // nothing
}

// ---- named properties

class Ball : public Solid {
public:
    vek::vector4& getPosition() override { return pos; }
    vek::matrix44& getMatrix() override { return mat; }
    // No model and no volume are needed, as a Ball here is used for property calls and a type
    // test, not for collisions.
    vek::ICollisionModel* getCollisionModel() override { return nullptr; }
    float getVolume() override { return 0.0f; }
    vek::vector4 pos;
    vek::matrix44 mat;
};

// Names are matched exactly, including case, and an unknown name returns false. A known name with
// a value of another type, or an empty one, throws and leaves the group at 42.
TEST(Properties, SolidSetGroup) {
    Ball ball;
    EXPECT_TRUE(ball.call("setGroup", boost::any(int32_t(42))));
    EXPECT_EQ(ball.getGroup(), 42);
    EXPECT_FALSE(ball.call("setgroup", boost::any(int32_t(1))));
    EXPECT_FALSE(ball.call("setPosition", boost::any(vek::vector4())));
    EXPECT_THROW(ball.call("setGroup", boost::any(1.0f)), boost::bad_any_cast);
    EXPECT_THROW(ball.call("setGroup", boost::any()), boost::bad_any_cast);
    EXPECT_EQ(ball.getGroup(), 42);
}

TEST(Properties, CallMessageReachesCall) {
    RefPtr<ThreadSpecificMethodSync> tsm(new ThreadSpecificMethodSync(nullptr));
    Ball ball;
    ball.setThreadSpecificMethod(tsm.get());
    // The same property set through the queue: the group changes when the message is processed.
    tsm->call(nullptr, &ball, "setGroup", boost::any(int32_t(7)));
    ball.processMessages();
    EXPECT_EQ(ball.getGroup(), 7);
}

// Two mix-ins following the stacking conventions: own names first, then the
// layer below; dump lines appended after the base's.
template <class T>
class HaveLabel : public T {
public:
    bool call(const std::string& name, const boost::any& value) override {
        // The two properties treat a wrong type differently. setExact skips the setter but the
        // name still counts as taken, so call returns true; takeValue throws boost::bad_any_cast
        // before weight is assigned.
        if (name == "setOffset") return setExact<vek::vector4>(value, [this](const vek::vector4& v) { offset = v; });
        if (name == "setWeight") {
            weight = takeValue<float>(value);
            return true;
        }
        // Names this layer does not know go down the chain, which is how setGroup reaches Solid.
        return T::call(name, value);
    }
    std::string dump() override {
        std::string s = T::dump();
        appendf(s, "  offset: %.2f, %.2f, %.2f\n", offset.x, offset.y, offset.z);
        appendf(s, "  weight: %.2f\n", weight);
        return s;
    }
    vek::vector4 offset;
    float weight = 0.0f;
};

} // namespace

namespace props {
// Lives in a named namespace so that the type name printed by dump is simply props::LabelledBall,
// without an unnamed namespace in it.
class LabelledBall : public HaveLabel<Ball> {};
} // namespace props

namespace {
using props::LabelledBall;

TEST(Properties, MixinChainAndDump) {
    LabelledBall b;
    EXPECT_TRUE(b.call("setOffset", boost::any(vek::vector4(1, 2, 3, 1))));
    // A vector property with another type is recognised and changes nothing.
    EXPECT_TRUE(b.call("setOffset", boost::any(1.0f)));
    EXPECT_TRUE(b.call("setOffset", boost::any()));
    // Still the 2 from the first call, after two calls with unsuitable values.
    EXPECT_FLOAT_EQ(b.offset.y, 2.0f);
    // An int32_t is not converted to float: the stored type has to match exactly.
    EXPECT_THROW(b.call("setWeight", boost::any(int32_t(3))), boost::bad_any_cast);
    EXPECT_TRUE(b.call("setWeight", boost::any(2.5f)));
    EXPECT_TRUE(b.call("setGroup", boost::any(int32_t(9))));   // down to Solid
    EXPECT_EQ(b.getGroup(), 9);
    EXPECT_FALSE(b.call("nothing", boost::any()));
    EXPECT_EQ(b.dump(), "props::LabelledBall\n  offset: 1.00, 2.00, 3.00\n  weight: 2.50\n");
    Probe p;
    EXPECT_EQ(p.dump(), "test::Probe\n");
}

// ---- type tests

class Typed : public Probe {
public:
    // Reports whatever type bits it is given, so the tests below can be run on any combination.
    explicit Typed(int32_t t) : type(t) {}
    int32_t getType() override { return type; }
    int32_t type;
};

TEST(TypeTests, Table) {
    struct Row {
        // The type is a set of bits, so one object can pass several tests. For example 0xC02 is
        // 0x800 + 0x400 + 0x002 and counts as both a fraction and an enemy.
        int32_t type;
        int layer, effect, bullet, ground, player, fraction, enemy, solid;
    } rows[] = {
        {0x000, 0, 0, 0, 0, 0, 0, 0, 0},
        {0x401, 0, 0, 0, 0, 1, 0, 0, 1},   // player ship
        {0x402, 0, 0, 0, 0, 0, 0, 1, 1},   // enemy
        {0x404, 0, 0, 0, 1, 0, 0, 0, 1},   // ground
        {0x008, 0, 0, 1, 0, 0, 0, 0, 0},   // bullet
        {0x010, 0, 1, 0, 0, 0, 0, 0, 0},   // effect
        {0x020, 1, 0, 0, 0, 0, 0, 0, 0},   // layer
        {0xC02, 0, 0, 0, 0, 0, 1, 1, 1},   // fragment
    };
    for (const Row& r : rows) {
        Typed o(r.type);
        SCOPED_TRACE(r.type);
        EXPECT_EQ(isLayer(&o), r.layer);
        EXPECT_EQ(isEffect(&o), r.effect);
        EXPECT_EQ(isBullet(&o), r.bullet);
        EXPECT_EQ(isGround(&o), r.ground);
        EXPECT_EQ(isPlayer(&o), r.player);
        EXPECT_EQ(isFraction(&o), r.fraction);
        EXPECT_EQ(isEnemy(&o), r.enemy);
        // The to functions return the same object when the test holds and null when it does not.
        EXPECT_EQ(toEnemy(&o), r.enemy ? &o : nullptr);
        EXPECT_EQ(toGround(&o), r.ground ? &o : nullptr);
    }
    // A null object is accepted: the is test gives 0 and the to function gives null.
    EXPECT_EQ(isSolid(nullptr), 0);
    EXPECT_EQ(toLayer(nullptr), nullptr);
    Ball ball;
    EXPECT_EQ(toSolid(&ball), &ball);
}

// ---- counted pointers

struct Counted : RefCounter {
    // The flag belongs to the test and outlives the object, so the destructor can report through
    // it.
    explicit Counted(bool* gone) : gone(gone) {}
    ~Counted() override { *gone = true; }
    bool* gone;
};

TEST(RefPtr, RetainsAndReleases) {
    bool gone = false;
    {
        // The holder brings the count to 1; the copy below makes it 2.
        RefPtr<Counted> p(new Counted(&gone));
        EXPECT_EQ(p->getRefCount(), 1);
        RefPtr<Counted> q = p;
        EXPECT_EQ(p->getRefCount(), 2);
        q = p;   // same pointee: must not drop to 0 on the way
        EXPECT_EQ(p->getRefCount(), 2);
        // Assigning null gives up this holder's share, and p alone keeps the object alive until
        // the scope ends.
        q = nullptr;
        EXPECT_EQ(p->getRefCount(), 1);
        EXPECT_FALSE(gone);
    }
    EXPECT_TRUE(gone);
    RefPtr<Counted> empty;
    empty = RefPtr<Counted>();   // an empty holder does nothing
}

// ---- object pointer arrays

TEST(ObjectArrays, ClearDeadCountsOnlyThisCall) {
    RefPtr<ThreadSpecificMethodSync> tsm(new ThreadSpecificMethodSync(nullptr));
    GameObject* none[4] = {};
    // Entries that are null already are passed over and not counted as dead.
    EXPECT_EQ(clearDead(none), 0);

    Probe x, y, z;
    for (Probe* p : {&x, &y, &z}) p->setThreadSpecificMethod(tsm.get());
    GameObject* parts[3] = {&x, &y, &z};
    // The kill is just queued here; y is dead after its own pass on the next line.
    tsm->kill(nullptr, &y);
    y.processMessages();
    // The dead entry is replaced by null and counted. The second call finds that null and returns
    // 0, so the count does not build up across calls.
    EXPECT_EQ(clearDead(parts), 1);
    EXPECT_EQ(parts[1], nullptr);
    EXPECT_EQ(clearDead(parts), 0);

    // destroyAll skips the null entry and the dead.
    tsm->kill(nullptr, &z);
    z.processMessages();
    // At this point the array holds a live x, a null where y was and a dead z that has not been
    // cleared. Only x gets a destroy message, with no sender and the value 0.
    destroyAll(parts, tsm.get());
    EXPECT_EQ(x.getQueue().size(), 1u);
    EXPECT_EQ(x.getQueue()[0]->getType(), MESSAGE_DESTROY);
    EXPECT_EQ(x.getQueue()[0]->from, nullptr);
    EXPECT_EQ(static_cast<DestroyMessage*>(x.getQueue()[0])->value, 0);
    EXPECT_TRUE(z.getQueue().empty());
}

} // namespace
