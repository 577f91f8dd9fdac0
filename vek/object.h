#pragma once

#include <boost/intrusive_ptr.hpp>

namespace vek {

// Counted root of the library's classes. The count is not atomic: an object
// is shared within one thread at a time.
class Object {
public:
    Object() = default;
    Object(const Object&) : refCount(0) {}
    Object& operator=(const Object&) { return *this; }
    virtual ~Object() = default;

    void addRef() { ++refCount; }
    // Drops one reference; the holder that brings the count from 1 to 0
    // deletes the object.
    void release()
    {
        if (--refCount == 0)
            delete this;
    }
    int getRefCount() const { return refCount; }

private:
    int refCount = 0;
};

inline void intrusive_ptr_add_ref(Object* o) { o->addRef(); }
inline void intrusive_ptr_release(Object* o) { o->release(); }

// Counted reference to a library object.
template <class T>
using Ref = boost::intrusive_ptr<T>;

} // namespace vek
