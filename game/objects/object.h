#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include <boost/any.hpp>

#include "game/frame/play/message.h"
#include "game/objects/refcounter.h"
#include "vek/matrix.h"
#include "vek/vector.h"

namespace vek { class ICollisionModel; }

namespace strivalon {

class IThreadSpecificMethod;

// Storage on whole cache lines of its own: the queues of objects updated on
// different threads share none.
template <class T>
struct LineAllocator {
    using value_type = T;
    LineAllocator() = default;
    template <class U>
    LineAllocator(const LineAllocator<U>&) {}
    T* allocate(size_t n) {
        if (n > (SIZE_MAX - 63) / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(::operator new((n * sizeof(T) + 63) & ~size_t(63), std::align_val_t(64)));
    }
    void deallocate(T* p, size_t) { ::operator delete(p, std::align_val_t(64)); }
    template <class U>
    bool operator==(const LineAllocator<U>&) const { return true; }
    template <class U>
    bool operator!=(const LineAllocator<U>&) const { return false; }
};
using MessageQueue = std::vector<Message*, LineAllocator<Message*>>;

// Root of every game-world class: a creation serial and six operations.
class Object {
public:
    Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    // Deletes the object.
    virtual void dispose();
    virtual void sync() {}
    virtual void draw() {}
    // Named property; false when no layer knows the name.
    virtual bool call(const std::string& name, const boost::any& value);
    // Class name and one line per layer.
    virtual std::string dump();

    int32_t getSerial() const { return serial_; }
    static int32_t newSerial();

private:
    int32_t serial_;
};

// Disposes of an object; does nothing for null.
inline void dispose(Object* o) {
    if (o) o->dispose();
}

template <class T> class HaveMessageQueue;

// A queue of pooled messages with one handler per kind.
template <>
class HaveMessageQueue<Object> : public Object {
public:
    HaveMessageQueue() { queue_.reserve(8); }
    ~HaveMessageQueue() override { releaseQueue(); }

    virtual void processMessages();
    virtual void handleMessage(Message* m);
    virtual void onConstruct(ConstructMessage*) {}
    virtual void onUpdate(UpdateMessage*) {}
    virtual void onKill(KillMessage*) {}
    virtual void onDestroy(DestroyMessage*) {}
    virtual void onDamage(DamageMessage*) {}
    virtual void onCollide(CollideMessage*) {}
    virtual void onAccel(AccelMessage*) {}
    virtual void onCall(CallMessage*) {}

    // Appends a message (the messenger has marked it in use).
    void enqueue(Message* m) { queue_.push_back(m); }
    // The same, ahead of those queued.
    void enqueueFirst(Message* m) { queue_.insert(queue_.begin(), m); }
    const MessageQueue& getQueue() const { return queue_; }

protected:
    // Returns every queued message to its pool and empties the queue.
    void releaseQueue();

private:
    MessageQueue queue_;
};

// The object whose asyncUpdate runs on this thread, and the worker's messenger
// it has meanwhile: the object is not written for it (the serial update would
// have to fetch the line back from that worker).
struct AsyncTurn {
    const void* object = nullptr;
    IThreadSpecificMethod* messenger = nullptr;
};
inline thread_local AsyncTurn asyncTurn;

// Gives an object the messenger of the thread that runs it (not owned).
template <class T>
class HaveThreadSpecificMethod : public T {
public:
    IThreadSpecificMethod* getThreadSpecificMethod() const {
        return asyncTurn.object == this ? asyncTurn.messenger : messenger_;
    }
    void setThreadSpecificMethod(IThreadSpecificMethod* m) { messenger_ = m; }

private:
    IThreadSpecificMethod* messenger_ = nullptr;
};

enum ObjectType : int32_t {
    TYPE_PLAYER = 0x01,
    TYPE_ENEMY = 0x02,
    TYPE_GROUND = 0x04,
    TYPE_BULLET = 0x08,
    TYPE_EFFECT = 0x10,
    TYPE_LAYER = 0x20,
    TYPE_SOLID = 0x400,
    TYPE_FRACTION = 0x800,
};

class GameObject : public HaveThreadSpecificMethod<HaveMessageQueue<Object>> {
public:
    // Takes the Game's main messenger and queues a ConstructMessage to itself.
    GameObject();
    // An object deleted other than by dispose (a constructor that threw after
    // the object joined the Game) is taken off the Game's lists.
    ~GameObject() override;
    void dispose() override;

