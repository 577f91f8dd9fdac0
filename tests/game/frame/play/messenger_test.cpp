/*
 * Checks how messages travel from a sender through a messenger's pools into the receiver's queue,
 * where processMessages hands them to the object's handlers and frees them for reuse. The sync
 * messenger queues a message at once. The async one parks messages to objects other than the
 * current one until flush, or until each part has been flushed and endFlush called. Queues and
 * pools share the same message objects, so a pool may be rewound while messages are still queued
 * only because their inUse marks make it step over them.
 */
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "game/frame/play/messenger.h"
#include "game/objects/object.h"

using namespace strivalon;

namespace {

// Receiver that copies the fields out while a message is being handled, because the message itself
// may be reused once processMessages is done.
class Probe : public GameObject {
public:
    vek::vector4& getPosition() override { return pos; }
    vek::matrix44& getMatrix() override { return mat; }
    void onDamage(DamageMessage* m) override { from = m->from, source = m->source; }
    void onCall(CallMessage* m) override {
        name = m->name;
        hasValue = m->value != nullptr;
        // The cast throws for anything but an int, so calls to a Probe may carry only an int or
        // nothing. Without a value the previous one stays, which is why hasValue is kept
        // separately.
        if (m->value) value = boost::any_cast<int>(*m->value);
    }
    vek::vector4 pos;
    vek::matrix44 mat;
    GameObject* from = nullptr;
    GameObject* source = nullptr;
    std::string name;
    bool hasValue = false;
    int value = 0;
};

// The kill is itself a message, so the probe has to process its queue before it counts as dead.
// Messages sent from it after that carry a null sender.
Probe* killed(ThreadSpecificMethod& tsm, Probe* p) {
    p->setThreadSpecificMethod(&tsm);
    tsm.kill(nullptr, p);
    p->processMessages();
    return p;
}

TEST(Messenger, DeadSenderAndSourceArriveAsNull) {
    RefPtr<ThreadSpecificMethodSync> tsm(new ThreadSpecificMethodSync(nullptr));
    Probe to, alive, dead;
    killed(*tsm, &dead);
    // The dead probe is passed both as sender and as source, since each of the two pointers has to
    // be nulled on its own.
    tsm->damage(&dead, &to, 1.0f, &dead);
    tsm->damage(&alive, &to, 1.0f, &alive);
    ASSERT_EQ(to.getQueue().size(), 2u);
    EXPECT_EQ(to.getQueue()[0]->from, nullptr);
    EXPECT_EQ(static_cast<DamageMessage*>(to.getQueue()[0])->source, nullptr);
    EXPECT_EQ(to.getQueue()[1]->from, &alive);
    EXPECT_EQ(static_cast<DamageMessage*>(to.getQueue()[1])->source, &alive);
    tsm->damage(&alive, nullptr, 1.0f, nullptr);   // null receiver: nothing taken
    EXPECT_EQ(tsm->damagePool().size(), 2u);
    to.processMessages();
}

TEST(Messenger, PoolCursorAndInUseMarks) {
    RefPtr<ThreadSpecificMethodSync> tsm(new ThreadSpecificMethodSync(nullptr));
    Probe a;
    auto& pool = tsm->updatePool();
    // Every message at or after the cursor in use: grows by one per send.
    for (int i = 0; i < 3; ++i) tsm->update(nullptr, &a);
    EXPECT_EQ(pool.size(), 3u);
    // The cursor stands one past the last message taken, here 3 after slots 0 to 2.
    EXPECT_EQ(pool.getCursor(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(pool.at(i)->inUse);

    // Processed messages are free again, but only after a rewind.
    a.processMessages();
    for (size_t i = 0; i < 3; ++i) EXPECT_FALSE(pool.at(i)->inUse);
    // Slots 0 to 2 are free but lie before the cursor, so they are not looked at and a fourth
    // message is made.
    tsm->update(nullptr, &a);
    EXPECT_EQ(pool.size(), 4u);
    EXPECT_EQ(a.getQueue()[0], pool.at(3));

    // After a rewind the first free message from the front is taken; messages
    // still queued are stepped over.
    tsm->rewindPools();
    tsm->update(nullptr, &a);
    EXPECT_EQ(a.getQueue()[1], pool.at(0));
    // Slot 0 was just taken, so the search goes on at slot 1. Marking that one by hand makes it
    // look queued, and the next send has to pass on to slot 2.
    pool.at(1)->inUse = true;
    tsm->update(nullptr, &a);
    EXPECT_EQ(a.getQueue()[2], pool.at(2));
    EXPECT_EQ(pool.size(), 4u);
    // No queue holds slot 1, so processMessages would not clear this mark.
    pool.at(1)->inUse = false;
    a.processMessages();
}

TEST(Messenger, AsyncParksAllButTheCurrentObjectUntilFlush) {
    RefPtr<ThreadSpecificMethodAsync> tsm(new ThreadSpecificMethodAsync(nullptr));
    Probe self, x, y;
    // Messages to the current object skip the parking and go straight into its queue.
    tsm->setCurrentObject(&self);
    // The x values 1 to 4 number the sends, so the order within a queue can be read back after the
    // flush.
    tsm->accel(&self, &y, vek::vector4(1, 0, 0, 0));
    tsm->accel(&self, &self, vek::vector4(2, 0, 0, 0));
    tsm->accel(&self, &x, vek::vector4(3, 0, 0, 0));
    tsm->accel(&self, &y, vek::vector4(4, 0, 0, 0));
    ASSERT_EQ(self.getQueue().size(), 1u);
    EXPECT_TRUE(self.getQueue()[0]->inUse);
    EXPECT_TRUE(x.getQueue().empty());
    EXPECT_TRUE(y.getQueue().empty());
    EXPECT_EQ(tsm->getParkedCount(), 3u);
    // Parked messages are taken but not yet in use: the cursor protects them.
    EXPECT_FALSE(tsm->accelPool().at(0)->inUse);
    EXPECT_EQ(tsm->accelPool().getCursor(), 4u);

    tsm->flush();
    EXPECT_EQ(tsm->getParkedCount(), 0u);
    // Flush rewinds the pool although its messages are still queued. That works because delivery
    // has set inUse on them, which now protects them in place of the cursor.
    EXPECT_EQ(tsm->accelPool().getCursor(), 0u);
    ASSERT_EQ(y.getQueue().size(), 2u);
    EXPECT_FLOAT_EQ(static_cast<AccelMessage*>(y.getQueue()[0])->vector.x, 1.0f);
    // The sends to self and x came between these two, yet y's own messages keep their order, 1
    // before 4.
    EXPECT_FLOAT_EQ(static_cast<AccelMessage*>(y.getQueue()[1])->vector.x, 4.0f);
    ASSERT_EQ(x.getQueue().size(), 1u);
    EXPECT_TRUE(x.getQueue()[0]->inUse);
    for (Probe* p : {&self, &x, &y}) p->processMessages();
}

// Two slices' partitioned messengers delivered part by part, each part on a
// thread of its own, against the same messages parked in sending order and
// flushed one messenger after the other:
// every receiver gets its messages in slice order and sending order.
// By address, and by the serials that start the update's stretches (the
// collisions' flush): the same queues as one flush after another.
TEST(Messenger, FlushInPartsOnThreadsKeepsEveryQueueInOrder) {
    for (bool bySerial : {false, true}) {
        SCOPED_TRACE(bySerial ? "by serial" : "by address");
        const int receivers = 64, perSlice = 3000;
        std::vector<Probe> a(receivers), b(receivers);
        // Each serial starts a new part, so the 64 receivers split into 0-15, 16, 17-47 and 48-63,
        // which is 16, 1, 31 and 16 of them. The split relies on serials rising along the vector.
        const int32_t serials[3] = {b[16].getSerial(), b[17].getSerial(), b[48].getSerial()};
        auto send = [&](ThreadSpecificMethodAsync& m, std::vector<Probe>& to, int slice) {
            for (int i = 0; i < perSlice; ++i) {
                // 7 and 64 share no factor, so any 64 sends in a row reach each receiver once.
                // Even receivers get accels from slice 0 and collisions from slice 1, odd ones the
                // reverse, so every queue mixes both kinds.
                Probe& r = to[static_cast<size_t>((i * 7 + slice) % receivers)];
                // A number unique over both slices, for example 3005 for message 5 of slice 1.
                // Such small whole numbers are exact in a float, so they can be compared for
                // equality below.
                const vek::vector4 v(static_cast<float>(slice * perSlice + i), 0, 0, 0);
                // Collisions into a part known ahead, the rest by the receiver.
                if (i % 2 && bySerial && &to == &b)
                    m.collideLive(m.partAt(r.getSerial()), nullptr, &r, v, v, 0.0f, false);
                else if (i % 2)
                    m.collideLive(nullptr, &r, v, v, 0.0f, false);
                else
                    m.accel(nullptr, &r, v);
            }
        };
        RefPtr<ThreadSpecificMethodAsync> s0(new ThreadSpecificMethodAsync(nullptr)),
            s1(new ThreadSpecificMethodAsync(nullptr)), t0(new ThreadSpecificMethodAsync(nullptr)),
            t1(new ThreadSpecificMethodAsync(nullptr));
        t0->setPartitioned(true);
        t1->setPartitioned(true);
        // The part starts must be set before sending, because send already asks partAt for the
        // part of each collision.
        if (bySerial) {
            t0->setPartSerials(serials, 3);
            t1->setPartSerials(serials, 3);
        }
        send(*s0, a, 0);
        send(*s1, a, 1);
        send(*t0, b, 0);
        send(*t1, b, 1);
        // The reference order for a: everything from slice 0, then everything from slice 1.
        s0->flush();
        s1->flush();
        // Each receiver's messages in its part alone.
        for (size_t p = 0; bySerial && p < ThreadSpecificMethodAsync::PARTS; ++p) {
            const size_t before = t0->getParkedCount();
            t0->flushPart(p);
            // Counts receivers, not messages. Slice 0 alone reaches all 64, so the numbers already
            // hold before t1's part is delivered.
            const size_t expected = p == 0 ? 16u : p == 1 ? 1u : p == 2 ? 31u : p == 3 ? 16u : 0u;
            size_t got = 0;
            for (int r = 0; r < receivers; ++r)
                if (!b[static_cast<size_t>(r)].getQueue().empty() && t0->partAt(b[static_cast<size_t>(r)].getSerial()) == p)
                    ++got;
            EXPECT_EQ(got, expected) << p;
            // The parked count has to fall exactly when the part has receivers; parts from 4 on
            // are empty and must leave it unchanged.
            EXPECT_EQ(before - t0->getParkedCount() > 0, expected > 0) << p;
            t1->flushPart(p);
        }
        std::vector<std::thread> threads;
        // Counts down to 0 without wrapping the unsigned index, so the last part's thread starts
        // first and the result cannot lean on parts being delivered in ascending order.
        for (size_t p = ThreadSpecificMethodAsync::PARTS; !bySerial && p-- > 0;)
            threads.emplace_back([&, p] {
                // Within a part, t0 goes before t1 to keep slice order. A receiver belongs to one
                // part only, so no two threads append to the same queue.
                t0->flushPart(p);
                t1->flushPart(p);
            });
        for (std::thread& t : threads) t.join();
        // Ends the flush for the whole messenger, so it has to wait until all threads are joined.
        t0->endFlush();
        t1->endFlush();
        EXPECT_EQ(t0->getParkedCount() + t1->getParkedCount(), 0u);
        EXPECT_EQ(t0->accelPool().getCursor(), 0u);
        std::set<size_t> parts;
        for (int r = 0; r < receivers; ++r) {
            parts.insert(ThreadSpecificMethodAsync::partOf(&b[static_cast<size_t>(r)]));
            const auto& qa = a[static_cast<size_t>(r)].getQueue();
            const auto& qb = b[static_cast<size_t>(r)].getQueue();
            ASSERT_EQ(qa.size(), qb.size()) << r;
            for (size_t i = 0; i < qa.size(); ++i) {
                ASSERT_EQ(qa[i]->getType(), qb[i]->getType());
                const float x = qa[i]->getType() == MESSAGE_ACCEL ? static_cast<AccelMessage*>(qa[i])->vector.x
                                                                   : static_cast<CollideMessage*>(qa[i])->point.x;
                const float y = qb[i]->getType() == MESSAGE_ACCEL ? static_cast<AccelMessage*>(qb[i])->vector.x
                                                                   : static_cast<CollideMessage*>(qb[i])->point.x;
                ASSERT_EQ(x, y);
                ASSERT_TRUE(qb[i]->inUse);
            }
            a[static_cast<size_t>(r)].processMessages();
            b[static_cast<size_t>(r)].processMessages();
        }
        // Guards the test itself: if the addresses fell into a few parts, the threads would hardly
        // run side by side.
        EXPECT_GT(parts.size(), 4u);   // the receivers spread over the parts
    }
}

// The collisions' parts are delivered while objects of other parts update:
// a sender that dies after its post (in its own update) arrives as at the
// post, as from a flush before the update; a dead one as null.
TEST(Messenger, PostedFlushLeavesTheSendersAsPosted) {
    RefPtr<ThreadSpecificMethodSync> sync(new ThreadSpecificMethodSync(nullptr));
    RefPtr<ThreadSpecificMethodAsync> before(new ThreadSpecificMethodAsync(nullptr)),
        posted(new ThreadSpecificMethodAsync(nullptr));
    posted->setPartitioned(true);
    Probe toBefore, to, sender, late, dead;
    killed(*sync, &dead);
    for (ThreadSpecificMethodAsync* m : {before.get(), posted.get()}) {
        Probe* r = m == before.get() ? &toBefore : &to;
        // late is sent first and last, so both its messages must keep their sender. dead was
        // killed before the post and must be null either way.
        for (Probe* from : {&late, &sender, &dead, &late}) {
            const vek::vector4 v(static_cast<float>(r->getQueue().size()), 0, 0, 0);
            m->collide(from, r, v, v, 1.0f);
        }
    }
    // The reference is delivered while late is still alive.
    before->flush();
    // late dies between its post and the delivery. flushPartPosted must still deliver it as the
    // sender, where an ordinary flush would give null.
    killed(*sync, &late);
    for (size_t p = 0; p < ThreadSpecificMethodAsync::PARTS; ++p) posted->flushPartPosted(p);
    posted->endFlush();
    ASSERT_EQ(to.getQueue().size(), 4u);
    ASSERT_EQ(toBefore.getQueue().size(), 4u);
    const GameObject* expected[4] = {&late, &sender, nullptr, &late};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(to.getQueue()[i]->from, expected[i]) << i;
        EXPECT_EQ(toBefore.getQueue()[i]->from, expected[i]) << i;
        EXPECT_TRUE(to.getQueue()[i]->inUse);
    }
    to.processMessages();
    toBefore.processMessages();
}

TEST(Messenger, FieldsOfTheKinds) {
    RefPtr<ThreadSpecificMethodSync> tsm(new ThreadSpecificMethodSync(nullptr));
    Probe a, b;
    tsm->collide(&b, &a, vek::vector4(1, 2, 3, 1), vek::vector4(0, 1, 0, 1), 0.5f);
    tsm->accel(&b, &a, vek::vector4(1, 2, 3, 4));
    tsm->destroy(&b, &a, 17);
    auto* c = static_cast<CollideMessage*>(a.getQueue()[0]);
    // The normal was passed with w = 1 and is stored with w = 0, its other components unchanged.
    // The accel vector below keeps its w of 4.
    EXPECT_EQ(c->normal.w, 0.0f);
    EXPECT_EQ(c->normal.y, 1.0f);
    EXPECT_EQ(c->distance, 0.5f);
    EXPECT_EQ(static_cast<AccelMessage*>(a.getQueue()[1])->vector.w, 4.0f);
    EXPECT_EQ(static_cast<DestroyMessage*>(a.getQueue()[2])->value, 17);
    EXPECT_EQ(a.getQueue()[2]->to, &a);
    a.getQueue();
    for (Message* m : a.getQueue()) m->inUse = false;
}

// A collision says whether its sender is a solid and no fragment; a sender
// dead by the flush arrives as null and as none.
TEST(Messenger, CollideMarksSolidBodiesUpToTheFlush) {
    struct Body : Probe {
        explicit Body(int32_t t) : type(t) {}
        int32_t getType() override { return type; }
        int32_t type;
    };
    RefPtr<ThreadSpecificMethodSync> sync(new ThreadSpecificMethodSync(nullptr));
    RefPtr<ThreadSpecificMethodAsync> tsm(new ThreadSpecificMethodAsync(nullptr));
    Body solid(TYPE_SOLID | TYPE_ENEMY), fragment(TYPE_SOLID | TYPE_FRACTION), effect(TYPE_EFFECT);
    Body dying(TYPE_SOLID);
    Probe to;
    // body is the expected mark, and for dying it describes round 1. In round 0 dying is still
    // alive and solid, hence the extra condition in the check.
    const struct {
        GameObject* from;
        bool body;
    } cases[] = {{&solid, true}, {&fragment, false}, {&effect, false}, {nullptr, false}, {&dying, false}};
    // Twice: the second round reuses the first round's messages.
    for (int round = 0; round < 2; ++round) {
        for (const auto& c : cases) tsm->collide(c.from, &to, vek::vector4(), vek::vector4(1, 0, 0, 0), 1.0f);
        tsm->collideLive(&solid, &to, vek::vector4(), vek::vector4(1, 0, 0, 0), 1.0f, false);
        // Killed after the send but before the flush, so the mark set at the send has to be
        // withdrawn together with the sender.
        if (round == 1) killed(*sync, &dying);
        tsm->flush();
        ASSERT_EQ(to.getQueue().size(), 6u);
        for (size_t k = 0; k < 5; ++k)
            EXPECT_EQ(static_cast<CollideMessage*>(to.getQueue()[k])->fromSolidBody, cases[k].body || (k == 4 && round == 0))
                << round << " " << k;
        EXPECT_EQ(to.getQueue()[4]->from, round == 0 ? &dying : nullptr);
        // Sent by the same solid body as message 0, yet unmarked: collideLive does not work the
        // mark out from the sender.
        EXPECT_FALSE(static_cast<CollideMessage*>(to.getQueue()[5])->fromSolidBody);
        to.processMessages();
    }
}

TEST(Messenger, ReusedCallMessageCarriesOnlyTheNewCall) {
    RefPtr<ThreadSpecificMethodSync> tsm(new ThreadSpecificMethodSync(nullptr));
    Probe a;
    a.setThreadSpecificMethod(tsm.get());
    // A long name and a value come first, so that anything left over in the reused message would
    // show in the short, empty call that follows.
    tsm->call(nullptr, &a, "setSceneCountLonger", boost::any(5));
    a.processMessages();
    EXPECT_EQ(a.value, 5);
    tsm->rewindPools();
    tsm->call(nullptr, &a, "go", boost::any());
    // Proves that the second call really got the first call's message, without which the checks
    // below would show nothing.
    EXPECT_EQ(a.getQueue()[0], tsm->callPool().at(0));
    a.processMessages();
    EXPECT_EQ(a.name, "go");
    EXPECT_FALSE(a.hasValue);
}

TEST(Messenger, IteratorRewindsWhenExhausted) {
    ObjectList list;
    Probe a, b;
    list.push_back(&a);
    list.push_back(&b);
    vek::ContainerIterator<ObjectList> it(&list);
    ObjectIterator& i = it;
    // The second walk starts without any reset call, so reaching the end must have put the
    // iterator back at the front.
    for (int walk = 0; walk < 2; ++walk) {
        std::vector<GameObject*> seen;
        while (i.hasNext()) seen.push_back(i.next());
        EXPECT_EQ(seen, list);
    }
}

} // namespace
