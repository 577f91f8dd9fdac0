#pragma once

namespace kgui {

// Root of the toolkit's classes; release() deletes the object.
class Object {
public:
    virtual ~Object() = default;
    virtual void release() { delete this; }
};

} // namespace kgui
