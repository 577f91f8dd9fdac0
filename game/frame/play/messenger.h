#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <boost/any.hpp>

#include "game/frame/play/message.h"
#include "game/objects/refcounter.h"
#include "vek/box.h"
#include "vek/iterator.h"
#include "vek/vector.h"

namespace strivalon {

class GameObject;
class IGame;

typedef std::vector<GameObject*> ObjectList;
typedef vek::IIterator<GameObject*> ObjectIterator;

// The messenger of one thread: sends messages and answers spatial queries.
class IThreadSpecificMethod {
public:
    virtual ~IThreadSpecificMethod() = default;

    // Query results stay valid until the next query on the same messenger.
    virtual ObjectIterator& getObjectsInRadius(const vek::Sphere& s) = 0;
    virtual ObjectIterator& getObjectsInBox(const vek::Box& box) = 0;
    virtual ObjectIterator& getAllObjects() = 0;

    virtual void construct(GameObject* from, GameObject* to) = 0;
    virtual void update(GameObject* from, GameObject* to) = 0;
    virtual void damage(GameObject* from, GameObject* to, float amount, GameObject* source) = 0;
    virtual void destroy(GameObject* from, GameObject* to, int32_t value) = 0;
    virtual void kill(GameObject* from, GameObject* to) = 0;
    virtual void collide(GameObject* from, GameObject* to, const vek::vector4& point,
                         const vek::vector4& normal, float distance) = 0;
    virtual void accel(GameObject* from, GameObject* to, const vek::vector4& v) = 0;
    virtual void call(GameObject* from, GameObject* to, const std::string& name,
                      const boost::any& value) = 0;
    virtual void post(GameObject* to, Message* m) = 0;
};

// Messages of one kind. The list only grows; the cursor steps over messages
// that are in use and is rewound once per frame. Messages are made 64 at a
// time, next to each other: a pool's messages share no cache line with
// another pool's, and a flush or a queue walks them in memory order.
template <class M>
class MessagePool {
public:
    static const size_t CHUNK = 64;
    static const size_t AHEAD = 8;

    M* take() {
        while (cursor_ < list_.size() && list_[cursor_]->inUse.load(std::memory_order_acquire)) ++cursor_;
        if (cursor_ == list_.size()) grow();
        // Messages a receiver released last frame sit in its processor's
        // cache: the next ones are asked for while this one is filled.
        if (cursor_ + AHEAD < list_.size()) __builtin_prefetch(list_[cursor_ + AHEAD], 1);
        return list_[cursor_++];
    }
    void rewind() { cursor_ = 0; }
    unsigned getCursor() const { return cursor_; }
    size_t size() const { return list_.size(); }
    M* at(size_t i) const { return list_[i]; }

private:
    struct alignas(64) Chunk {
        M messages[CHUNK];
    };
    void grow() {
        if (list_.size() % CHUNK == 0) chunks_.emplace_back(new Chunk);
        list_.push_back(&chunks_.back()->messages[list_.size() % CHUNK]);
    }

    std::vector<M*> list_;
    std::vector<std::unique_ptr<Chunk>> chunks_;
    unsigned cursor_ = 0;
};

class ThreadSpecificMethod : public IThreadSpecificMethod, public RefCounter {
public:
    // Queries go to the Game that exists now.
    ThreadSpecificMethod();
    explicit ThreadSpecificMethod(IGame* game) : game_(game) {}

    ObjectIterator& getObjectsInRadius(const vek::Sphere& s) override;
    ObjectIterator& getObjectsInBox(const vek::Box& box) override;
    ObjectIterator& getAllObjects() override;

    void construct(GameObject* from, GameObject* to) override;
    void update(GameObject* from, GameObject* to) override;
    // update() with the receiver's own message when it is free; only for a
    // post no other thread makes meanwhile (the serial walk's).
    void update(GameObject* from, GameObject* to, UpdateMessage* own);
    void damage(GameObject* from, GameObject* to, float amount, GameObject* source) override;
    void destroy(GameObject* from, GameObject* to, int32_t value) override;
    void kill(GameObject* from, GameObject* to) override;
    void collide(GameObject* from, GameObject* to, const vek::vector4& point,
                 const vek::vector4& normal, float distance) override;
    void accel(GameObject* from, GameObject* to, const vek::vector4& v) override;
    // collide() between two objects the caller knows to be alive; with
    // fromSolidBody given, whether `from` is a solid and no fragment.
    void collideLive(GameObject* from, GameObject* to, const vek::vector4& point, const vek::vector4& normal,
                     float distance);
    void collideLive(GameObject* from, GameObject* to, const vek::vector4& point, const vek::vector4& normal,
                     float distance, bool fromSolidBody);
    void call(GameObject* from, GameObject* to, const std::string& name,
              const boost::any& value) override;

    void rewindPools();

