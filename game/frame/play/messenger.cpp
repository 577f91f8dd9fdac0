/*
 * Builds the messages objects send one another, gets them into the receivers' queues, and runs
 * object queries. Apart from collideLive, the sending methods drop a message to a dead receiver,
 * replace a dead sender by null, and pass the filled message to post. The synchronous post
 * enqueues at once. The asynchronous one does so only for current_; other messages are parked, in
 * one list or by part, until a flush runs them through deliver, which checks the receivers again.
 */
#include "game/frame/play/messenger.h"

#include "game/frame/play/game_interface.h"
#include "game/frame/play/prefetch.h"
#include "game/objects/object.h"

namespace strivalon {

namespace {
bool alive(GameObject* o) { return o && !o->isDead(); }
GameObject* liveOrNull(GameObject* o) { return alive(o) ? o : nullptr; }
} // namespace

ThreadSpecificMethod::ThreadSpecificMethod() : game_(getGame()) {}

// The queries share result_ and iterator_, so finish one walk before starting the next query.
ObjectIterator& ThreadSpecificMethod::getObjectsInRadius(const vek::Sphere& s) {
    if (game_) game_->getObjectsInRadius(result_, s);
    else result_.clear();
    iterator_.setContainer(&result_);
    return iterator_;
}

ObjectIterator& ThreadSpecificMethod::getObjectsInBox(const vek::Box& box) {
    if (game_) game_->getObjectsInBox(result_, box);
    else result_.clear();
    iterator_.setContainer(&result_);
    return iterator_;
}

ObjectIterator& ThreadSpecificMethod::getAllObjects() {
    if (game_) {
        // The walk runs over the game's own container, not over a copy in result_.
        iterator_.setContainer(&game_->getObjects());
    } else {
        result_.clear();
        iterator_.setContainer(&result_);
    }
    return iterator_;
}

void ThreadSpecificMethod::construct(GameObject* from, GameObject* to) {
    if (!alive(to)) return;
    ConstructMessage* m = constructPool_.take();
    m->from = liveOrNull(from);
    m->to = to;
    post(to, m);
}

void ThreadSpecificMethod::update(GameObject* from, GameObject* to) { update(from, to, nullptr); }

void ThreadSpecificMethod::update(GameObject* from, GameObject* to, UpdateMessage* own) {
    if (!alive(to)) return;
    // `own` serves only when it is not still marked as waiting in a queue; the acquire load keeps
    // the writes below from moving ahead of that check.
    UpdateMessage* m = own && !own->inUse.load(std::memory_order_acquire) ? own : updatePool_.take();
    m->from = liveOrNull(from);
    m->to = to;
    post(to, m);
}

void ThreadSpecificMethod::damage(GameObject* from, GameObject* to, float amount, GameObject* source) {
    if (!alive(to)) return;
    DamageMessage* m = damagePool_.take();
    m->from = liveOrNull(from);
    m->to = to;
    m->amount = amount;
    m->source = liveOrNull(source);
    post(to, m);
}

void ThreadSpecificMethod::destroy(GameObject* from, GameObject* to, int32_t value) {
    if (!alive(to)) return;
    DestroyMessage* m = destroyPool_.take();
    m->from = liveOrNull(from);
    m->to = to;
    m->value = value;
    post(to, m);
}

void ThreadSpecificMethod::kill(GameObject* from, GameObject* to) {
    if (!alive(to)) return;
    KillMessage* m = killPool_.take();
    m->from = liveOrNull(from);
    m->to = to;
    post(to, m);
}

void ThreadSpecificMethod::collide(GameObject* from, GameObject* to, const vek::vector4& point,
                                   const vek::vector4& normal, float distance) {
    if (!alive(to)) return;
    collideLive(liveOrNull(from), to, point, normal, distance);
}

// Skips the checks made in collide: `to` must be alive, and `from` alive or null.
void ThreadSpecificMethod::collideLive(GameObject* from, GameObject* to, const vek::vector4& point,
                                       const vek::vector4& normal, float distance) {
    collideLive(from, to, point, normal, distance, isSolid(from) && !isFraction(from));
}

CollideMessage* ThreadSpecificMethod::newCollide(GameObject* from, GameObject* to, const vek::vector4& point,
                                                 const vek::vector4& normal, float distance, bool fromSolidBody) {
    CollideMessage* m = collidePool_.take();
    m->from = from;
    m->to = to;
    m->point = point;
    // The normal is a direction, so its w becomes 0 whatever the caller passed.
    m->normal = vek::vector4(normal.x, normal.y, normal.z, 0.0f);
    m->distance = distance;
    m->fromSolidBody = fromSolidBody;
    return m;
}

void ThreadSpecificMethod::collideLive(GameObject* from, GameObject* to, const vek::vector4& point,
                                       const vek::vector4& normal, float distance, bool fromSolidBody) {
    post(to, newCollide(from, to, point, normal, distance, fromSolidBody));
}

void ThreadSpecificMethod::accel(GameObject* from, GameObject* to, const vek::vector4& v) {
    if (!alive(to)) return;
    AccelMessage* m = accelPool_.take();
    m->from = liveOrNull(from);
    m->to = to;
    m->vector = v;
    post(to, m);
}

void ThreadSpecificMethod::call(GameObject* from, GameObject* to, const std::string& name,
                                const boost::any& value) {
    if (!alive(to)) return;
    CallMessage* m = callPool_.take();
    m->from = liveOrNull(from);
    m->to = to;
    m->name = name;
    // Copied before the old value is deleted, so m->value stays valid if the copy throws, and
    // `value` may even refer to the one being replaced. An empty any becomes null.
    boost::any* clone = value.empty() ? nullptr : new boost::any(value);
    delete m->value;
    m->value = clone;
    post(to, m);
}

// A message type with a new pool needs its line here too. Parked messages carry no in-use mark
// until deliver sets it, so the mark alone does not show them as taken.
void ThreadSpecificMethod::rewindPools() {
    constructPool_.rewind();
    updatePool_.rewind();
    damagePool_.rewind();
    destroyPool_.rewind();
    killPool_.rewind();
    collidePool_.rewind();
    accelPool_.rewind();
    callPool_.rewind();
}

void ThreadSpecificMethodSync::post(GameObject* to, Message* m) {
    to->cancelWalkSkip();
    m->inUse.store(true, std::memory_order_relaxed);
    to->enqueue(m);
}

void ThreadSpecificMethodAsync::post(GameObject* to, Message* m) {
    // postTo reads the part only when it parks a message in partitioned mode; in the other cases 0
    // is passed and partFor is skipped.
    postTo(to, m, to == current_ || !partitioned_ ? 0 : partFor(to));
}

void ThreadSpecificMethodAsync::postTo(GameObject* to, Message* m, size_t part) {
    if (to == current_) {
        m->inUse.store(true, std::memory_order_relaxed);
        to->enqueue(m);
    } else {
        (partitioned_ ? parts_[part].list : parked_).push_back(m);
    }
}

size_t ThreadSpecificMethodAsync::partFor(const GameObject* to) const {
    return partSerials_ ? partAt(to->getSerial()) : partOf(to);
}

// `part` should be the one partFor gives for `to`: a receiver's messages keep their posting order
// only within one list.
void ThreadSpecificMethodAsync::collideLive(size_t part, GameObject* from, GameObject* to, const vek::vector4& point,
                                            const vek::vector4& normal, float distance, bool fromSolidBody) {
    postTo(to, newCollide(from, to, point, normal, distance, fromSolidBody), part);
}

size_t ThreadSpecificMethodAsync::getParkedCount() const {
    size_t n = parked_.size();
    for (const Part& p : parts_) n += p.list.size();
    return n;
}

// Receivers may have died since posting, so they are checked here, and with `senders` the other
// pointers are too. Dead objects must still be in memory, as isDead is read from them.
void ThreadSpecificMethodAsync::deliver(std::vector<Message*>& list, bool senders) {
    const size_t n = list.size();
    for (size_t k = 0; k < n; ++k) {
        // Receivers and senders are anywhere: their lines, then the
        // receivers' queues, asked for some messages ahead (the messages'
        // lines come from the threads that sent them).
        if (k + 16 < n) prefetchForWrite(list[k + 16]);
        // Example: in a long list, message 20 has its own line asked for at k = 4, its receiver at
        // 12 and the end of the receiver's queue at 16, and is enqueued at 20. Each stage reads
        // what an earlier one fetched.
        if (k + 8 < n) {
            const Message* a = list[k + 8];
            if (a->to) prefetchForWrite(a->to);
            if (senders && a->from) __builtin_prefetch(a->from);
        }
        if (k + 4 < n && list[k + 4]->to) {
            const MessageQueue& q = list[k + 4]->to->getQueue();
            prefetchForWrite(q.data() + q.size());
        }
        Message* m = list[k];
        if (!alive(m->to)) continue;   // left unmarked: the pool takes it again
        if (!senders) {
            m->inUse.store(true, std::memory_order_relaxed);
            m->to->enqueue(m);
            continue;
        }
        m->from = liveOrNull(m->from);
        const int type = m->getType();
        if (type == MESSAGE_DAMAGE) {
            DamageMessage* d = static_cast<DamageMessage*>(m);
            d->source = liveOrNull(d->source);
        } else if (type == MESSAGE_COLLIDE && !m->from) {
            // The flag was worked out at posting; with no sender left it must not report a solid
            // one.
            static_cast<CollideMessage*>(m)->fromSolidBody = false;
        }
        m->inUse.store(true, std::memory_order_relaxed);
        m->to->enqueue(m);
    }
    list.clear();
}

// Delivers one part only; parked_ and endFlush are left to the caller. The list ends up empty, so
// a later flush repeats nothing.
void ThreadSpecificMethodAsync::flushPart(size_t p) { deliver(parts_[p].list); }

void ThreadSpecificMethodAsync::flush() {
    deliver(parked_);
    for (Part& p : parts_) deliver(p.list);
    endFlush();
}

// For use when no sender or damage source can have died since posting: those pointers and
// fromSolidBody go out as posted. Dead receivers are still skipped.
void ThreadSpecificMethodAsync::flushPosted() {
    deliver(parked_, false);
    for (Part& p : parts_) deliver(p.list, false);
    endFlush();
}

} // namespace strivalon