    void sync() override { processMessages(); }
    void draw() override {}
    void onKill(KillMessage* m) override;
    void onDestroy(DestroyMessage* m) override;
    void onCall(CallMessage* m) override;

    // Work that may run on a worker thread during the parallel phase.
    virtual void asyncUpdate() {}
    // An update message the object keeps for the serial walk's post, or null
    // (the messenger's pool then gives one).
    virtual UpdateMessage* ownUpdateMessage() { return nullptr; }
    // True when the object queues the serial walk's post of its own update
    // message itself, first, when its asyncUpdate begins (its queue is empty
    // now, and only its asyncUpdate handles it); else the walk posts it.
    virtual bool deferOwnUpdate() { return false; }
    // Builds the matrix, world position and model bounds cached behind dirty
    // flags (the Game's update, after its walk).
    virtual void refreshLazyState();
    // Whether its last sync left it alive with the lazy state built, as only
    // its own messages change it until the parallel phase.
    virtual bool isSyncedLive() { return false; }
    // The walk's sync in two parts, for an object whose sync has one that
    // needs no serial order: syncApart() does that part before the walk, on
    // any thread, and syncInOrder() the rest in the walk, returning true (the
    // object is then alive and built). False: it did nothing, and sync() does
    // it all; syncApart() did nothing either, or what sync() does again.
    // viewKept: the view is the one syncApart() ran under.
    // syncApart() returns true when it also did the whole of the object's
    // turn in the walk (walker: the walk's messenger): the object is then
    // marked WALK_SKIPPED, and the walk passes it by, unless
    // cancelWalkSkip() comes first.
    virtual bool syncInOrder(bool viewKept) {
        (void)viewKept;
        return false;
    }
    virtual bool syncApart(const IThreadSpecificMethod* walker) {
        (void)walker;
        return false;
    }
    // Read by other workers while the object itself may die on its own.
    virtual bool isDead() { return dead_.load(std::memory_order_acquire); }
    virtual float getDrawPriority() { return 1.0f; }
    virtual GameObject* getParent() { return nullptr; }
    virtual vek::vector4& getPosition() = 0;
    virtual vek::matrix44& getMatrix() = 0;
    virtual int32_t getType() { return 0; }

    bool isDestroyed() const { return destroyed_.load(std::memory_order_acquire); }
    void sendDamage(GameObject* from, GameObject* to, float amount, GameObject* source);