    MessagePool<ConstructMessage>& constructPool() { return constructPool_; }
    MessagePool<UpdateMessage>& updatePool() { return updatePool_; }
    MessagePool<DamageMessage>& damagePool() { return damagePool_; }
    MessagePool<DestroyMessage>& destroyPool() { return destroyPool_; }
    MessagePool<KillMessage>& killPool() { return killPool_; }
    MessagePool<CollideMessage>& collidePool() { return collidePool_; }
    MessagePool<AccelMessage>& accelPool() { return accelPool_; }
    MessagePool<CallMessage>& callPool() { return callPool_; }

protected:
    // A collide message from the pool, filled in (normal's w cleared).
    CollideMessage* newCollide(GameObject* from, GameObject* to, const vek::vector4& point,
                               const vek::vector4& normal, float distance, bool fromSolidBody);

private:
    MessagePool<ConstructMessage> constructPool_;
    MessagePool<UpdateMessage> updatePool_;
    MessagePool<DamageMessage> damagePool_;
    MessagePool<DestroyMessage> destroyPool_;
    MessagePool<KillMessage> killPool_;
    MessagePool<CollideMessage> collidePool_;
    MessagePool<AccelMessage> accelPool_;
    MessagePool<CallMessage> callPool_;
    ObjectList result_;
    vek::ContainerIterator<ObjectList> iterator_;
    IGame* game_;
};

// Messenger of the main thread: messages go straight into the receiver's queue.
class ThreadSpecificMethodSync : public ThreadSpecificMethod {
public:
    using ThreadSpecificMethod::ThreadSpecificMethod;
    void post(GameObject* to, Message* m) override;
};

// Messenger of one worker task: messages to the object the task is running go
// into its queue at once, all others wait for flush. Receivers, senders and
// sources are looked at again by flush, once every worker is done: an object
// that died on another worker meanwhile gets nothing and sends as nobody, at
// every worker count alike.
class ThreadSpecificMethodAsync : public ThreadSpecificMethod {
public:
    using ThreadSpecificMethod::ThreadSpecificMethod;
    void post(GameObject* to, Message* m) override;
    void flush();
    void setCurrentObject(GameObject* o) { current_ = o; }
    GameObject* getCurrentObject() const { return current_; }
    size_t getParkedCount() const;

    // Partitioned, the parked messages sit in PARTS lists by receiver: all of
    // a receiver's messages in one list, in the order they were sent. Then
    // flush() may go in pieces, one thread per part at once: flushPart(p) for
    // every part, then endFlush(); the receivers' queues end up as with
    // flush(). Switched only while nothing is parked.
    void setPartitioned(bool on) { partitioned_ = on; }
    bool isPartitioned() const { return partitioned_; }
    static const size_t PARTS = 8;
    static size_t partOf(const GameObject* to) {
        return static_cast<size_t>((reinterpret_cast<uintptr_t>(to) >> 4) * 0x9E3779B97F4A7C15ull >> 61);
    }
    void flushPart(size_t p);
    void endFlush() { rewindPools(); }
    // As flush() and flushPart(), for messages whose senders nothing could
    // have killed since they were posted (the collisions': deaths come with
    // the update): the senders are not read again, so a part may be
    // delivered while objects outside it update.
    void flushPosted();
    void flushPartPosted(size_t p) { deliver(parts_[p].list, false); }
    // With `count` ascending serials given (count < PARTS), a receiver goes
    // to the part of how many of them its serial reaches: one part for each
    // stretch of the objects that one worker updates (null: by address).
    void setPartSerials(const int32_t* serials, size_t count) {
        partSerials_ = serials;
        partSerialCount_ = count;
    }
    static size_t partAt(const int32_t* serials, size_t count, int32_t serial) {
        size_t p = 0;
        while (p < count && serial >= serials[p]) ++p;
        return p;
    }
    size_t partAt(int32_t serial) const { return partAt(partSerials_, partSerialCount_, serial); }
    bool hasPartSerials() const { return partSerials_ != nullptr; }
    // collideLive() into a part already known (of the receiver's serial): the
    // receiver is not read.
    using ThreadSpecificMethod::collideLive;
    void collideLive(size_t part, GameObject* from, GameObject* to, const vek::vector4& point,
                     const vek::vector4& normal, float distance, bool fromSolidBody);

private:
    struct alignas(64) Part {
        std::vector<Message*> list;
    };
    // With `senders` false the senders and sources are left as posted.
    static void deliver(std::vector<Message*>& list, bool senders = true);
    size_t partFor(const GameObject* to) const;
    void postTo(GameObject* to, Message* m, size_t part);

    std::vector<Message*> parked_;   // not partitioned: in sending order
    Part parts_[PARTS];
    bool partitioned_ = false;
    GameObject* current_ = nullptr;
    const int32_t* partSerials_ = nullptr;
    size_t partSerialCount_ = 0;
};

} // namespace strivalon
