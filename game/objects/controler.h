#pragma once
// Controllers: the behaviour program of one object, bound to it with a
// checked type, fed every message the object handles.
#include <stdexcept>
#include <string>
#include <utility>

#include <boost/any.hpp>

#include "game/frame/play/message.h"
#include "game/objects/object.h"
#include "game/objects/properties.h"
#include "game/objects/refcounter.h"

namespace strivalon {

class IControler : public RefCounter {
public:
    ~IControler() override = default;
    virtual void setObject(GameObject* object) = 0;
    virtual void draw() {}
    virtual void onConstruct(ConstructMessage*) {}
    virtual void onUpdate(UpdateMessage*) {}
    virtual void onKill(KillMessage*) {}
    virtual void onDestroy(DestroyMessage*) {}
    virtual void onDamage(DamageMessage*) {}
    virtual void onCollide(CollideMessage*) {}
    virtual void onAccel(AccelMessage*) {}
    virtual void onCall(CallMessage*) {}
    virtual bool call(const std::string&, const boost::any&) { return false; }
};

// The controller posts through a copy of its object's messenger.
template <>
class HaveThreadSpecificMethod<IControler> : public IControler {
public:
    IThreadSpecificMethod* getThreadSpecificMethod() const { return messenger_; }
    void setThreadSpecificMethod(IThreadSpecificMethod* m) { messenger_ = m; }

private:
    IThreadSpecificMethod* messenger_ = nullptr;
};

// A controller for objects of class T (not owned: the object owns it).
template <class T>
class TControler : public HaveThreadSpecificMethod<IControler> {
public:
    // Throws "TControler::setObject()" for an object of another class; null unbinds.
    void setObject(GameObject* object) override {
        object_ = dynamic_cast<T*>(object);
        if (object && !object_) throw std::runtime_error("TControler::setObject()");
        if (object_) setThreadSpecificMethod(object->getThreadSpecificMethod());
    }
    T* getObject() const { return object_; }

private:
    T* object_ = nullptr;
};

// Owns one controller and forwards each handled message to its hook.
template <class T>
class HaveControler : public T {
public:
    template <class... A>
    explicit HaveControler(A&&... a) : T(std::forward<A>(a)...) {}
    ~HaveControler() override { controler_.reset(); }

    // Binds first, so a controller of the wrong class leaves the field unchanged.
    virtual void setControler(RefPtr<IControler> c) {
        if (c) c->setObject(this);
        controler_ = c;
    }
    RefPtr<IControler> getControler() const { return controler_; }

    void onConstruct(ConstructMessage* m) override {
        T::onConstruct(m);
        if (controler_) controler_->onConstruct(m);
    }
    void onUpdate(UpdateMessage* m) override {
        T::onUpdate(m);
        if (controler_) controler_->onUpdate(m);
    }
    // The hook first, then the controller goes, then the base.
    void onKill(KillMessage* m) override {
        if (controler_) {
            controler_->onKill(m);
            controler_.reset();
        }
        T::onKill(m);
    }
    void onDestroy(DestroyMessage* m) override {
        T::onDestroy(m);
        if (controler_) controler_->onDestroy(m);
    }
    void onDamage(DamageMessage* m) override {
        T::onDamage(m);
        if (controler_) controler_->onDamage(m);
    }
    void onCollide(CollideMessage* m) override {
        T::onCollide(m);
        if (controler_) controler_->onCollide(m);
    }
    void onAccel(AccelMessage* m) override {
        T::onAccel(m);
        if (controler_) controler_->onAccel(m);
    }
    void onCall(CallMessage* m) override {
        static const boost::any empty;
        this->call(m->name, m->value ? *m->value : empty);
        if (controler_) controler_->onCall(m);
    }

    bool call(const std::string& name, const boost::any& value) override {
        if (T::call(name, value)) return true;
        return controler_ ? controler_->call(name, value) : false;
    }
    std::string dump() override {
        std::string s = T::dump();
        RefPtr<IControler> c = getControler();
        if (c) appendf(s, "  controler: %s\n", classNameOf(*c).c_str());
        else s += "  controler: none\n";
        return s;
    }

private:
    RefPtr<IControler> controler_;
};

} // namespace strivalon