    // Marks of the serial walk's and the object's own, on the line the walk
    // reads first: the walk's update message not yet queued (the object
    // queues it itself); updated on a worker since it joined; found off the
    // screen by syncApart(); its turn in this walk done by syncApart().
    enum WalkMark : uint8_t { WALK_UPDATE_DUE = 1, WALK_UPDATED = 2, WALK_OUTSIDE = 4, WALK_SKIPPED = 8 };
    uint8_t walkMarks() const { return walkMarks_.load(std::memory_order_relaxed); }
    // Before a message to it or a move by another: an object the walk was to
    // skip is walked at its turn after all, if that is still to come.
    inline void cancelWalkSkip();
    // The skip's marks off (its update is then no longer due).
    void clearWalkSkip() {
        setWalkMarks(static_cast<uint8_t>(walkMarks() & ~(WALK_SKIPPED | WALK_UPDATE_DUE)));
    }

protected:
    // For owners that end objects in their own way (caches).
    void markDisposed() { disposed_ = true; }
    // Read by the walk's helpers while the walk writes them.
    void setWalkMarks(uint8_t m) { walkMarks_.store(m, std::memory_order_relaxed); }

private:
    std::atomic<bool> dead_{false};
    std::atomic<bool> destroyed_{false};
    bool disposed_ = false;
    std::atomic<uint8_t> walkMarks_{0};
};

// The skips of the walk under way (on the thread that walks; none elsewhere).
class IWalkSkips {
public:
    virtual void unskip(GameObject* o) = 0;

protected:
    ~IWalkSkips() = default;
};
inline thread_local IWalkSkips* walkSkips = nullptr;

inline void GameObject::cancelWalkSkip() {
    if ((walkMarks() & WALK_SKIPPED) && walkSkips) walkSkips->unskip(this);
}

// A game object that collides.
class Solid : public GameObject {
public:
    Solid();

    int32_t getType() override { return TYPE_SOLID; }
    bool call(const std::string& name, const boost::any& value) override;

    virtual vek::ICollisionModel* getCollisionModel() = 0;
    virtual float getVolume() = 0;
    virtual vek::vector4 getCenter() { return getPosition(); }
    virtual int32_t getGroup() { return group_; }
    virtual void setGroup(int32_t g) { group_ = g; }
    // True when its onCollide does nothing with a message from a fragment
    // (or from a sender dead by then): the solids' collision sends it none.
    virtual bool ignoresFractionCollisions() { return false; }

    static int32_t newGroup();

private:
    int32_t group_;
};

// Gives o the messenger m while its asyncUpdate runs on this thread; the
// turn ends when the scope does.
class AsyncTurnScope {
public:
    AsyncTurnScope(GameObject* o, IThreadSpecificMethod* m) {
        asyncTurn.object = static_cast<const HaveThreadSpecificMethod<HaveMessageQueue<Object>>*>(o);
        asyncTurn.messenger = m;
    }
    ~AsyncTurnScope() { asyncTurn = AsyncTurn(); }
    AsyncTurnScope(const AsyncTurnScope&) = delete;
    AsyncTurnScope& operator=(const AsyncTurnScope&) = delete;
};

inline bool hasType(GameObject* o, int32_t flag) { return o && (o->getType() & flag) != 0; }

inline int isLayer(GameObject* o) { return hasType(o, TYPE_LAYER) ? 1 : 0; }
inline int isEffect(GameObject* o) { return hasType(o, TYPE_EFFECT) ? 1 : 0; }
inline int isBullet(GameObject* o) { return hasType(o, TYPE_BULLET) ? 1 : 0; }
inline int isGround(GameObject* o) { return hasType(o, TYPE_GROUND) ? 1 : 0; }
inline int isPlayer(GameObject* o) { return hasType(o, TYPE_PLAYER) ? 1 : 0; }
inline int isFraction(GameObject* o) { return hasType(o, TYPE_FRACTION) ? 1 : 0; }
inline int isEnemy(GameObject* o) { return hasType(o, TYPE_ENEMY) ? 1 : 0; }
inline int isSolid(GameObject* o) { return hasType(o, TYPE_SOLID) ? 1 : 0; }

inline GameObject* toLayer(GameObject* o) { return isLayer(o) ? o : nullptr; }
inline GameObject* toGround(GameObject* o) { return isGround(o) ? o : nullptr; }
inline GameObject* toPlayer(GameObject* o) { return isPlayer(o) ? o : nullptr; }
inline GameObject* toFraction(GameObject* o) { return isFraction(o) ? o : nullptr; }
inline GameObject* toEnemy(GameObject* o) { return isEnemy(o) ? o : nullptr; }
inline Solid* toSolid(GameObject* o) { return isSolid(o) ? static_cast<Solid*>(o) : nullptr; }

} // namespace strivalon
